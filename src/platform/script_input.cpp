/*
 * Turns script text into a list of steps and plays them back as raw input events. Parsing checks
 * each line completely, so playback only has to walk the list in order. The cursor next_ moves
 * forward through steps_ as the frame number rises, and a step is delivered once. A tap is split
 * in two: the press goes out with its step, and the release waits in pendingUps_ for a poll with a
 * later frame. Taps on named objects are placed during playback, since they depend on the scene
 * and camera of that moment.
 */
#include "platform/script_input.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/camera.hpp"
#include "platform/collision_world.hpp"
#include "platform/content_limits.hpp"
#include "platform/decimal.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/physics2d.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"

namespace engine {

namespace {

// The words of one line, comment removed.
std::vector<std::string_view> words(std::string_view line) {
  // Cuts at the first '#' even inside a word: "tap-object A#1" names the object "A".
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
      ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
      ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  // The words are views into the caller's line, so they may be used only while that line is
  // unchanged.
  return out;
}

// The whole word must be a number: "12a" stops from_chars before the end and is refused, as is a
// value too large for 64 bits. `out` may already be written when this returns false, so use it
// only on success.
bool parseFrame(std::string_view text, std::int64_t& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size() && out >= 0;
}

bool parseCoordinate(std::string_view text, float& out) {
  return parseDecimal(text, out) && std::isfinite(out);
}

// One event word and how the rest of its line is read: two arguments go into Step::position, one
// goes into Step::object.
struct Verb {
  std::string_view word;
  ScriptInput::Step::Kind kind;
  int arguments;  // 2: x y, 1: a name, 0: none
};

constexpr Verb kVerbs[] = {
    {"down", ScriptInput::Step::Kind::Down, 2},
    {"move", ScriptInput::Step::Kind::Move, 2},
    {"up", ScriptInput::Step::Kind::Up, 2},
    {"tap", ScriptInput::Step::Kind::Tap, 2},
    {"back", ScriptInput::Step::Kind::Back, 0},
    {"quit", ScriptInput::Step::Kind::Quit, 0},
    {"tap-object", ScriptInput::Step::Kind::TapObject, 1},
    {"resize", ScriptInput::Step::Kind::Resize, 2},
    {"fullscreen", ScriptInput::Step::Kind::Fullscreen, 0},
    {"blur", ScriptInput::Step::Kind::Blur, 0},
    {"focus", ScriptInput::Step::Kind::Focus, 0},
};

[[noreturn]] void failAt(const std::string& file, int line, const std::string& what) {
  throw ContentError(file + ":" + std::to_string(line) + ": " + what);
}

RawInputEvent pointer(RawInputEvent::Kind kind, Vec2 p) {
  return {kind, p.x, p.y};
}

// The centre of the object's first enabled 2D collider in world units: a box's or circle's centre, a
// polygon's mean point.
bool colliderCentre(const SceneObject& object, Vec3& world) {
  for (const auto& component : object.components()) {
    const auto* collider = dynamic_cast<const Collider2D*>(component.get());
    // A disabled collider is passed over rather than ending the search, so a later enabled one on
    // the same object can still supply the point.
    if (!collider || !collider->enabled()) continue;
    const CollisionShapeDesc shape = collider->shape();
    Vec2 local = shape.offset;
    if (shape.kind == CollisionShapeKind::Polygon && !shape.points.empty()) {
      Vec2 sum;
      for (Vec2 p : shape.points)
        sum = sum + p;
      // The points are relative to the shape's offset. Corners (0,0), (4,0), (4,2), (0,2) sum to
      // (8,4), times 1/4 is (2,1); with an offset of (1,0) the centre is (3,1).
      local = local + sum * (1.0f / static_cast<float>(shape.points.size()));
    }
    world = object.transformPoint({local.x, local.y, 0});
    return true;
  }
  return false;
}

}  // namespace

ScriptInput ScriptInput::load(const std::string& path) {
  return parse(readBoundedFile(path, kMaxInputFileBytes, "input file"), path);
}

ScriptInput ScriptInput::parse(std::string_view text, std::string name) {
  ScriptInput script;
  script.name_ = std::move(name);
  int lineNumber = 0;
  std::int64_t lastFrame = 0;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    auto fail = [&](const std::string& what) { failAt(script.name_, lineNumber, what); };
    if (line.size() > kMaxInputLineLength)
      fail("line of " + std::to_string(line.size()) + " characters is over the limit of " +
           std::to_string(kMaxInputLineLength));
    std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    Step step;
    step.line = lineNumber;
    if (!parseFrame(w[0], step.frame))
      fail("expected a frame number (0 or more), got '" + std::string(w[0]) + "'");
    // Equal frames pass, so several events can share a frame and play in line order. pollAt relies
    // on this order, because it stops at the first step that is not due yet.
    if (step.frame < lastFrame)
      fail("frame " + std::to_string(step.frame) + " comes after frame " + std::to_string(lastFrame) +
           " (frames must not go backwards)");
    lastFrame = step.frame;
    if (w.size() < 2)
      fail("expected an event after the frame (down, move, up, tap, back, quit, tap-object, resize)");
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
      if (v.word == w[1]) verb = &v;
    if (!verb)
      fail("unknown event '" + std::string(w[1]) + "' (down, move, up, tap, back, quit, tap-object, resize)");
    step.kind = verb->kind;
    const std::size_t given = w.size() - 2;
    // The count must match exactly, which is what makes reading w[2] and w[3] below valid.
    if (given != static_cast<std::size_t>(verb->arguments)) {
      const char* wanted = verb->kind == Step::Kind::Resize ? "a width and a height"
                           : verb->arguments == 2           ? "x and y"
                           : verb->arguments == 1           ? "an object name"
                                                            : "nothing";
      fail("'" + std::string(w[1]) + "' takes " + wanted + ", got " + std::to_string(given) + " value(s)");
    }
    if (verb->arguments == 2) {
      if (!parseCoordinate(w[2], step.position.x))
        fail("x: expected a number, got '" + std::string(w[2]) + "'");
      if (!parseCoordinate(w[3], step.position.y))
        fail("y: expected a number, got '" + std::string(w[3]) + "'");
    } else if (verb->arguments == 1) {
      step.object = std::string(w[2]);
    }
    if (step.kind == Step::Kind::Resize) {
      const Vec2 size = step.position;
      auto side = [](float v) {
        // The range is tested before the cast because converting a float that does not fit in an
        // int is undefined. 1080.5 is in range but becomes 1080, differs from itself and is
        // refused. The upper limit equals Screen::kMaxSide.
        return v >= 1 && v <= 16384 && v == static_cast<float>(static_cast<int>(v));
      };
      if (!side(size.x) || !side(size.y))
        fail("resize: expected whole numbers of pixels, 1 .. 16384 per side, got '" + std::string(w[2]) +
             " " + std::string(w[3]) + "'");
    }
    script.steps_.push_back(std::move(step));
  }
  return script;
}

