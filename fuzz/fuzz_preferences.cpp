// The preference reader: the input as prefs.json, read, then one value written back (which must keep every
// entry it does not own).
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_support.hpp"
#include "platform/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path folder = fuzz::scratch() / "prefs";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  fuzz::writeInput("prefs/prefs.json", data, size);
  engine::Preferences prefs(folder.string());
  const int before = prefs.getInt("BGMMuted", 7);
  prefs.setInt("EffectMuted", before);
  engine::Preferences again(folder.string());
  if (again.getInt("EffectMuted", -1) != before) __builtin_trap();
  return 0;
}
