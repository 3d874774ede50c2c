#include "core/wait_api.hpp"

namespace nail {

const engine::WaitForSeconds& WaitAPI::WaitForSeconds(float seconds) {
  auto it = _timeInterval.find(seconds);
  if (it != _timeInterval.end()) return it->second;
  return _timeInterval.emplace(seconds, engine::WaitForSeconds{seconds}).first->second;
}

}  // namespace nail
