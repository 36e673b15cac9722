// An installation with a vocabulary: the delivered help file open, a
// distinct colour for every role (so a test can tell them apart by their
// attributes), no speech unless a test starts it, and helpers that fill
// VOKTARIS.DBF and read screen rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/vocabulary.h"
#include "app_fixture.h"
#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "speech/engine.h"
#include "speech/store_dictionary.h"
#include "store/workspace.h"
#include "toolkit/prompts.h"

namespace vok::test {

// One record: unit, English word, German word (UTF-8); `deleted` marks it.
struct Word {
  int unit;
  std::string english;
  std::string german;
  bool deleted = false;
};

// A speaker port that keeps, for each spoken phrase, the screen rows that
// were showing when it was played (speaking shows the screen, then plays).
class SnapshotSpeaker : public SpeakerPort {
 public:
  explicit SnapshotSpeaker(Screen& screen) : screen_(screen) {}
  uint8_t read61() override { return port_; }
  void write61(uint8_t v) override { port_ = v; }
  void busyWait(unsigned) override {}
  void flush() override { spoken.push_back(screen_); }

  // One copy of the screen per phrase played.
  std::vector<Screen> spoken;

 private:
  Screen& screen_;
  uint8_t port_ = 0x4C;
};

class VocabularyScreen : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    p.context().programPath = (bin() / "voktaris").string();
    s.NHANDLE = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
    ASSERT_GE(s.NHANDLE, 0);
    s.settings.AFARBE = {"W/B",     "W+/B,N/BG", "W+/R,GR+/R", "GR+/R",
                         "N/W,N/W", "BG+/R",     "N/BG,W+/B",  "GR+/B"};
    s.settings.NVOICE = 3;
    s.settings.NMODUS = 3;
  }

  Context& ctx() { return p.context(); }

  // VOKTARIS.DBF and its indexes holding the words; NUMMER is the record
  // number, as the entry screen gives it.
  void makeVocabulary(const std::vector<Word>& words) {
    auto made = createVocabularyFromHelpFile(ctx(), s);
    ASSERT_TRUE(made);
    store::Table& t = **made;
    for (const Word& w : words) {
      ASSERT_TRUE(t.appendBlank());
      ASSERT_TRUE(t.put("VOKTARIS", Value(cp437::fromUtf8(w.english))));
      ASSERT_TRUE(t.put("DEUTSCH", Value(cp437::fromUtf8(w.german))));
      ASSERT_TRUE(t.put("UNIT", Value(w.unit)));
      ASSERT_TRUE(t.put("NUMMER", Value(static_cast<double>(t.recno()))));
      if (w.deleted) {
        ASSERT_TRUE(t.setDeleted(true));
      }
    }
    ASSERT_TRUE(t.flush());
  }

  // Starts a speech engine on the delivered samples, speaking through
  // `speaker`; the screens then run on speechContext().
  // With `dictionary`, words are spoken as the delivered pronunciation
  // dictionary WOERTER.DBF says.
  void startSpeech(bool dictionary = false) {
    speaker_ = std::make_unique<SnapshotSpeaker>(p.screen());
    speechCtx_ = std::make_unique<Context>(derive(p.context(), {.speaker = speaker_.get()}));
    std::filesystem::copy_file(bin() / "VOKTARIS.BIN", vocab() / speech::kSampleFileName);
    if (dictionary) {
      dictionaryWorkspace_ = std::make_unique<store::Workspace>(speechCtx_->files);
      dictionaries_ = std::make_unique<speech::StoreDictionaryTables>(*dictionaryWorkspace_);
    }
    engine_ = std::make_unique<speech::SpeechEngine>(*speechCtx_, dictionaries_.get());
    ASSERT_EQ(dictionary
                  ? engine_->V_INIT((std::filesystem::path(VOK_BIN_DIR) / "WOERTER.DBF").string())
                  : engine_->V_INIT(),
              speech::kInitOk);
    std::filesystem::remove(vocab() / speech::kSampleFileName);
    s.speech = engine_.get();
  }
  Context& speechContext() { return *speechCtx_; }
  const std::vector<Screen>& spoken() const { return speaker_->spoken; }

  // Row r as shown (UTF-8, 80 characters).
  std::string row(int r) const { return p.row(r); }
  // The text of row r between two columns, trailing blanks removed.
  static std::string text(const Screen& screen, int r, int left, int right) {
    std::string t = cp437::toUtf8(screen.textAt(r, left, right - left + 1));
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  std::string text(int r, int left = 0, int right = kLastCol) {
    return text(p.screen(), r, left, right);
  }

  // An 80-column row of blanks with the pieces (UTF-8) at their columns.
  static std::string rowWith(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string line(kCols, ' ');
    for (const auto& [col, utf8] : pieces) {
      std::string cp = cp437::fromUtf8(utf8);
      line.replace(static_cast<std::size_t>(col), cp.size(), cp);
    }
    return cp437::toUtf8(line.substr(0, kCols));
  }
  static int width(const std::string& utf8) {
    return static_cast<int>(cp437::fromUtf8(utf8).size());
  }
  static std::string centred(const std::string& utf8) {
    return rowWith({{centredColumn(width(utf8)), utf8}});
  }
  // A row of a framed window from `left` to `right` holding a centred text.
  static std::string framed(int left, int right, const std::string& utf8 = "") {
    if (utf8.empty()) {
      return rowWith({{left, "│"}, {right, "│"}});
    }
    return rowWith({{left, "│"}, {right, "│"}, {centredColumn(width(utf8)), utf8}});
  }

  uint8_t standardOf(ColorRole role) const { return parseColorSpec(s.color(role)).standard; }
  uint8_t enhancedOf(ColorRole role) const { return parseColorSpec(s.color(role)).enhanced; }
  // Whether every cell of row r from `left` to `right` has attribute `attr`.
  bool attrsAre(int r, int left, int right, uint8_t attr) {
    for (int c = left; c <= right; ++c) {
      if (p.screen().cell(r, c).attr != attr) {
        return false;
      }
    }
    return true;
  }

  HeadlessPlatform p;
  Session s;

 private:
  std::unique_ptr<SnapshotSpeaker> speaker_;
  std::unique_ptr<Context> speechCtx_;
  std::unique_ptr<store::Workspace> dictionaryWorkspace_;
  std::unique_ptr<speech::StoreDictionaryTables> dictionaries_;
  std::unique_ptr<speech::SpeechEngine> engine_;
};

}  // namespace vok::test
