// The limits every file the game reads is held to, and the bounded reader that enforces the size ones.
//
//   std::string text = engine::readBoundedFile(path, engine::kMaxPngFileBytes, "PNG");
//
// A file over a limit is refused with a ContentError naming the file, the place and the limit, never read
// without a bound and never recursed into without one (JSON content is read through json_file.hpp, which
// holds it to the JSON limits here). docs/architecture.md lists the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// JSON content (scenes, animations, locales, the sound table, skeletons): bytes per file and nesting of
// arrays and objects. Scene objects nest children two JSON levels apart, so objects nest at most about 30
// deep.
inline constexpr std::size_t kMaxJsonFileBytes = 16u << 20;
inline constexpr int kMaxJsonDepth = 64;
// Objects one scene file builds, its includes and templates counted.
inline constexpr std::size_t kMaxSceneObjects = 100'000;
// Authored transforms and sizes, in scene units (the screen is 1920 x 1080 of them): coordinates and lengths
// within a million either way, lengths that must be above 0 at least a thousandth, scales within ten
// thousand either way on each axis, rotations within a hundred turns (degrees). Past them the renderer's sums
// and products overflow or lose all precision, and a picture vanishes without a word.
inline constexpr double kMaxSceneCoordinate = 1e6;
inline constexpr double kMinSceneLength = 1e-3;
inline constexpr double kMaxSceneScale = 1e4;
inline constexpr double kMaxSceneRotation = 36'000;

// Skeletons: bones, slots and skins of one file, and keys of one timeline. Their checks look names up among
// the bones and slots, so these bound the work a file can ask for.
inline constexpr std::size_t kMaxSkeletonBones = 1000;
inline constexpr std::size_t kMaxSkeletonSlots = 1000;
inline constexpr std::size_t kMaxSkeletonSkins = 100;
inline constexpr std::size_t kMaxTimelineKeys = 10'000;
// Scripted input files: bytes and characters per line.
inline constexpr std::size_t kMaxInputFileBytes = 16u << 20;
inline constexpr std::size_t kMaxInputLineLength = 4096;
// Pictures: bytes of a PNG file and decoded pixels (4096 x 4096, 64 MiB of RGBA).
inline constexpr std::size_t kMaxPngFileBytes = 64u << 20;
inline constexpr std::uint64_t kMaxPicturePixels = 4096ull * 4096ull;
// The preference file.
inline constexpr std::size_t kMaxPreferenceFileBytes = 1u << 20;

// The whole of the regular file at `path`, `what` naming it in messages ("scene file"). Throws ContentError
// when it cannot be opened or read, is a folder or a device, or holds more than `limit` bytes (a pipe or a
// device is read no further than the limit).
std::string readBoundedFile(const std::string& path, std::size_t limit, std::string_view what);

// Throws ContentError "NAME:LINE:COLUMN: arrays and objects nest deeper than N levels" when they do in the
// JSON `text` (strings are skipped, so brackets inside them do not count). The JSON readers (json_file.hpp)
// run it before they parse, so that no parser recurses without a bound.
void checkJsonNesting(std::string_view text, const std::string& name, int depthLimit = kMaxJsonDepth);

// "" when `value` is within `low` to `high`, else "expected LOW to HIGH, got VALUE" (numbers as %g writes
// them); a value that is not a number is outside every range.
std::string rangeProblem(double value, double low, double high);

// "LINE:COLUMN" of byte `offset` in `text`, both counted from 1.
std::string lineAndColumn(std::string_view text, std::size_t offset);

}  // namespace engine
