// The argument a registered operation is called with (registry.hpp): nothing, an int, a float or a string.
//
//   engine::OpArg arg = std::string("show/1/Bubbles");
//   registry.invoke(component, "setAniAction", arg);
#pragma once

#include <string>
#include <variant>

namespace engine {

using OpArg = std::variant<std::monostate, int, float, std::string>;

}  // namespace engine
