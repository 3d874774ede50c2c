/*
 * Turns the command line's arguments into an Options value in one pass from left to right, and
 * builds the help and version texts. The loop in parseOptions matches an option's name, fetches
 * its value from after "=" or from the next argument, and hands the text to a helper that checks
 * it. A helper that refuses a value throws OptionError, which ends the pass at the first problem
 * and becomes the error text of the result. Whether named files and folders exist is not looked at
 * here.
 */
#include "app/options.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/screen_fitting.hpp"
#include "platform/decimal.hpp"
#include "platform/scene_file.hpp"

namespace nail {

namespace {

// What went wrong with one option; caught once, in parseOptions.
struct OptionError {
  std::string message;
};

// Throws instead of returning, so a helper may use its value right after the check without another
// branch. Call it only beneath the try in parseOptions, the one place that catches OptionError.
[[noreturn]] void fail(const std::string& option, const std::string& what) {
  throw OptionError{option + ": " + what};
}

// Both limits are inclusive. std::from_chars skips no spaces, takes no leading '+', and reports a
// number too large for Int as an error instead of wrapping it. It also stops quietly at the first
// character that doesn't fit, so the test of `end` is what refuses "120x", where it would
// otherwise yield 120.
template <class Int>
Int wholeNumber(const std::string& option, const std::string& text, Int min, Int max, const char* what) {
  Int value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < min || value > max)
    fail(option, std::string("expected ") + what + ", got '" + text + "'");
  return value;
}

double seconds(const std::string& option, const std::string& text) {
  double value = 0;
  // The cast to float catches values that are above 0 as a double but vanish as a float: 1e-60
  // passes `value > 0` yet becomes 0 when narrowed, which would be a frame lasting no time.
  if (!engine::parseDecimal(text, value) || !std::isfinite(value) || value <= 0 || value > 1 ||
      !(static_cast<float>(value) > 0))
    fail(option, "expected seconds per frame above 0 and at most 1 (such as 0.0166667), got '" + text + "'");
  return value;
}

// A locale or language code: letters first, then letters, digits and _ - . @ only.
bool looksLikeLanguage(std::string_view text) {
  // "C" has to be let through here, because the next line refuses a single letter as too short.
  if (text == "C" || text == "POSIX") return true;
  if (text.size() < 2 || text.size() > 32) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first two characters must be letters, and the wider set applies from the third on:
    // "pt_BR" passes, while "p_BR" fails at its second character.
    if (i < 2 ? !letter : !(letter || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '@'))
      return false;
  }
  return true;
}

// Splits at the first colon only, so the file name may hold more of them: "60:a:b.png" is frame 60
// and file "a:b.png". With nothing before the colon, as in ":shot.png", the empty frame text is
// refused by wholeNumber.
ScreenshotRequest screenshot(const std::string& option, const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size())
    fail(option, "expected FRAME:FILE (such as 60:shot.png), got '" + text + "'");
  return {wholeNumber<std::int64_t>(option, text.substr(0, colon), 0, 1'000'000'000,
                                    "a frame number in FRAME:FILE"),
          text.substr(colon + 1)};
}

// An empty value can arrive from "--trace=" or a quoted empty argument. In Options an empty string
// means the option was not given, so letting it through would silently drop what the user asked
// for.
std::string nonEmpty(const std::string& option, const std::string& text, const char* what) {
  if (text.empty()) fail(option, std::string("expected ") + what + ", got nothing");
  return text;
}

}  // namespace

