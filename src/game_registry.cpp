// Registers every game component type with the engine's component registry.
#include "game_registry.hpp"

namespace nail {

void registerGameTypes(engine::ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace nail
