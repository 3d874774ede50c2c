#include "platform/clock.hpp"

#include <cmath>
#include <string>

#include "platform/errors.hpp"
#include "platform/trace.hpp"

namespace engine {

void Clock::setTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0)
    throw AccessError("time scale must be a finite number >= 0, got " + std::to_string(scale));
  timeScale_ = scale;
  // Slowing or stopping the clock holds back the rest of this frame too: a popup that stops it in a frame
  // step must also stop that frame's routines and animation, or their events would act behind it. Speeding it
  // up counts from the next frame, whose time it scales.
  const float scaled = unscaledDeltaTime_ * scale;
  if (scaled < deltaTime_) {
    time_ += scaled - deltaTime_;
    deltaTime_ = scaled;
  }
  if (trace_) trace_->timescale(scale);
}

void Clock::setFixedDeltaTime(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0)
    throw AccessError("physics step must be a finite number > 0, got " + std::to_string(seconds));
  fixedDeltaTime_ = seconds;
}

int Clock::beginFrame(std::int64_t frame, float realSeconds) {
  frame_ = frame;
  if (paused_) realSeconds = 0;
  unscaledDeltaTime_ = realSeconds;
  deltaTime_ = realSeconds * timeScale_;
  time_ += deltaTime_;
  accumulator_ += deltaTime_;
  int steps = 0;
  // Small epsilon: 1/60 s frames must yield a step every 0.02 s without drifting on float error.
  while (accumulator_ + 1e-9 >= fixedDeltaTime_ && steps < maxStepsPerFrame_) {
    accumulator_ -= fixedDeltaTime_;
    ++steps;
  }
  if (steps == maxStepsPerFrame_ && accumulator_ >= fixedDeltaTime_) accumulator_ = 0;
  return steps;
}

}  // namespace engine
