/*
 * Defines malloc, free and their kin over glibc's __libc_ functions, passing calls through count()
 * before forwarding them. The switch, the tally and the trace descriptor are process-wide atomics,
 * so calls from other threads between start() and stop() are counted too. Each thread has its own
 * guard flag, which keeps allocations made while writing a backtrace out of the tally.
 */
#include "alloc_counter.hpp"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <execinfo.h>
#include <unistd.h>

// glibc's own allocator under the names it exports for this purpose.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_calls{0};
std::atomic<int> g_traceFd{-1};
// Set while a backtrace is taken: backtrace() itself may allocate (the unwinder loads on first use).
thread_local bool t_inTrace = false;

void writeBacktrace(int fd, long long nth) {
  t_inTrace = true;
  char head[48];
  const int len = std::snprintf(head, sizeof head, "alloc-call %lld\n", nth);
  if (len > 0 && ::write(fd, head, static_cast<std::size_t>(len)) < 0) {
    // nowhere to report it; the count stays right
  }
  void* frames[40];
  const int n = backtrace(frames, 40);
  backtrace_symbols_fd(frames, n, fd);
  t_inTrace = false;
}

void count() {
  if (!g_counting.load(std::memory_order_relaxed) || t_inTrace) return;
  // fetch_add returns the old value, so the first counted call is number 1.
  const long long nth = g_calls.fetch_add(1, std::memory_order_relaxed) + 1;
  const int fd = g_traceFd.load(std::memory_order_relaxed);
  if (fd >= 0) writeBacktrace(fd, nth);
}
}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  count();
  return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size) {
  count();
  return __libc_realloc(p, size);
}

void free(void* p) {
  // free(nullptr) releases nothing and is not counted.
  if (p) count();
  __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  count();
  // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16, so 24
  // gives EINVAL. The call has been counted by then, and *out stays untouched on either error.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

namespace bench {

void AllocCounter::start() {
  g_calls = 0;
  g_counting = true;
}

long long AllocCounter::stop() {
  g_counting = false;
  return g_calls.load();
}

void AllocCounter::traceTo(int fd) {
  if (fd >= 0) {
    // Load the unwinder now, outside any counted stretch.
    void* frames[4];
    backtrace(frames, 4);
  }
  g_traceFd = fd;
}

void AllocCounter::traceFromEnvironment() {
  const char* value = std::getenv("NAILSALON_ALLOC_BACKTRACE");
  if (value && *value && std::strcmp(value, "0") != 0) traceTo(2);
}

// Expects exactly 2, one malloc and one free; volatile keeps the compiler from dropping the unused
// pair. It resets the tally, so don't call it inside a counted stretch.
bool AllocCounter::active() {
  start();
  void* volatile p = malloc(16);
  free(p);
  return stop() == 2;
}

}  // namespace bench
