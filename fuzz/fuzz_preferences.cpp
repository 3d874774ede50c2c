// The preference reader: the input as prefs.json, read, then one value written back (which must keep every
// entry it does not own, and come back on the next read). A file that was read, not moved aside, must not
// grow on the rewrite by more than the layout of its entries and the one new line.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "fuzz_support.hpp"
#include "platform/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path folder = fuzz::scratch() / "prefs";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fuzz::writeInput("prefs/prefs.json", data, size);
  engine::Preferences prefs(folder.string());
  const int before = prefs.getInt("BGMMuted", 7);
  prefs.setInt("EffectMuted", before);
  engine::Preferences again(folder.string());
  if (again.getInt("EffectMuted", -1) != before) __builtin_trap();
  if (!fs::exists(folder / "prefs.json.broken")) {
    // Read as it was (nested no deeper than the store allows, so parsing it here is bounded too).
    const nlohmann::json doc =
        nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    const std::size_t entries = doc.is_object() ? doc.size() : 0;
    if (fs::file_size(folder / "prefs.json", ec) > size + 8 * (entries + 1) + 64) __builtin_trap();
  }
  return 0;
}
