#include "app/config_store.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app_fixture.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::test;

namespace {

// An installation whose program directory cannot be written (a prefix
// shared by several users, or mounted read-only); the user's configuration
// directory can.
class SharedInstallation : public Installation {
 public:
  // Runs the program with the keys; the help file beside it is read-only
  // unless `helpWritable`.
  int runShared(const std::vector<int>& keys, bool helpWritable = false) {
    std::unique_ptr<Files> files =
        helpWritable
            ? makePosixFiles()
            : std::make_unique<UnwritableFiles>(EROFS, std::vector<std::string>{bin().string()});
    HeadlessPlatform p(true, true, std::move(files));
    p.context().programPath = (bin() / "voktaris").string();
    for (int k : keys) {
      p.keys().type(k);
    }
    return VOKTARIS(p.context(), start_);
  }

  void SetUp() override {
    Installation::SetUp();
    start_ = startUp();
  }

  StartUp start_;
};

// Main menu -> Einstellungen -> Abfragereihenfolge, the item below (or
// above) the preselected one chosen, back to the end.
std::vector<int> questionOrder(int move) {
  return {key::kDown,   key::kDown, key::kDown,   key::kDown, key::kDown, key::kReturn,
          key::kReturn, move,       key::kReturn, key::kEsc,  key::kEsc};
}
const std::vector<int> kChooseNext = questionOrder(key::kDown);
const std::vector<int> kLookOnly = {key::kEsc};

}  // namespace

TEST_F(SharedInstallation, FirstChangeWritesAPerUserCopyAndLeavesTheHelpFileAlone) {
  const std::string before = readFile(help());
  EXPECT_EQ(runShared(kLookOnly), 0);
  EXPECT_FALSE(std::filesystem::exists(configHome())) << "nothing changed, nothing made";

  EXPECT_EQ(runShared(kChooseNext), 0);
  EXPECT_EQ(readFile(help()), before);
  ASSERT_TRUE(std::filesystem::exists(userCopy()));
  EXPECT_FALSE(std::filesystem::exists(userCopy().string() + ".part"));
  List own = configOf(userCopy());
  ASSERT_EQ(own.size(), kConfigValues);
  EXPECT_EQ(own[kConfigModus], Value(2));
  // Everything else as installed.
  List installed = configOf(help());
  for (std::size_t i = 0; i < kConfigFiller; ++i) {
    if (i != kConfigModus) {
      EXPECT_EQ(own[i], installed[i]) << "value " << i + 1;
    }
  }
}

TEST_F(SharedInstallation, PerUserCopyIsReadFirstFromThenOn) {
  ASSERT_EQ(runShared(kChooseNext), 0);  // question order 2, in the copy
  const std::string help1 = readFile(help());

  // Started again: item 2 is preselected, so the next one is 3.
  EXPECT_EQ(runShared(kChooseNext), 0);
  EXPECT_EQ(configOf(userCopy())[kConfigModus], Value(3));

  // Also when the installed file can be written, the copy is the user's.
  EXPECT_EQ(runShared(questionOrder(key::kUp), /*helpWritable=*/true), 0);
  EXPECT_EQ(configOf(userCopy())[kConfigModus], Value(2));
  EXPECT_EQ(readFile(help()), help1);
  EXPECT_EQ(configOf(help())[kConfigModus], Value(1));  // as delivered
}

TEST_F(SharedInstallation, DamagedPerUserCopyIsPassedOverAndReplacedOnTheNextChange) {
  ASSERT_EQ(runShared(kChooseNext), 0);
  std::filesystem::resize_file(userCopy(), 60);  // cut inside its section

  EXPECT_EQ(runShared(kLookOnly), 0);
  EXPECT_EQ(std::filesystem::file_size(userCopy()), 60u) << "left alone without a change";

  // The installed question order 1 was in force, not the copy's 2; the
  // change goes to a new copy also where the help file could be written.
  for (bool helpWritable : {false, true}) {
    std::filesystem::resize_file(userCopy(), 60);
    const std::string before = readFile(help());
    EXPECT_EQ(runShared(kChooseNext, helpWritable), 0);
    EXPECT_EQ(configOf(userCopy())[kConfigModus], Value(2)) << helpWritable;
    EXPECT_EQ(readFile(help()), before) << helpWritable;
  }
}

TEST_F(SharedInstallation, WithoutAPlaceForACopyTheChangeIsLostButTheProgramRuns) {
  struct Case {
    const char* name;
    std::function<void(StartUp&)> setUp;
  } cases[] = {
      {"no per-user directory known", [](StartUp& s) { s.userConfig.directory.clear(); }},
      {"directory cannot be made",
       [](StartUp& s) { s.userConfig.makeDirectory = [](const std::string&) { return false; }; }},
  };
  for (const auto& c : cases) {
    SetUp();
    const std::string before = readFile(help());
    c.setUp(start_);
    EXPECT_EQ(runShared(kChooseNext), 0) << c.name;
    EXPECT_EQ(readFile(help()), before) << c.name;
    EXPECT_FALSE(std::filesystem::exists(configHome())) << c.name;
  }
}

