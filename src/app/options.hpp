// The nailsalon command line: what each option means, its checks, and the help text.
//
//   nail::ParsedOptions parsed = nail::parseOptions({"--headless", "--frames", "120"});
//   if (!parsed.error.empty()) { std::cerr << parsed.error; return 2; }
//
// Values follow their option as the next argument or after "=" ("--frames=120"). Repeating an option keeps
// the last value, except --screenshot, which adds one more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nail {

// One --screenshot FRAME:FILE.
struct ScreenshotRequest {
  std::int64_t frame = 0;
  std::string path;
};

struct Options {
  bool help = false;
  // Print the version and exit.
  bool version = false;
  bool headless = false;
  // Headless: draw every frame, not only the frames a screenshot or capture reads.
  bool drawEveryFrame = false;
  // Frames to run; headless runs default to kDefaultHeadlessFrames, windowed runs to "until closed".
  std::optional<std::int64_t> frames;
  // Seconds per frame; headless runs default to 1/60, windowed runs measure real time.
  std::optional<double> dt;
  std::uint64_t seed = 1;
  // Scene to start in; "" is the game's first scene.
  std::string scene;
  // GameManager.GameStage (0..4) set once the first scene is loaded, before its first frame; none keeps 0.
  std::optional<int> stage;
  // Scripted input file (see platform/script_input.hpp); "" for none.
  std::string inputFile;
  // JSON-lines effect trace written here; "" for none.
  std::string traceFile;
  std::vector<ScreenshotRequest> screenshots;
  // Log also appended to this file; "" for stderr only.
  std::string logFile;
  // Device language override ("ko", "pt_BR", "zh_TW.UTF-8"); "" reads the environment.
  std::string language;
  // Window size in window pixels.
  int windowWidth = 1280;
  int windowHeight = 720;
  // --window was given (a headless run then takes it as its screen size).
  bool windowSizeGiven = false;
  bool fullscreen = false;
  // Built content folder; "" for the default.
  std::string assetsDir;
  // Preference folder; "" for the default of the mode (user folder windowed, in memory headless), "-" memory.
  std::string prefsDir;
  // Cache folder (the temporary photo); "" for the default of the mode (~/.cache/nailsalon windowed, a
  // temporary folder headless).
  std::string cacheDir;
  // Pictures folder saved photos go to (an album inside it); "" for the default of the mode (the user's
  // pictures folder windowed, a temporary folder headless).
  std::string picturesDir;
  // Run the content linter instead of the game.
  bool check = false;
};

// Frames a headless run lasts without --frames.
inline constexpr std::int64_t kDefaultHeadlessFrames = 600;

// The options, or an error message naming the option (exit code 2).
struct ParsedOptions {
  Options options;
  std::string error;
};

// A window size read from "WIDTHxHEIGHT" ("1600x900").
struct WindowSize {
  int w = 0;
  int h = 0;
  friend bool operator==(WindowSize, WindowSize) = default;
};
// Reads a window size written "WIDTHxHEIGHT"; nothing when the text is not two positive numbers up to 16384
// joined by 'x'.
std::optional<WindowSize> parseWindowSize(std::string_view text);

// Parses the arguments after the program name.
ParsedOptions parseOptions(const std::vector<std::string>& args);
// The --help text.
std::string usage();
// The --version text ("nailsalon 0.2.0\n").
std::string versionText();

}  // namespace nail