std::int64_t ScriptInput::lastFrame() const {
  // Steps are in frame order, so the last one has the highest frame. A script ending with a tap at
  // frame 200 gives 201.
  std::int64_t last = steps_.empty() ? -1 : steps_.back().frame;
  // A tap at the end releases one frame later.
  if (!steps_.empty() &&
      (steps_.back().kind == Step::Kind::Tap || steps_.back().kind == Step::Kind::TapObject))
    ++last;
  return last;
}

void ScriptInput::poll(Runtime& runtime, std::vector<RawInputEvent>& out) {
  pollAt(runtime, runtime.frame(), out);
}

void ScriptInput::pollAt(Runtime& runtime, std::int64_t frame, std::vector<RawInputEvent>& out) {
  // Releases of last frame's taps come first: they belong to an earlier line.
  if (!pendingUps_.empty() && frame > pendingFrame_) {
    // Waiting for a later frame keeps press and release apart: a second poll in the same frame
    // does not release the tap.
    out.insert(out.end(), pendingUps_.begin(), pendingUps_.end());
    pendingUps_.clear();
  }
  // Takes steps that are overdue as well as those of this frame, so a jump in the frame number
  // delays events but does not lose them.
  for (; next_ < steps_.size() && steps_[next_].frame <= frame; ++next_) {
    const Step& s = steps_[next_];
    switch (s.kind) {
      case Step::Kind::Down:
        out.push_back(pointer(RawInputEvent::Kind::PointerDown, s.position));
        break;
      case Step::Kind::Move:
        out.push_back(pointer(RawInputEvent::Kind::PointerMove, s.position));
        break;
      case Step::Kind::Up:
        out.push_back(pointer(RawInputEvent::Kind::PointerUp, s.position));
        break;
      case Step::Kind::Back:
        out.push_back({RawInputEvent::Kind::Back, 0, 0});
        break;
      case Step::Kind::Quit:
        out.push_back({RawInputEvent::Kind::Quit, 0, 0});
        break;
      case Step::Kind::Resize:
        out.push_back({RawInputEvent::Kind::Resize, s.position.x, s.position.y});
        break;
      case Step::Kind::Fullscreen:
        out.push_back({RawInputEvent::Kind::Fullscreen, -1, 0});
        break;
      case Step::Kind::Blur:
        out.push_back({RawInputEvent::Kind::FocusLost, 0, 0});
        break;
      case Step::Kind::Focus:
        out.push_back({RawInputEvent::Kind::FocusGained, 0, 0});
        break;
      case Step::Kind::Tap:
      case Step::Kind::TapObject: {
        Vec2 at = s.position;
        // When the object cannot be placed, neither press nor release is sent; the break leaves
        // the switch, and the loop goes on with the next step.
        if (s.kind == Step::Kind::TapObject && !resolve(runtime, s, at)) break;
        out.push_back(pointer(RawInputEvent::Kind::PointerDown, at));
        pendingUps_.push_back(pointer(RawInputEvent::Kind::PointerUp, at));
        // The frame of this poll, not of the step: a tap written for frame 200 but polled at 205
        // is released at 206 or later.
        pendingFrame_ = frame;
        break;
      }
    }
  }
}

