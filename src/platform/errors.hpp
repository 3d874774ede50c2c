// The engine's error types. Handlers throw; the engine's handler boundary catches, logs and carries on.
#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace engine {

// Checked access failed: a destroyed object, a missing component, an index out of range.
class AccessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad content: a scene file, an animation, an asset table. The message names the file and the place in it.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A readable C++ type name ("engine::Image"), for messages.
std::string readableTypeName(const std::type_info& type);

}  // namespace engine
