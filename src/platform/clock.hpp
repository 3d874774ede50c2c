// The game clock: frame time scaled by the time scale, and fixed physics steps accumulated from game time.
//
// clang-format off
//   float dt = runtime().clock().deltaTime();     // game seconds of this frame; 0 while paused
//   runtime().clock().setTimeScale(0);            // stops frame time, timed waits, physics, animation
// clang-format on
//
// Frame steps and UI callbacks still run at time scale 0.
#pragma once

#include <cstdint>

namespace engine {

class Trace;

class Clock {
 public:
  explicit Clock(Trace* trace = nullptr) : trace_(trace) {}

  // Game seconds of the current frame: the real frame duration times the time scale.
  float deltaTime() const { return deltaTime_; }
  // Real seconds of the current frame.
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  // Game seconds since the run started.
  double time() const { return time_; }
  // Frames begun since the run started; the first frame is 0.
  std::int64_t frame() const { return frame_; }

  float timeScale() const { return timeScale_; }
  // Sets the time scale (0 pauses game time); written to the effect trace. A lower scale also holds back the
  // rest of the current frame (its routines and animation); a higher one counts from the next frame. Negative
  // or non-finite values are rejected with an AccessError.
  void setTimeScale(float scale);

  // While the player is away (the window lost focus) every frame lasts 0 s, real and game time alike, at any
  // time scale; the time scale the game set is kept for when the pause ends.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  // Game seconds of one physics step.
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float seconds);
  // At most this many physics steps run in one frame; the rest of the backlog is dropped.
  int maxStepsPerFrame() const { return maxStepsPerFrame_; }

  // Runtime side: begins frame `frame` lasting `realSeconds`; returns the number of physics steps to run.
  int beginFrame(std::int64_t frame, float realSeconds);

 private:
  Trace* trace_;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  std::int64_t frame_ = -1;
  float timeScale_ = 1;
  float fixedDeltaTime_ = 0.02f;
  double accumulator_ = 0;
  int maxStepsPerFrame_ = 8;
  bool paused_ = false;
};

}  // namespace engine
