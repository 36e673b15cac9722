// The memory states of a training run: LERNSTAN.DBF opened once at the run's
// start and read into memory in one pass, matched to the vocabulary's
// records from memory, and one committed record per answer; beside it the
// review log LERNLOG.DBF, kept open for the run, one record per answer.
//
// The run reads and writes the states of its own direction only. A missing
// side table is created; a damaged one, or a file of that name that is no
// side table, is replaced by an empty one with a framed message.
// A side table that cannot be opened or written (held by another program,
// a read-only disk) never stops a training: the run goes on without
// memory states after a framed message, shown once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/judging.h"
#include "app/session.h"
#include "learning/memory_states.h"
#include "learning/review_log.h"
#include "platform/context.h"
#include "store/table.h"

namespace vok {

// right 3, partly right 2, wrong 1.
fsrs::Grade gradeOf(Judgement j);

// The directory of the learning files for this session (learning_place.h):
// "" beside the vocabulary, else the learner's own folder.
std::string learningDirectoryOf(Context& ctx, const Session& s, learning::PlaceUse use);

// The scheduler's parameters of this session: the learner's weights in
// `dir`, the desired retention of the settings.
learning::Model learningModelOf(Context& ctx, const Session& s, const std::string& dir);

class RunMemory {
 public:
  // Opens the side table and the log for a run in `direction` (see
  // above); messages in `color`. `alongside` (if any) is other work of the
  // caller's, done once while the side table is read (it must not use it).
  static RunMemory open(Context& ctx, const std::string& color, learning::Direction direction,
                        const std::string& dir, const learning::Model& model,
                        const std::function<void()>& alongside = {});

  // The states of many pairs, in their order (nullptr: none); safe on
  // several threads at once (nothing changes while a run's words are
  // looked up).
  std::vector<const learning::WordState*> findAll(const learning::PairTexts& pairs) const;
  // Stores the grade of an answer that took `answerMs` and logs it with
  // the code of the mistake named (mistakeCode(), empty: none); a
  // failure to write shows a message once and ends the storing for this run.
  void answered(Context& ctx, const store::Table& vocabulary, uint32_t recno, Judgement j,
                long answerMs, std::string_view mistake = {});
  bool usable() const { return states_.has_value(); }
  void close();

 private:
  std::optional<learning::MemoryStates> states_;
  std::optional<learning::ReviewLog> log_;
  learning::Direction direction_ = learning::kToEnglish;
  std::string color_;
};

}  // namespace vok
