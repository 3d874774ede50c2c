/*
 * Turns window-size text such as 1600x900 into a PixelSize, or gives nullopt for anything
 * malformed or out of range.
 */
#include "platform/backends/video.hpp"

#include <charconv>

namespace engine {

std::optional<PixelSize> parseWindowSize(std::string_view text) {
  const std::size_t cross = text.find('x');
  if (cross == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    // With 800x600x2 the height text is 600x2; from_chars stops at its x, so stop != end rejects
    // it.
    if (digits.empty() || error != std::errc{} || stop != end || value < 1 || value > 16384)
      return std::nullopt;
    return value;
  };
  const std::optional<int> width = number(text.substr(0, cross)), height = number(text.substr(cross + 1));
  if (!width || !height) return std::nullopt;
  return PixelSize{*width, *height};
}

}  // namespace engine
