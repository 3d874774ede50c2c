#include "platform/routine.hpp"

#include <array>
#include <atomic>
#include <new>

// Under AddressSanitizer every frame goes to the heap, so that a frame used after its end is caught.
#if defined(__SANITIZE_ADDRESS__)
#define NAILSALON_POOL_FRAMES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NAILSALON_POOL_FRAMES 0
#endif
#endif
#ifndef NAILSALON_POOL_FRAMES
#define NAILSALON_POOL_FRAMES 1
#endif

namespace engine {

namespace {

// Routine frames come and go with the game's effects (a wobble, a delayed play), a few hundred bytes each.
// Freed frames are kept on free lists by size, so a routine started again in a later frame reuses the
// memory of an earlier one instead of calling the heap. What is kept is the most that was live at once.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KB; larger ones go to the heap each time

struct FreeFrame {
  FreeFrame* next;
};

// Trivially destructible, so a frame freed during static destruction still finds its list. Routines run on
// the main thread, but separate runs may live on separate threads (a test's), hence the lock.
struct FramePool {
  std::atomic_flag busy;
  std::array<FreeFrame*, kClasses> free{};
};
constinit FramePool g_pool{};

class Hold {
 public:
  Hold() {
    while (g_pool.busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Hold() { g_pool.busy.clear(std::memory_order_release); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

std::size_t sizeClass(std::size_t size) {
#if NAILSALON_POOL_FRAMES
  return (size + kGrain - 1) / kGrain - 1;
#else
  static_cast<void>(size);
  return kClasses;
#endif
}

}  // namespace

void* allocateRoutineFrame(std::size_t size) {
  const std::size_t c = sizeClass(size);
  if (c >= kClasses) return ::operator new(size);
  {
    Hold hold;
    if (FreeFrame* frame = g_pool.free[c]) {
      g_pool.free[c] = frame->next;
      return frame;
    }
  }
  return ::operator new((c + 1) * kGrain);
}

void freeRoutineFrame(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  const std::size_t c = sizeClass(size);
  if (c >= kClasses) {
    ::operator delete(frame);
    return;
  }
  Hold hold;
  auto* node = static_cast<FreeFrame*>(frame);
  node->next = g_pool.free[c];
  g_pool.free[c] = node;
}

}  // namespace engine
