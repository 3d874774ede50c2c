#include "platform/engine_types.hpp"

#include "platform/registry.hpp"

namespace engine {

void registerEngineTypes(ComponentRegistry& registry) { (void)registry; }

}  // namespace engine
