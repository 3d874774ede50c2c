// A message box for an error that ends the game: a player who started it from the desktop's menu never sees
// stderr.
//
//   engine::showErrorBox("Nail Salon", "nailsalon: cannot start: ...");   // waits for the player's OK
#pragma once

#include <string>

namespace engine {

// Shows `message` in a box titled `title` over the desktop and waits until the player closes it. False when
// no box could be shown (no display, a driver that draws nowhere): the message is on stderr anyway. Desktop
// build only; the browser page shows errors itself.
bool showErrorBox(const std::string& title, const std::string& message);

}  // namespace engine
