// The engine's own component types (renderers, cameras, UI, animators, colliders, audio sources).
#pragma once

namespace engine {

class ComponentRegistry;

// Registers every engine component type with `registry`.
void registerEngineTypes(ComponentRegistry& registry);

}  // namespace engine
