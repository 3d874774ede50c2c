// The content check of the salon's relays: the action message an animation event hands a BaseObjectScript
// (setActionInfo), read with the salon's command table and checked against the scene as built (object
// indices, child names, states, guide targets and anchors, sounds, backgrounds), and the state a setPlayAni
// event plays on the relay's own animator. Registered with BaseObjectScript's operations.
#pragma once

#include <string>

#include "platform/content_check_context.hpp"

namespace nail {

class BaseObjectScript;

void checkSalonMessage(const BaseObjectScript& relay, const std::string& message,
                       const engine::EventPlace& place, engine::ComponentCheckContext& ctx);
void checkPlayedState(const BaseObjectScript& relay, const std::string& state,
                      const engine::EventPlace& place, engine::ComponentCheckContext& ctx);

}  // namespace nail
