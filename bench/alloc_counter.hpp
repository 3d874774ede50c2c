// Counts calls into the C allocator (malloc, calloc, realloc, aligned forms and free), which every C++
// allocation, SDL's and libpng's included, ends in. Linked into a benchmark, it replaces the C library's
// entry points with ones that count and then forward to glibc's own allocator.
//
//   bench::AllocCounter::start();
//   doTheFrame();
//   long long calls = bench::AllocCounter::stop();   // heap calls between start and stop
//
// To find where counted calls come from, bench::AllocCounter::traceTo(2) (or NAILSALON_ALLOC_BACKTRACE=1 in
// the benchmarks that honour it) writes a backtrace of each one to that descriptor while counting;
// `scripts/alloc-sites.py` turns such a log into source lines.
#pragma once

namespace bench {

class AllocCounter {
 public:
  // Starts counting from zero.
  static void start();
  // Stops counting; returns the heap calls since start().
  static long long stop();
  // Whether the replaced allocator is the one in use (a test allocation was seen).
  static bool active();
  // Writes a raw backtrace of every counted call to `fd` (-1: none, the default). Lines read
  // "alloc-call N" followed by the frames as glibc's backtrace_symbols_fd prints them.
  static void traceTo(int fd);
  // traceTo(2) when the environment variable NAILSALON_ALLOC_BACKTRACE is set and not "0".
  static void traceFromEnvironment();
};

}  // namespace bench
