#pragma once

namespace engine {
class ComponentRegistry;
}

namespace nail {

// Adds the game's component types (controllers, services, relays, effects) to `registry`.
void registerGameTypes(engine::ComponentRegistry& registry);

}  // namespace nail
