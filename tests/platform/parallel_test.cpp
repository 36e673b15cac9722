// Work split over the helper threads: every task once, the caller's own
// work on its thread, failures after all have ended, and work started from
// within a task.
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vok {
namespace {

TEST(Parallel, EveryTaskRunsOnceAndTheCallersWorkOnItsThread) {
  for (std::size_t tasks : {0u, 1u, 3u, 40u}) {
    std::vector<std::atomic<int>> runs(tasks);
    std::thread::id alongsideOn;
    runTasks(
        tasks, [&](std::size_t i) { ++runs[i]; },
        [&] { alongsideOn = std::this_thread::get_id(); });
    for (std::size_t i = 0; i < tasks; ++i) {
      EXPECT_EQ(runs[i], 1) << "task " << i << " of " << tasks;
    }
    EXPECT_EQ(alongsideOn, std::this_thread::get_id());
  }
}

TEST(Parallel, RangesCoverEveryItemOnceAndWorkWithinATaskRunsThere) {
  constexpr std::size_t kItems = 100000;
  std::vector<int> seen(kItems, 0);
  std::atomic<std::size_t> inner{0};
  forEachRange(kItems, 1000, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      ++seen[i];
    }
    // Started from within: runs on this task's thread, never waits for
    // the helpers that are busy with the outer work.
    runTasks(4, [&](std::size_t) { ++inner; });
  });
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(kItems));
  EXPECT_GT(inner.load(), 0u);
  EXPECT_EQ(inner.load() % 4, 0u);
}

TEST(Parallel, AFailureComesOutAfterTheOtherTasksEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(runTasks(8,
                        [&](std::size_t i) {
                          if (i == 3) {
                            throw std::runtime_error("no room");
                          }
                          ++ended;
                        }),
               std::runtime_error);
  EXPECT_EQ(ended, 7);
  EXPECT_THROW(runTasks(
                   2, [](std::size_t) {}, [] { throw std::runtime_error("alongside"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace vok
