// SUCHEN: looks a word up in the vocabulary, in the alphabetical index of
// its language, and steps on to the alphabetically next words with F2.
#include <string>

#include "app/screens.h"
#include "app/vocabulary.h"
#include "framed_box.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/prompts.h"
#include "vocabulary/names.h"
#include "voice.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kEntryWidth = 33;
constexpr std::size_t kKeyWidth = 10;
constexpr int kShortWait = 4;
constexpr int kWait = 30;

// What the search takes from the program-wide settings, read once at its
// start.
struct SearchSettings {
  bool english;  // an English word is looked up (VOKTARIS.NTX)
  Voice voice;
  std::string message;
  std::string germanWords;  // the pair shown by the German search
  std::string input;
  std::string englishWords;  // the pair shown by the English search
};

SearchSettings searchSettings(const Session& s) {
  return {s.NSUCHE == 1,          Voice(s.speech, s.settings.NVOICE),
          s.color(kColorMessage), s.color(kColorQuestion),
          s.color(kColorInput),   s.color(kColorSolution)};
}

void showEmptyTable(Context& ctx, const SearchSettings& ss) {
  FramedBox box(ctx, {8, 24, 16, 55}, ss.message);
  box.lines(10, {"In der Datenbank"_cp, "VOKTARIS.DBF"_cp, "in diesem Verzeichnis"_cp,
                 "sind keine Vokabeln"_cp, "vorhanden!"_cp});
  waitForKey(ctx, kShortWait);
}

// The index key of what was typed: its first 10 characters in upper case,
// blank-filled.
std::string searchKey(std::string_view entry) {
  std::string key = cp437::upper(entry.substr(0, std::min(entry.size(), kKeyWidth)));
  key.resize(kKeyWidth, ' ');
  return key;
}

// Shows the pair the table stands on.
void showPair(Context& ctx, const SearchSettings& ss, const store::Table& table) {
  Text english = Text::ofBytes(table.get(vocabulary::kEnglishField).textOr(""));
  Text german = Text::ofBytes(table.get(vocabulary::kGermanField).textOr(""));
  if (ss.english) {
    H_CENTS(ctx, 12, "Die gefundene Englische Vokabel ist:"_cp);
    H_CENTS(ctx, 14, english, std::nullopt, ss.englishWords);
    H_CENTS(ctx, 16, "Die deutsche Übersetzung lautet:"_cp);
    H_CENTS(ctx, 18, german, std::nullopt, ss.englishWords);
  } else {
    H_CENTS(ctx, 12, "Die gefundene Deutsche Vokabel ist:"_cp);
    H_CENTS(ctx, 14, german, std::nullopt, ss.germanWords);
    H_CENTS(ctx, 16, "Die englische Übersetzung lautet:"_cp);
    H_CENTS(ctx, 18, english, std::nullopt, ss.germanWords);
  }
  ss.voice.word(english.bytes());
}

// Shows the pairs from the one found on, F2 stepping to the next. Returns
// false when the 30 seconds ran out without a key; otherwise the key that
// ended the showing (Return after the last pair) is back in the buffer.
bool showFound(Context& ctx, const SearchSettings& ss, store::Table& table) {
  while (true) {
    showPair(ctx, ss, table);
    int k = waitForKey(ctx, kWait);
    if (k == key::kNone) {
      return false;
    }
    if (k > 0) {
      ctx.keyboard.putKey(k);
      return true;
    }
    table.skip(1);
    if (table.eof()) {
      ctx.keyboard.putKey(key::kReturn);
      return true;
    }
  }
}

void searchLoop(Context& ctx, const SearchSettings& ss, store::Table& table) {
  while (ctx.keyboard.lastKey() != key::kEsc) {
    ctx.screen.clear({12, 19, 18, 60});
    Value entry = H_CENTG(ctx, 10, Value(std::string(kEntryWidth, ' ')), "@K", ss.input);
    if (ctx.keyboard.lastKey() == key::kEsc) {
      break;
    }
    std::string key = searchKey(entry.textOr(""));
    table.goTop();
    table.seek(Value(key));
    bool wait = true;
    if (!table.eof() && key.find_first_not_of(' ') != std::string::npos) {
      wait = showFound(ctx, ss, table);
    } else {
      H_CENTS(ctx, 12, "Die Variable wurde nicht gefunden!"_cp);
    }
    if (wait) {
      waitForKey(ctx, kWait);
    }
    ctx.keyboard.discard();
  }
}

}  // namespace

void SUCHEN(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "SUCHEN");
  const SearchSettings ss = searchSettings(s);

  std::unique_ptr<store::Table> table = openForSearch(ctx, s, ss.english);
  if (!table) {
    return;
  }
  if (!table->setFilter(vocabulary::kFilterVisible)) {
    return;
  }
  if (vocabulary::countVisible(*table) == 0) {
    table.reset();
    showEmptyTable(ctx, ss);
    return;
  }

  ColorGuard color(ctx.screen, ss.message);
  SavedRect window = ctx.screen.save({4, 17, 20, 62});
  SavedRect keyHelp = ctx.screen.saveRow(24);
  ctx.screen.clear({6, 17, 20, 62});
  ctx.screen.frame({6, 17, 20, 62});
  if (ss.english) {
    H_CENTS(ctx, 4, "Englisch / Deutsch"_cp);
    H_CENTS(ctx, 8, "Geben Sie die Englische Suchvokabel ein:"_cp);
  } else {
    H_CENTS(ctx, 4, "Deutsch / Englisch"_cp);
    H_CENTS(ctx, 8, "Geben Sie die Deutsche Suchvokabel ein:"_cp);
  }
  ctx.screen.clearRow(24);
  H_CENTS(ctx, 24, "Nächste Suchvokabel <Ret>  alphabetisch nächste Vokabel <F2>  Ende <Esc>"_cp);

  searchLoop(ctx, ss, *table);

  ctx.screen.restore(keyHelp);
  ctx.screen.restore(window);
  table.reset();
}

}  // namespace vok
