// Per-user folders as the platform layer names them, kept behind a header without SDL types.
#pragma once

#include <string>

namespace engine {

// The user's data folder for this game (SDL's pref path: ~/.local/share/nailsalon/ on Linux), created if
// needed; "" when the platform cannot give one (no home, read-only).
std::string userDataFolder();

}  // namespace engine
