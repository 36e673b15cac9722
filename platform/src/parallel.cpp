#include "platform/parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vok {

unsigned helperThreads() {
  constexpr unsigned kMost = 4;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, kMost) : 0;
}

void forEachRange(std::size_t n, std::size_t least,
                  const std::function<void(std::size_t begin, std::size_t end)>& each) {
  const std::size_t most = least == 0 ? n : n / least;
  const std::size_t ranges = std::clamp<std::size_t>(most, 1, std::size_t{helperThreads()} + 1);
  if (ranges == 1) {
    each(0, n);
    return;
  }
  std::mutex m;
  std::exception_ptr failure;
  auto run = [&](std::size_t r) {
    try {
      each(n * r / ranges, n * (r + 1) / ranges);
    } catch (...) {
      std::lock_guard lock(m);
      if (!failure) {
        failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(ranges - 1);
  for (std::size_t r = 1; r < ranges; ++r) {
    threads.emplace_back(run, r);
  }
  run(0);
  for (std::thread& t : threads) {
    t.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace vok
