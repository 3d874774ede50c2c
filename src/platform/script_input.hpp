// Scripted input: a text file of pointer and key events by frame, played back as the runtime's input source.
//
//   engine::ScriptInput script = engine::ScriptInput::load("session.txt");   // throws ContentError
//   runtime.setInputSource(&script);
//
// One event a line, frames counted from 0, positions in screen pixels (origin bottom-left, y up):
//   120 down 960 540          pointer pressed            120 move 980 540     pointer moved
//   121 up 980 540            pointer released           200 tap 400 300      down now, up in the next frame
//   300 back                  the back key               400 quit             the window was closed
//   500 resize 1080 2400      the window's drawable area became 1080 x 2400 pixels (the screen follows)
//   510 fullscreen            F11: full screen or back      520 blur / 530 focus   the window lost / got
//   focus 250 tap-object BtnStart   a tap at the screen point of the active object named BtnStart, found when
//                             frame 250 begins: its 2D collider's centre through the main camera, else its
//                             UI rectangle's centre, else its position through the main camera
// "#" starts a comment; blank lines are skipped. Frames never go backwards. A malformed line is a
// ContentError "FILE:LINE: ..."; an object that cannot be found when its frame comes is logged with the file
// and line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.hpp"
#include "platform/math.hpp"

namespace engine {

class ScriptInput : public InputSource {
 public:
  // One line of the script.
  struct Step {
    enum class Kind { Down, Move, Up, Tap, Back, Quit, TapObject, Resize, Fullscreen, Blur, Focus };
    std::int64_t frame = 0;
    Kind kind = Kind::Move;
    Vec2 position;       // pointer kinds; Resize: width and height
    std::string object;  // TapObject
    int line = 0;        // 1-based, for messages
  };

  // Reads and parses `path`; throws ContentError naming the file (and the line) when it cannot.
  static ScriptInput load(const std::string& path);
  // Parses script text; `name` is the file name used in messages.
  static ScriptInput parse(std::string_view text, std::string name);

  const std::vector<Step>& steps() const { return steps_; }
  const std::string& name() const { return name_; }
  // The last frame that has an event (-1 for an empty script).
  std::int64_t lastFrame() const;

  // Appends the events of every step due by the runtime's frame (and the release of a tap from the frame
  // before); a tap on an object is placed where that runtime's scene shows it.
  void poll(Runtime& runtime, std::vector<RawInputEvent>& out) override;
  // The same with the script's frames counted from a start of its own: `frame` is the script's frame (a
  // script played from the first frame of a scene).
  void pollAt(Runtime& runtime, std::int64_t frame, std::vector<RawInputEvent>& out);

 private:
  // Where a tap-object step lands on the screen, or false when the object cannot be found.
  bool resolve(Runtime& runtime, const Step& step, Vec2& screen) const;

  std::string name_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  // Releases owed to the next frame by taps.
  std::vector<RawInputEvent> pendingUps_;
  std::int64_t pendingFrame_ = -1;
};

}  // namespace engine
