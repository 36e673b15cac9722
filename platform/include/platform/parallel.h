// Work on many items split over the processor's cores, for the passes a
// user waits for (a training's start over 100,000 words, the progress
// screen). Pure computation only: nothing that reaches the platform runs
// on the other threads.
#pragma once

#include <cstddef>
#include <functional>

namespace vok {

// How many threads beside the calling one such work may use: one per
// further core, at most four (past that the memory, not the cores, sets
// the pace).
unsigned helperThreads();

// Calls each(begin, end) for consecutive ranges that cover 0..n, of at
// least `least` items each, on up to helperThreads() threads beside this
// one, which takes a range too. Returns when every range is done; an
// exception thrown by `each` comes out here once all have ended.
void forEachRange(std::size_t n, std::size_t least,
                  const std::function<void(std::size_t begin, std::size_t end)>& each);

}  // namespace vok