// Returns nothing instead of throwing, so it can be called outside parseOptions, which words its
// own message. The split is at the first 'x'; in "800x600x2" the height text is "600x2", where the
// number stops early and the whole size is refused.
std::optional<WindowSize> parseWindowSize(std::string_view text) {
  const std::size_t cross = text.find('x');
  if (cross == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc{} || stop != end || value < 1 || value > 16384)
      return std::nullopt;
    return value;
  };
  const std::optional<int> width = number(text.substr(0, cross)), height = number(text.substr(cross + 1));
  if (!width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

// On an error the options read before it stay filled in, and a refused scene or language may
// already be stored, so callers must look at `error` before using `options`.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string option = args[i];
      std::optional<std::string> inlineValue;
      // Only arguments starting with "--" are split, and at the first '=', so "--trace=a=b" names
      // the file "a=b".
      if (option.rfind("--", 0) == 0) {
        if (auto eq = option.find('='); eq != std::string::npos) {
          inlineValue = option.substr(eq + 1);
          option = option.substr(0, eq);
        }
      }
      auto flag = [&] {
        if (inlineValue) fail(option, "takes no value");
      };
      // Call it at most once for each option, since it may move `i` on. A lone "-" is accepted as
      // a value, which "--prefs -" relies on.
      auto value = [&]() -> std::string {
        if (inlineValue) return *inlineValue;
        if (i + 1 >= args.size()) fail(option, "needs a value");
        // "--trace --headless" forgot the file: the next option is never taken as the value. A value that
        // really starts with "--" is written after "=" ("--trace=--odd-name").
        if (args[i + 1].rfind("--", 0) == 0 || args[i + 1] == "-h")
          fail(option, "needs a value, got the option '" + args[i + 1] + "' (write " + option +
                           "=VALUE for a value starting with '-')");
        // Steps onto the value, so the loop's own increment then passes over it instead of reading
        // it as an option.
        return args[++i];
      };

      if (option == "--help" || option == "-h") {
        flag();
        o.help = true;
      } else if (option == "--version") {
        flag();
        o.version = true;
      } else if (option == "--headless") {
        flag();
        o.headless = true;
      } else if (option == "--draw-every-frame") {
        flag();
        o.drawEveryFrame = true;
      } else if (option == "--fullscreen") {
        flag();
        o.fullscreen = true;
      } else if (option == "--check") {
        flag();
        o.check = true;
      } else if (option == "--frames") {
        o.frames = wholeNumber<std::int64_t>(option, value(), 0, 1'000'000'000, "a whole number of frames");
      } else if (option == "--dt") {
        o.dt = seconds(option, value());
      } else if (option == "--seed") {
        // For an unsigned type std::from_chars accepts no minus sign, so "-1" is refused and does
        // not wrap round to a huge seed.
        o.seed = wholeNumber<std::uint64_t>(option, value(), 0, std::numeric_limits<std::uint64_t>::max(),
                                            "a whole number (0 or more)");
      } else if (option == "--scene") {
        o.scene = value();
        if (!engine::SceneBuilder::isValidName(o.scene))
          fail(option, "expected a scene name (letters, digits, '_' and '-'), got '" + o.scene + "'");
      } else if (option == "--stage") {
        // The upper bound is the stage catalogue's, checked once the content folder is known.
        o.stage = wholeNumber<int>(option, value(), 0, std::numeric_limits<int>::max(),
                                   "a stage number (0 or more)");
      } else if (option == "--input") {
        o.inputFile = nonEmpty(option, value(), "an input file");
      } else if (option == "--trace") {
        o.traceFile = nonEmpty(option, value(), "a trace file");
      } else if (option == "--log") {
        o.logFile = nonEmpty(option, value(), "a log file");
      } else if (option == "--screenshot") {
        o.screenshots.push_back(screenshot(option, value()));
      } else if (option == "--lang") {
        o.language = value();
        if (!looksLikeLanguage(o.language))
          fail(option, "expected a language code such as ko, en or pt_BR, got '" + o.language + "'");
      } else if (option == "--window") {
        const std::string text = value();
        auto size = parseWindowSize(text);
        if (!size) fail(option, "expected WIDTHxHEIGHT in pixels (such as 1600x900), got '" + text + "'");
        // Each side may be within 1 to 16384 and the shape still be impossible: by the limits in
        // the message, 16384x1 is too wide, being more than 1920 times its height.
        if (!fittingCanMake(size->w, size->h))
          fail(option,
               "the screen " + text + " is too " + (size->w > size->h ? "wide" : "tall") +
                   " for the game to fit its scenes to (the width may be up to 1920 times the height, " +
                   "the height up to 8.5 times the width)");
        o.windowWidth = size->w;
        o.windowHeight = size->h;
        // Kept apart from the size because a given 1280x720 looks the same as the defaults.
        o.windowSizeGiven = true;
      } else if (option == "--assets") {
        o.assetsDir = nonEmpty(option, value(), "a folder");
      } else if (option == "--cache") {
        o.cacheDir = nonEmpty(option, value(), "a folder");
      } else if (option == "--pictures") {
        o.picturesDir = nonEmpty(option, value(), "a folder");
      } else if (option == "--prefs") {
        o.prefsDir = nonEmpty(option, value(), "a folder or -");
      } else {
        // Arguments without dashes end up here too, as no option takes a free-standing file or
        // name.
        fail(option, "unknown option");
      }
    }
  } catch (const OptionError& e) {
    // The message already starts with the option's name, so "--frames" as the last argument gives
    // "nailsalon: --frames: needs a value" and then the hint.
    parsed.error = "nailsalon: " + e.message + "\nTry 'nailsalon --help'.\n";
  }
  return parsed;
}

