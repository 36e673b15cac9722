// Exam sheets among the learning files, and the choice of their words.
#include "learning/exam_sheets.h"

#include <gtest/gtest.h>

#include "learning/question_order.h"
#include "platform/memory_files.h"

namespace vok::learning {
namespace {

constexpr long kToday = 20809;  // 22.12.2026

Sheet sheetOn(long day, std::vector<SheetLine> lines) {
  Sheet s;
  // Second 36000 is 10:00. The number stays unset here, since storeSheet assigns it and returns
  // it.
  s.printed = {day, 36000};
  s.first = 1;
  s.last = 2;
  s.lines = std::move(lines);
  return s;
}

TEST(ExamSheets, AreNumberedKeptUntilDroppedAndForgottenAfterSixtyDays) {
  MemoryFiles files;
  const std::vector<SheetLine> lines = {{"house", "Haus", kToEnglish}, {"tree", "Baum", kToGerman}};
  auto first = storeSheet(files, "", {}, sheetOn(kToday - 70, lines));
  auto second = storeSheet(files, "", {}, sheetOn(kToday - 5, {{"dog", "Hund", kToEnglish}}));
  ASSERT_TRUE(first.isOk());
  ASSERT_TRUE(second.isOk());
  EXPECT_EQ(*first, 1);
  EXPECT_EQ(*second, 2);
  auto found = findSheet(files, "", {}, 2);
  ASSERT_TRUE(found.isOk());
  ASSERT_TRUE(found->has_value());
  Sheet want = sheetOn(kToday - 5, {{"dog", "Hund", kToEnglish}});
  // The stored sheet carries its assigned number, so the expected one needs it for the comparison.
  want.number = 2;
  EXPECT_EQ(**found, want);

  // A sheet printed today drops the one older than sixty days.
  auto third = storeSheet(files, "", {}, sheetOn(kToday, lines));
  ASSERT_TRUE(third.isOk());
  // The old sheet's going does not hand its number 1 to the new sheet.
  EXPECT_EQ(*third, 3);
  EXPECT_FALSE(findSheet(files, "", {}, 1)->has_value());
  found = findSheet(files, "", {}, 3);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->lines, lines);

  ASSERT_TRUE(dropSheet(files, "", {}, 3));
  // Dropping goes by number alone: sheet 3 goes and sheet 2 stays.
  EXPECT_FALSE(findSheet(files, "", {}, 3)->has_value());
  EXPECT_TRUE(findSheet(files, "", {}, 2)->has_value());
  MemoryFiles empty;
  EXPECT_FALSE(findSheet(empty, "", {}, 1)->has_value()) << "no table: no sheet";
}

TEST(ExamChoice, DueWordsFirstThenTheWeakestThenNeverAsked) {
  const Moment now{kToday, 43200};
  auto state = [](double stability, long lastDay, long dueDay) {
    WordState w;
    w.memory = {stability, 5.0};
    w.last = {lastDay, 43200};
    w.due = dueDay;
    return w;
  };
  // A stability of 10 days means a recall of 0.9 after 10 days. A due day equal to today already
  // counts as due.
  const WordState dueSure = state(10.0, kToday - 10, kToday);       // due, recall 0.9
  const WordState dueWeak = state(1.0, kToday - 10, kToday - 9);    // due, recall lower
  const WordState notDueWeak = state(2.0, kToday - 1, kToday + 1);  // recall about 0.95
  const WordState notDueSure = state(50.0, kToday - 1, kToday + 40);
  // A null pointer stands for a word never asked.
  const std::vector<const WordState*> states = {nullptr, &notDueSure, &dueSure,
                                                nullptr, &notDueWeak, &dueWeak};
  // The result holds positions counted from 1: the due words 6 and 3, weakest first, then 5 and 2
  // by recall, then the unasked 1 and 4 in their given order. The limit of 10 exceeds the six
  // words and adds nothing.
  EXPECT_EQ(examChoice(states, now, 10), (std::vector<long>{6, 3, 5, 2, 1, 4}));
  // A smaller limit cuts the same order off at its end.
  EXPECT_EQ(examChoice(states, now, 3), (std::vector<long>{6, 3, 5}));
  EXPECT_TRUE(examChoice(states, now, 0).empty());
}

}  // namespace
}  // namespace vok::learning
