// Work on many items split over the processor's cores, for the passes a
// user waits for (a training's start over 100,000 words, the progress
// screen). Computation only, and reads of files opened before (which
// File::readAt allows): nothing else that reaches the platform runs on
// the other threads.
#pragma once

#include <cstddef>
#include <functional>

namespace vok {

// How many threads beside the calling one such work may use: one per
// further core, at most eight (on 15 cores, eight took a third off a
// training's start against four; more gave nothing).
unsigned helperThreads();

// Starts the helper threads if they are not running yet: for a screen from
// which the user may go on to work that uses them, so that they stand
// ready by then (the first use starts them otherwise).
void startHelpers();

// Runs task(0), task(1), ... task(tasks - 1), each once, on the helper
// threads (kept for the program's run) and this one, and returns when all
// are done; an exception thrown by a task (or by `alongside`) comes out
// here once all have ended. `alongside` (if any) is work of the caller's
// own that this thread does first, before it takes tasks too. Called from
// within a task, everything runs on that thread, in order.
void runTasks(std::size_t tasks, const std::function<void(std::size_t task)>& task,
              const std::function<void()>& alongside = {});

// Calls each(begin, end) for consecutive ranges that cover 0..n, of at
// least `least` items each, on up to helperThreads() threads beside this
// one, which takes a range too. Returns when every range is done; an
// exception thrown by `each` comes out here once all have ended.
void forEachRange(std::size_t n, std::size_t least,
                  const std::function<void(std::size_t begin, std::size_t end)>& each);

}  // namespace vok
