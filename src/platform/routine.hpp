// Timed routines: C++20 coroutines run by the engine on a component, resumed between frames.
//
//   engine::TimedRoutine Blink(SceneObject& light) {
//     static const engine::WaitForSeconds half{0.5f};
//     for (;;) {
//       light.setActive(!light.activeSelf());
//       co_await half;                        // half a second of game time
//     }
//   }
//   RoutineHandle h = startRoutine("Blink", Blink(obj));   // the first step runs at once
//   stopRoutine(h);
//
// A routine may wait for: seconds of game time (WaitForSeconds, immutable and shareable), one frame
// (NextFrame), the end of the frame (WaitForEndOfFrame), the next physics step (WaitForFixedUpdate), or an
// asynchronous operation (co_await an AsyncOperation held by shared_ptr). It ends when its body returns, when
// stopped, or when its component is destroyed or its object deactivated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "platform/coro.hpp"

namespace engine {

// Waits `seconds` of game time from the moment a routine yields it. Immutable: many routines may share one.
struct WaitForSeconds {
  float seconds = 0;
};
// Waits until after this frame has been drawn.
struct WaitForEndOfFrame {};
// Waits for the next physics step.
struct WaitForFixedUpdate {};
// Waits one frame: the routine resumes in the next frame's routine phase.
struct NextFrame {};

// Something that finishes later (a scene load, an initialisation). Routines can co_await it.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  bool isDone() const { return done_; }
  void markDone() { done_ = true; }

 private:
  bool done_ = false;
};

// What a suspended routine is waiting for.
struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, EndOfFrame, PhysicsStep, Operation } kind = Kind::None;
  float seconds = 0;
  std::shared_ptr<const AsyncOperation> operation;
};

// Memory for routine frames (routine.cpp): freed frames are kept for the next routine of their size, so
// starting a routine in a steady frame makes no heap call.
void* allocateRoutineFrame(std::size_t size);
void freeRoutineFrame(void* frame, std::size_t size) noexcept;

// The return type of a routine's coroutine function. Owns the coroutine until the engine takes it.
class TimedRoutine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;

    static void* operator new(std::size_t size) { return allocateRoutineFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { freeRoutineFrame(frame, size); }

    TimedRoutine get_return_object() {
      return TimedRoutine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    coro::suspend_always await_transform(const WaitForSeconds& w) {
      return set({RoutineWait::Kind::Seconds, w.seconds, {}});
    }
    coro::suspend_always await_transform(WaitForEndOfFrame) {
      return set({RoutineWait::Kind::EndOfFrame, 0, {}});
    }
    coro::suspend_always await_transform(WaitForFixedUpdate) {
      return set({RoutineWait::Kind::PhysicsStep, 0, {}});
    }
    coro::suspend_always await_transform(NextFrame) { return set({RoutineWait::Kind::NextFrame, 0, {}}); }
    template <class Op>
    coro::suspend_always await_transform(const std::shared_ptr<Op>& op) {
      return set({RoutineWait::Kind::Operation, 0, std::shared_ptr<const AsyncOperation>(op)});
    }

   private:
    coro::suspend_always set(RoutineWait w) {
      wait = std::move(w);
      return {};
    }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  TimedRoutine(TimedRoutine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  TimedRoutine& operator=(TimedRoutine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = other.handle_;
      other.handle_ = {};
    }
    return *this;
  }
  TimedRoutine(const TimedRoutine&) = delete;
  TimedRoutine& operator=(const TimedRoutine&) = delete;
  ~TimedRoutine() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine over to the engine's scheduler.
  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit TimedRoutine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Names a started routine; reads as finished once it has ended or was stopped.
struct RoutineHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0: none
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace engine
