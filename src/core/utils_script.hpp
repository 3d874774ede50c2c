// Small shared helpers scene scripts use through static operations.
//
//   UtilsScript::ShuffleList(order, runtime().random());   // n random transpositions on the run's source
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/random.hpp"
#include "platform/runtime.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

// Authored in scenes as a component with no fields; its operations are static.
class UtilsScript : public engine::Component {
 public:
  // Shuffles `list` in place by n swaps of two indices drawn from [0, n), first then second, on the runtime's
  // random source `random` (2n draws; not a uniform permutation). Returns `list`.
  template <class T>
  static std::vector<T>& ShuffleList(std::vector<T>& list, engine::Random& random) {
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
      const int a = random.range(0, n);
      const int b = random.range(0, n);
      using std::swap;
      swap(list[static_cast<std::size_t>(a)], list[static_cast<std::size_t>(b)]);
    }
    return list;
  }
};

// Registers UtilsScript.
void registerUtilsScript(engine::ComponentRegistry& registry);

}  // namespace nail
