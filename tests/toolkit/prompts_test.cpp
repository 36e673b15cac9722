/*
 * Drives the prompt and key helpers on a headless platform: text and answers go to an 80-column
 * screen in memory, and the tests read back cells, cursor and handlers. Keys are queued before the
 * call that reads them. Tests that need a platform build their own, so no screen or handler
 * carries over.
 */
#include "toolkit/prompts.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::literals;

TEST(Centring, OddLengthsLeaveTheSpareBlankOnTheRight) {
  // The column is (80 - width) / 2 rounded down: width 11 leaves 69 blanks, 34 before the text and
  // 35 after it.
  struct Case {
    int width, column;
  } cases[] = {{11, 34}, {78, 1}, {80, 0}, {70, 5}, {1, 39}, {0, 40}};
  for (const auto& c : cases) {
    EXPECT_EQ(centredColumn(c.width), c.column) << c.width;
  }
}

TEST(Centring, WritesOnlyTheTextsCells) {
  HeadlessPlatform p;
  p.screen().write(5, 0, Text::ofBytes(std::string(80, 'x')));
  H_CENTS(p.context(), 5, "Hallo Welt!"_cp, std::nullopt, "W+/B");
  EXPECT_EQ(p.screen().textAt(5, 33, 13), "xHallo Welt!x");
  EXPECT_EQ(p.screen().cell(5, 34).attr, 0x1F);
  EXPECT_EQ(p.screen().cell(5, 33).attr, 0x07);
  EXPECT_EQ(p.screen().cursorCol(), 45);
}

TEST(CentredField, OneLetterAnswerIsCentredAndUpperCase) {
  HeadlessPlatform p;
  p.keys().type('n');
  Value v = H_CENTG(p.context(), 14, Value("J"), "@! A");
  EXPECT_EQ(v, Value("N"));
  EXPECT_EQ(p.screen().textAt(14, 39, 1), "N");
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_CENTG(p.context(), 14, Value("J"), "@! A"), Value("J"));
  // J is also a possible answer, so lastKey() is what tells the caller that Esc ended the field.
  EXPECT_EQ(p.keyboard().lastKey(), key::kEsc);
}

TEST(KeyHandlers, SuspendEmptiesExactlyTheKeysThatHaveHandlersAndRestoreGivesThemBack) {
  HeadlessPlatform p;
  int ran = 0;
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall&) { ++ran; });
  p.keyboard().setHandler(key::kF2, [&](const HandlerCall&) { ran += 10; });
  p.keyboard().setHandler(key::kF5, [&](const HandlerCall&) { ran += 100; });
  KeySavePair pair = keyPair({key::kF1, key::kUp, key::kF2});
  // An entry that is not a key still takes a slot, which keeps slots and keys in step.
  pair.keys.emplace_back("not a key");
  ASSERT_EQ(H_KEY(p.context(), pair), 0);
  EXPECT_FALSE(p.keyboard().hasHandler(key::kF1));
  EXPECT_FALSE(p.keyboard().hasHandler(key::kF2));
  EXPECT_FALSE(p.keyboard().hasHandler(key::kUp));
  EXPECT_TRUE(p.keyboard().hasHandler(key::kF5));
  EXPECT_EQ(pair.slots.size(), 4u);
  EXPECT_FALSE(pair.slots[1]);

  // The same call with the filled pair restores. F1 adds 1 and F2 adds 10, so 11 means each ran
  // once.
  ASSERT_EQ(H_KEY(p.context(), pair), 0);
  EXPECT_TRUE(p.keyboard().dispatch(key::kF1, {}));
  EXPECT_TRUE(p.keyboard().dispatch(key::kF2, {}));
  EXPECT_FALSE(p.keyboard().hasHandler(key::kUp));
  EXPECT_EQ(ran, 11);
}

TEST(KeyHandlers, AnEmptyKeyListIsRefused) {
  HeadlessPlatform p;
  KeySavePair pair;
  EXPECT_EQ(H_KEY(p.context(), pair), -1);
}
