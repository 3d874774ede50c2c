// The animation-clip reader: the input as a clip file, then as an animator controller.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/animation_clip.hpp"
#include "platform/content_limits.hpp"
#include "platform/errors.hpp"

// Gives the same bytes to both readers in separate try blocks, so a ContentError from the first
// still lets the second run, while any other exception escapes and stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)engine::parseAnimationText(text, "fuzz.json");
  } catch (const engine::ContentError&) {
  }
  try {
    engine::checkJsonNesting(text, "fuzz.json");
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is skipped
    // below.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_discarded()) (void)engine::parseAnimatorController(doc, "fuzz.json");
  } catch (const engine::ContentError&) {
  }
  return 0;
}