bool ScriptInput::resolve(Runtime& runtime, const Step& step, Vec2& screen) const {
  // Named only in a message, so that a tap costs no heap call.
  auto where = [&] { return name_ + ":" + std::to_string(step.line); };
  // Tries the collider, then the UI rectangle, then the object's position. `screen` is written
  // only through found(), so it stays as it was when the result is false.
  SceneObject* object = runtime.find(step.object);
  if (!object) {
    runtime.log().error("input", where() + ": tap-object: no active object named '" + step.object +
                                     "' at frame " + std::to_string(step.frame));
    return false;
  }
  // Where the tap landed, so a recorded session can be replayed as plain taps (the browser test does).
  const auto found = [&](Vec2 at) {
    char text[64];
    std::snprintf(text, sizeof text, " at %.2f %.2f", at.x, at.y);
    runtime.log().info("input", where() + ": tap-object " + step.object + text);
    screen = at;
    return true;
  };
  const Camera* camera = Camera::main(runtime);
  Vec3 world;
  // colliderCentre fills `world` inside the condition. Without a main camera it is not even tried,
  // and an object with a collider falls through to its UI rectangle.
  if (camera && colliderCentre(*object, world)) return found(camera->worldToScreenPoint(world).xy());
  if (const auto* rect = object->getComponent<UIRect>()) {
    Rect r = rect->screenRect();
    // A rectangle at (100, 50) of 40 x 20 is tapped at (120, 60). No camera is needed for this
    // case.
    return found({r.x + r.w / 2, r.y + r.h / 2});
  }
  if (camera) return found(camera->worldToScreenPoint(object->position()).xy());
  runtime.log().error("input", where() + ": tap-object: '" + step.object +
                                   "' has no UI rectangle and there is no camera to place it on the screen");
  return false;
}

}  // namespace engine