// A change that could be kept nowhere once vanished at the end without a
// word; now the first change says so, and only the first.
TEST_F(SharedInstallation, AChangeThatCanBeKeptNowhereIsSaidOnceAtTheChange) {
  struct Case {
    const char* name;
    bool helpWritable;
    std::function<void(StartUp&)> setUp;
    int messages;
  } cases[] = {
      {"no per-user directory known", false, [](StartUp& s) { s.userConfig.directory.clear(); }, 1},
      {"directory cannot be made", false,
       [](StartUp& s) { s.userConfig.makeDirectory = [](const std::string&) { return false; }; },
       1},
      {"a writable help file", true, [](StartUp& s) { s.userConfig.directory.clear(); }, 0},
      {"a per-user copy can be made", false, [](StartUp&) {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setUp(start_);
    std::unique_ptr<Files> files =
        c.helpWritable
            ? makePosixFiles()
            : std::make_unique<UnwritableFiles>(EROFS, std::vector<std::string>{bin().string()});
    HeadlessPlatform p(true, true, std::move(files));
    p.context().programPath = (bin() / "voktaris").string();
    int messages = 0;
    auto look = [&] {
      p.keys().at([&] {
        if (p.dump().find("lassen sich nicht speichern:") != std::string::npos) {
          ++messages;
        }
      });
    };
    // Einstellungen, Abfragereihenfolge: the next order, then once more.
    for (int k : {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn,
                  key::kReturn, key::kDown, key::kReturn}) {
      p.keys().type(k);
    }
    look();
    if (c.messages > 0) {
      p.keys().type(' ');  // ends the message
    }
    p.keys().type({key::kReturn, key::kDown, key::kReturn});
    look();
    p.keys().type({key::kEsc, key::kEsc});
    EXPECT_EQ(VOKTARIS(p.context(), start_), 0);
    EXPECT_EQ(messages, c.messages);
  }
}

// voktaris-db has no Context and reads the settings without one; it must
// find the same ones the trainer finds at its start.
TEST_F(SharedInstallation, SettingsReadWithoutAContextAreTheOnesTheTrainerFinds) {
  HeadlessPlatform p;
  Context& ctx = p.context();
  ctx.programPath = (bin() / "voktaris").string();
  const UserConfig user = start_.userConfig;
  auto trainerFinds = [&]() -> std::optional<Settings> {
    int h = H_OPENP(ctx, "VOKTARIS.HLP", 0);
    std::optional<ConfigStore> store =
        h >= 0 ? ConfigStore::open(ctx, h, false, user) : std::nullopt;
    if (h >= 0) {
      ctx.handles.close(h);
    }
    return store ? std::optional(store->settings()) : std::nullopt;
  };
  auto toolFinds = [&] {
    return readSettings(ctx.files, ctx.programPath, user.directory, Date{2026, 12, 22});
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::optional<int> place;  // NLERNORT found, none: no settings
  };
  const Case cases[] = {
      {"the installed settings", [] {}, kLearningBesideVocabulary},
      {"a per-user copy",
       [&] {
         int h = H_OPENP(ctx, "VOKTARIS.HLP", 0);
         std::optional<ConfigStore> store = ConfigStore::open(ctx, h, false, user);
         ASSERT_TRUE(store);
         Settings s = store->settings();
         s.NLERNORT = kLearningPerUser;
         ASSERT_TRUE(store->save(ctx, s));
         ctx.handles.close(h);
       },
       kLearningPerUser},
      {"a per-user copy cut short", [&] { std::filesystem::resize_file(userCopy(), 60); },
       kLearningBesideVocabulary},
      {"no help file", [&] { std::filesystem::remove(help()); }, std::nullopt},
  };
  for (const Case& c : cases) {
    c.make();
    std::optional<Settings> trainer = trainerFinds();
    std::optional<Settings> tool = toolFinds();
    ASSERT_EQ(tool.has_value(), c.place.has_value()) << c.name;
    ASSERT_EQ(trainer.has_value(), c.place.has_value()) << c.name;
    if (c.place) {
      EXPECT_EQ(tool->NLERNORT, *c.place) << c.name;
      EXPECT_EQ(trainer->NLERNORT, *c.place) << c.name;
      EXPECT_EQ(tool->toConfig(), trainer->toConfig()) << c.name;
    }
  }
}

TEST(UserConfigDirectory, FollowsXdgConfigHomeElseHome) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* dir;
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/anna"}}, "/x/cfg/voktaris"},
      {{{"XDG_CONFIG_HOME", "relative/cfg"}, {"HOME", "/home/anna"}},
       "/home/anna/.config/voktaris"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/anna/"}}, "/home/anna/.config/voktaris"},
      {{{"HOME", "/"}}, "/.config/voktaris"},
      {{{"HOME", ""}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(userConfigDirectory(env), c.dir);
  }
}
