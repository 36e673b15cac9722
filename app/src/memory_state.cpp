/*
 * Ties a training run to the stored learning data. RunMemory::open repairs the learning files,
 * then opens the word states and after them the review log; answered() turns each judgement into
 * one record for both, and findAll() looks the states up. The memory is optional: when a step
 * fails, the user sees a message, both members end up empty and the later calls do nothing, so the
 * training goes on without it.
 */
#include "app/memory_state.h"

#include "framed_box.h"
#include "learning/rescue.h"
#include "learning/weights_file.h"
#include "platform/cp437.h"
#include "store/dated_options.h"
#include "toolkit/prompts.h"
#include "vocabulary/word.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kMessageWait = 4;

void showMessage(Context& ctx, const std::string& color, std::initializer_list<TextView> lines) {
  FramedBox box(ctx, {8, 22, 15, 57}, color);
  box.lines(10, lines);
  waitForKey(ctx, kMessageWait);
}

// The rows are not checked against the box: text starts at row 10 and the bottom edge is row 15,
// so a caller must keep the list short.
void showMessage(Context& ctx, const std::string& color, const std::vector<Text>& lines) {
  FramedBox box(ctx, {8, 22, 15, 57}, color);
  int row = 10;
  for (const Text& line : lines) {
    H_CENTS(ctx, row++, line);
  }
  waitForKey(ctx, kMessageWait);
}

void showUnwritable(Context& ctx, const std::string& color) {
  showMessage(ctx, color,
              {"Der Lernstand (LERNSTAN.DBF)"_cp, "kann nicht gespeichert werden."_cp,
               "Das Training läuft ohne ihn."_cp});
}

}  // namespace

fsrs::Grade gradeOf(Judgement j) {
  return j == Judgement::kRight    ? fsrs::kRight
         : j == Judgement::kPartly ? fsrs::kPartly
                                   : fsrs::kWrong;
}

// The setting is applied to a copy of the place on each call, so a change of NLERNORT counts from
// the next call on and the session's own learningPlace stays as it is.
std::string learningDirectoryOf(Context& ctx, const Session& s, learning::PlaceUse use) {
  learning::LearningPlace place = s.learningPlace;
  place.perUser = s.settings.NLERNORT == kLearningPerUser;
  return learning::learningDirectory(ctx.files, place, use);
}

learning::Model learningModelOf(Context& ctx, const Session& s, const std::string& dir) {
  learning::Model model;
  model.weights = learning::weightsInUse(ctx.files, dir, store::optionsDatedBy(ctx.clock));
  // NBEHALTEN is a whole percentage, so 90 becomes 0.9; dividing by the integer 100 would give 0
  // for every value below 100.
  model.retention = s.settings.NBEHALTEN / 100.0;
  return model;
}

RunMemory RunMemory::open(Context& ctx, const std::string& color, learning::Direction direction,
                          const std::string& dir, const learning::Model& model,
                          const std::function<void()>& alongside) {
  RunMemory m;
  m.color_ = color;
  m.direction_ = direction;
  store::TableOptions options = store::optionsDatedBy(ctx.clock);
  // Damaged learning files are kept as backups and rebuilt, each said so.
  auto rescued = learning::rescueLearningFiles(ctx.files, dir, options);
  if (!rescued) {
    if (alongside) {
      // Normally this work is handed to MemoryStates::open below. This early return never gets
      // there, so it is called here.
      alongside();
    }
    showUnwritable(ctx, color);
    return m;
  }
  for (const learning::Rescue& r : *rescued) {
    showMessage(ctx, color, learning::rescueLines(r));
  }
  auto states = learning::MemoryStates::open(ctx.files, options, dir, direction, alongside);
  if (!states) {
    showUnwritable(ctx, color);
    return m;
  }
  m.states_.emplace(std::move(*states));
  m.states_->setModel(model);
  auto log = learning::ReviewLog::open(ctx.files, dir, options);
  if (!log) {
    // Either both members are filled or neither: with the states alone, findAll would still answer
    // while answered() recorded nothing.
    m.states_.reset();
    showUnwritable(ctx, color);
    return m;
  }
  m.log_.emplace(std::move(*log));
  return m;
}

std::vector<const learning::WordState*> RunMemory::findAll(const learning::PairTexts& pairs) const {
  if (!states_) {
    // One null for each pair keeps the result the same length as the request, so callers can index
    // it the same way with or without a memory.
    return std::vector<const learning::WordState*>(pairs.size(), nullptr);
  }
  return states_->findAll(pairs, direction_);
}

void RunMemory::answered(Context& ctx, const store::Table& table, uint32_t recno, Judgement j,
                         long answerMs, std::string_view mistake) {
  if (!states_ || !log_) {
    return;
  }
  const vocabulary::Word w = vocabulary::wordAt(table, recno);
  const std::string_view english = w.english;
  const std::string_view german = w.german;
  learning::ReviewRecord review;
  review.english = std::string(learning::keyText(english));
  review.german = std::string(learning::keyText(german));
  review.direction = direction_;
  review.when = learning::nowOf(ctx.clock);
  review.grade = gradeOf(j);
  review.answerMs = answerMs;
  review.mistake = std::string(mistake);
  if (!learning::recordAnswer(*states_, *log_, std::move(review))) {
    // With both members empty, later answers return at the top of this method, so the message
    // comes once and not after each word.
    states_.reset();  // dropped uncommitted: the tables stay as last committed
    log_.reset();
    showUnwritable(ctx, color_);
  }
}

// Each member is emptied after closing, so a second call, or one after a failed open, does
// nothing.
void RunMemory::close() {
  if (states_) {
    (void)states_->close();  // every answer was committed already
    states_.reset();
  }
  if (log_) {
    (void)log_->close();
    log_.reset();
  }
}

}  // namespace vok
