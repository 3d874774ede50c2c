// Whole-file writes that never leave a half-written file behind: the bytes go to a temporary file beside the
// target, are flushed to the disk, and the temporary file is renamed over the target. Only a regular file is
// ever replaced, and it keeps its owner and mode; a read-only one, a folder, a device, a FIFO or a socket is
// left as it is and the write fails.
//
//   std::string error;
//   if (!engine::writeFileAtomically("prefs/prefs.json", bytes, error)) engine::logError("pref", error);
//
//   engine::FileWriteResult r = engine::writeNewFileAtomically(
//       "Pictures/Album", [](int n) { return n == 0 ? "a.png" : "a-" + std::to_string(n + 1) + ".png"; },
//       bytes);
//
// Used by the preference store, AppServices::writeFileAtomic and the gallery.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to `path`, creating the parent folder when it is missing. A `path` that is a symbolic link
// is written through: the file it points to is replaced (with that file's owner and mode), the link stays.
// On failure returns false with `error` naming the path and the reason; the file that was there before (if
// any) is left as it was.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

// What a write did: the file written, or why nothing was.
struct FileWriteResult {
  bool ok = false;
  // The errno of the failure (EACCES, EROFS, ENOSPC ...); 0 when it worked.
  int errorCode = 0;
  // The path and the reason, for the log.
  std::string error;
  // The file written.
  std::filesystem::path path;
};

// A writer's temporary file is ".NAME.XXXXXX" beside its target, locked (flock) by the writer until it is
// renamed. One is stale, left by a write that was interrupted, when no writer holds its lock and it has not
// changed for this long; another instance's write in flight is never either.
inline constexpr int kStaleTempSeconds = 60;

// Removes the stale temporary files of `folder`/`name`; returns how many. Call it before the first write of a
// run.
int removeStaleTempFiles(const std::filesystem::path& folder, const std::string& name);
// The same for every target name in `folder` that `isTarget` accepts (the album's photos, whatever their
// names).
int removeStaleTempFiles(const std::filesystem::path& folder,
                         const std::function<bool(std::string_view name)>& isTarget);

// The same, with the reason's errno.
FileWriteResult writeFileAtomicallyWithResult(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> bytes);

// Writes `bytes` to a new file in `folder` (made when missing), never replacing one: the first of the names
// name(0), name(1) ... name(attempts - 1) that no file has yet, claimed atomically, so two writers racing for
// one name both keep their files. Nothing is left behind on failure.
FileWriteResult writeNewFileAtomically(const std::filesystem::path& folder,
                                       const std::function<std::string(int attempt)>& name,
                                       std::span<const std::uint8_t> bytes, int attempts = 1000);

}  // namespace engine
