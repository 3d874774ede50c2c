// Whole-file writes that never leave a half-written file behind: the bytes go to a temporary file beside the
// target, are flushed to the disk, and the temporary file is renamed over the target.
//
//   std::string error;
//   if (!engine::writeFileAtomically("prefs/prefs.json", bytes, error)) engine::logError("pref", error);
//
// Used by the preference store and by AppServices::writeFileAtomic.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace engine {

// Writes `bytes` to `path`, creating the parent folder when it is missing. On failure returns false with
// `error` naming the path and the reason; the file that was there before (if any) is left as it was.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

}  // namespace engine