std::string versionText() {
  return std::string("nailsalon ") + NAILSALON_VERSION + "\n";
}

// Nothing ties this text to the parser: a new option, or a changed default such as the 600 frames,
// has to be edited here as well.
std::string usage() {
  return "Usage: nailsalon [OPTION]...\n"
         "Plays the nail salon game in a window, or runs it headless for tests and screenshots.\n"
         "\n"
         "  --headless             run without a window or sound device (fixed frame time)\n"
         "  --frames N             stop after N frames (headless default: 600; windowed: until closed)\n"
         "  --dt SECONDS           seconds per frame (headless default: 1/60; windowed: measured)\n"
         "  --seed N               seed of the game's random numbers (default 1)\n"
         "  --scene NAME           start in scene NAME (default: the game's first scene)\n"
         "  --stage N              start with stage N chosen (from 0: the first guest of the stage "
         "catalogue)\n"
         "  --input FILE           play back the scripted input in FILE; positions are pixels of the drawn\n"
         "                         frame (what --screenshot writes), origin bottom-left, y up\n"
         "  --trace FILE           write the effect trace to FILE, one JSON object a line\n"
         "  --screenshot FRAME:FILE\n"
         "                         write the frame drawn in frame FRAME to FILE as PNG (repeatable)\n"
         "  --draw-every-frame     headless: draw every frame, not only those a screenshot reads\n"
         "  --log FILE             append the log to FILE as well as to stderr\n"
         "  --lang CODE            the device language (ko, en, ja, pt_BR ...; default: from LANG)\n"
         "  --window WxH           window size in pixels (default 1280x720); headless: the screen size\n"
         "                         (default 1920x1080)\n"
         "  --fullscreen           fill the screen\n"
         "  --assets DIR           the built content folder (default: the build's assets)\n"
         "  --prefs DIR            preference folder, or - to keep preferences in memory\n"
         "                         (default: ~/.local/share/nailsalon windowed, in memory headless)\n"
         "  --cache DIR            cache folder for the temporary photo\n"
         "                         (default: ~/.cache/nailsalon windowed, a temporary folder headless)\n"
         "  --pictures DIR         pictures folder; saved photos go to its NailArtScreenshots album\n"
         "                         (default: the user's pictures folder windowed, a temporary folder "
         "headless)\n"
         "  --check                check the content in the assets folder and exit\n"
         "  --help                 show this help and exit\n"
         "  --version              show the game's version and exit\n"
         "\n"
         "In the game: the mouse or touch plays; Escape goes back (or asks whether to quit); F11 or "
         "Alt+Enter\n"
         "switches full screen, which the next start remembers.\n"
         "\n"
         "Exit status: 0 on success, 1 when the game cannot run or the content check finds problems, 2 for a "
         "bad\n"
         "option or input file.\n";
}

}  // namespace nail
