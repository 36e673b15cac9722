// The one menu loop of the program: its exit rule, the last choice
// preselected, the hooks around each showing, and the setting menus.
#include "app/menu_loop.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "helpfile/sections.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::test;

namespace {

class MenuLoop : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    // Three items and the exit item, then one more that names nothing.
    writeFile(bin() / "MENUS.HLP",
              helpFileBytes({{"MTEST",
                              "C Test ;CTitel\nCAnna;CEins\nCBerta;CZwei\nCCaesar;CDrei\n"
                              "CZurück;CEnde\nCMehr;CNichts\n"}}));
    p.context().programPath = (bin() / "voktaris").string();
    s.NHANDLE = H_OPENP(p.context(), "MENUS.HLP", 0);
    ASSERT_GE(s.NHANDLE, 0);
    s.settings.AFARBE.fill("W/N,N/W");
  }

  HeadlessPlatform p;
  Session s;
};

}  // namespace

// The copies of the loop disagreed on the exit test: some left the menu on
// any number from the exit item on, others showed it again above it.
TEST_F(MenuLoop, TheExitItemAndEscLeaveAndANumberAboveItShowsTheMenuAgain) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::vector<int> acted;
    int showings;
  };
  const std::vector<Case> cases = {
      {"items, then the exit item", {'b', 'a', 'z'}, {2, 1}, 3},
      {"the item above the exit item", {'m', 'c', key::kEsc}, {3}, 3},
      {"Esc at once", {key::kEsc}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k : c.keys) {
      p.keys().type(k);
    }
    std::vector<int> acted;
    int showings = 0;
    MenuScreen menu{.section = "MTEST", .exitItem = 4, .beforeShow = [&] { ++showings; }};
    runMenu(p.context(), s, menu, [&](int item) { acted.push_back(item); });
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(showings, c.showings);
    EXPECT_TRUE(p.keys().empty());
  }
}

TEST_F(MenuLoop, TheLastChoiceIsPreselectedWhenTheMenuComesBack) {
  p.keys().type({'c', key::kReturn, key::kEsc});
  std::vector<int> acted;
  runMenu(p.context(), s, {.section = "MTEST", .exitItem = 4},
          [&](int item) { acted.push_back(item); });
  EXPECT_EQ(acted, (std::vector<int>{3, 3}));
}

TEST_F(MenuLoop, ASettingMenuTakesAChoiceAndEscKeepsTheValue) {
  int value = 2;
  p.keys().type(key::kEsc);
  runSettingMenu(p.context(), s, "MTEST", value);
  EXPECT_EQ(value, 2);
  p.keys().type('c');
  runSettingMenu(p.context(), s, "MTEST", value);
  EXPECT_EQ(value, 3);
  p.keys().type(key::kReturn);  // the value in force is preselected
  runSettingMenu(p.context(), s, "MTEST", value);
  EXPECT_EQ(value, 3);
}

TEST_F(MenuLoop, AMenuWhoseSectionCannotBeReadIsLeftAtOnce) {
  p.keys().type('a');
  bool acted = false;
  runMenu(p.context(), s, {.section = "MFEHLT", .exitItem = 4}, [&](int) { acted = true; });
  EXPECT_FALSE(acted);
  EXPECT_EQ(p.keys().remaining(), 1u);
}
