// The scene-file reader: the input as a scene file, built with every component type of the game (no
// pictures or sounds are loaded). Content errors are the expected answer; anything else is a finding.
#include <cstddef>
#include <cstdint>

#include "app/game_registry.hpp"
#include "fuzz_support.hpp"
#include "platform/errors.hpp"
#include "platform/scene_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeInput("scenes/Fuzz.json", data, size);
  try {
    engine::SceneBuilder builder(nail::fullRegistry(), fuzz::scratch().string());
    (void)builder.build("Fuzz");
  } catch (const engine::ContentError&) {
  }
  return 0;
}
