// An observable value: every write of Value calls the OnChange listeners with the new value, also when it is
// unchanged.
//
//   Ref<bool> muted(false);
//   muted.OnChange.push_back([](const bool& v) { ... });
//   muted.Value(true);                    // stores, then notifies
//   std::string s = muted.ToString();     // "True"
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace nail {

template <class T>
class Ref {
 public:
  // A listener receives the value just written.
  using Listener = std::function<void(const T&)>;

  // Starts holding `initial`; nobody is notified.
  explicit Ref(T initial) : value(std::move(initial)) {}

  // The listeners, called in order after every write.
  std::vector<Listener> OnChange;

  // The held value.
  const T& Value() const { return value; }
  // Stores `next`, then calls every listener with it.
  void Value(T next) {
    value = next;
    if (OnChange.empty()) return;
    // A listener may add or remove listeners; this write notifies the ones registered when it began. Each
    // gets `next`, not the held value, which a listener that writes again has already replaced.
    const std::vector<Listener> listeners = OnChange;
    for (const auto& listener : listeners)
      if (listener) listener(next);
  }

  // The text form of the held value ("True" / "False" for bool).
  std::string ToString() const {
    if constexpr (std::is_same_v<T, bool>) {
      return value ? "True" : "False";
    } else if constexpr (std::is_convertible_v<const T&, std::string>) {
      return std::string(value);
    } else {
      std::ostringstream out;
      out << value;
      return out.str();
    }
  }

 private:
  T value;
};

}  // namespace nail
