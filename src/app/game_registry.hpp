// The game's component types, wired in one place for the executable, its content linter and the tests.
//
//   const engine::ComponentRegistry& types = nail::fullRegistry();   // engine and game types, built once
//   engine::Host host(types, desc);
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace nail {

// Adds the game's component types (controllers, services, relays, effects) to `registry`.
void registerGameTypes(engine::ComponentRegistry& registry);
// Adds the engine's types and the game's to `registry` (a registry a test extends with types of its own).
void registerAllTypes(engine::ComponentRegistry& registry);
// The registry with every engine and game type, built on first use and kept for the process.
const engine::ComponentRegistry& fullRegistry();

}  // namespace nail
