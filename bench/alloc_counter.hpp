// Counts calls into the C allocator (malloc, calloc, realloc, aligned forms and free), which every C++
// allocation, SDL's and libpng's included, ends in. Linked into a benchmark, it replaces the C library's
// entry points with ones that count and then forward to glibc's own allocator.
//
//   bench::AllocCounter::start();
//   doTheFrame();
//   long long calls = bench::AllocCounter::stop();   // heap calls between start and stop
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
};

}  // namespace bench
