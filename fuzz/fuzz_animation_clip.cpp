// The animation-clip reader: the input as a clip file, then as an animator controller.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/animation_clip.hpp"
#include "platform/errors.hpp"
#include "platform/json_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)engine::parseAnimationText(text, "fuzz.json");
  } catch (const engine::ContentError&) {
  }
  try {
    (void)engine::parseAnimatorController(engine::parseJsonText(std::string(text), "fuzz.json"), "fuzz.json");
  } catch (const engine::ContentError&) {
  }
  return 0;
}
