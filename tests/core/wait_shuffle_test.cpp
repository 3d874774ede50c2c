// The shared wait objects and the list shuffle on the runtime's random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/utils_script.hpp"
#include "core/wait_api.hpp"
#include "platform/random.hpp"
#include "support/headless.hpp"

using nail::UtilsScript;
using nail::WaitAPI;

namespace {

class Waiter : public engine::Component {
 public:
  std::vector<std::string> log;
  engine::TimedRoutine run() {
    co_await WaitAPI::WaitForFixedUpdate;
    log.push_back("fixed@" + std::to_string(runtime().frame()));
    co_await WaitAPI::WaitForSeconds(runtime(), 0.25f);
    log.push_back("seconds@" + std::to_string(runtime().frame()));
    co_await WaitAPI::WaitForEndOfFrame;
    log.push_back("eof@" + std::to_string(runtime().frame()));
  }
};

}  // namespace

TEST(WaitAPITest, OneCachedObjectPerExactDuration) {
  testing_support::Headless h;
  engine::Runtime& rt = h.runtime;
  const engine::WaitForSeconds& one = WaitAPI::WaitForSeconds(rt, 1.0f);
  EXPECT_EQ(&WaitAPI::WaitForSeconds(rt, 1.0f), &one);
  EXPECT_EQ(one.seconds, 1.0f);
  const engine::WaitForSeconds& next = WaitAPI::WaitForSeconds(rt, 1.0000001f);
  EXPECT_NE(&next, &one);
  EXPECT_EQ(next.seconds, 1.0000001f);

  // A fresh run starts from an empty cache; it grows by exactly one entry per new duration.
  EXPECT_EQ(WaitAPI::CachedCount(rt), 2u);
  {
    testing_support::Headless other;
    EXPECT_EQ(WaitAPI::CachedCount(other.runtime), 0u);
    EXPECT_NE(&WaitAPI::WaitForSeconds(other.runtime, 1.0f), &one);  // runs share no cache
  }
  const std::size_t before = WaitAPI::CachedCount(rt);
  const float fresh = 12.3456f;
  const float beside = std::nextafter(fresh, 13.0f);
  const engine::WaitForSeconds* first = &WaitAPI::WaitForSeconds(rt, fresh);
  for (int i = 0; i < 40; ++i)
    WaitAPI::WaitForSeconds(rt, 100.0f + static_cast<float>(i));  // grows the map
  EXPECT_EQ(&WaitAPI::WaitForSeconds(rt, fresh), first);          // still the same object after the map grew
  WaitAPI::WaitForSeconds(rt, beside);
  EXPECT_EQ(WaitAPI::CachedCount(rt), before + 42);
}

TEST(WaitAPITest, SharedWaitsDriveARoutine) {
  testing_support::Headless h;
  h.frames(1);
  auto& w = h.runtime.createObject("W").addComponent<Waiter>();
  w.startRoutine("run", w.run());
  h.frames(20);
  // Frame 1's physics step, then 0.25 s (15 frames) later, then that frame's end.
  EXPECT_EQ(w.log, (std::vector<std::string>{"fixed@1", "seconds@16", "eof@16"}));
}

TEST(ShuffleListTest, SwapsPairsDrawnInOrderAndReturnsTheSameList) {
  testing_support::Headless h;
  struct Case {
    std::vector<int> list;
    std::uint64_t draws;
  };
  for (Case c : {Case{{}, 0}, Case{{7}, 2}, Case{{0, 1, 2, 3}, 8}, Case{{0, 1, 2, 3, 4, 5, 6, 7}, 16}}) {
    std::vector<int> original = c.list;
    h.runtime.random().seed(99);
    std::vector<int>& out = UtilsScript::ShuffleList(c.list, h.runtime.random());
    EXPECT_EQ(&out, &c.list);
    EXPECT_EQ(h.runtime.random().draws(), c.draws);
    EXPECT_TRUE(std::is_permutation(out.begin(), out.end(), original.begin(), original.end()));
    // The same seed, read as pairs (first index, second index), gives the same swaps.
    engine::Random replay(99);
    const int n = static_cast<int>(original.size());
    for (int i = 0; i < n; ++i) {
      int a = replay.range(0, n);
      int b = replay.range(0, n);
      std::swap(original[static_cast<std::size_t>(a)], original[static_cast<std::size_t>(b)]);
    }
    EXPECT_EQ(out, original);
  }
}
