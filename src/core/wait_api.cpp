/*
 * Keeps one wait object per distinct duration in a map that the runtime holds as a service.
 */
#include "core/wait_api.hpp"

#include <memory>

namespace nail {

WaitAPI::Cache& WaitAPI::cacheOf(engine::Runtime& rt) {
  return *rt.service<Cache>([] { return std::make_shared<Cache>(); });
}

// The first request for 0.05 inserts an entry; the next one finds it and returns the same object.
const engine::WaitForSeconds& WaitAPI::WaitForSeconds(engine::Runtime& rt, float seconds) {
  auto& cache = cacheOf(rt)._timeInterval;
  auto it = cache.find(seconds);
  if (it != cache.end()) return it->second;
  return cache.emplace(seconds, engine::WaitForSeconds{seconds}).first->second;
}

std::size_t WaitAPI::CachedCount(engine::Runtime& rt) {
  return cacheOf(rt)._timeInterval.size();
}

}  // namespace nail
