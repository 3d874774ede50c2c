/*
 * Makes UtilsScript known to the component registry under its type name.
 */
#include "core/utils_script.hpp"

#include "platform/registry.hpp"

namespace nail {

void registerUtilsScript(engine::ComponentRegistry& registry) {
  registry.define<UtilsScript>("UtilsScript");
}

}  // namespace nail
