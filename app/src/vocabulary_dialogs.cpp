/*
 * Tells the user why the vocabulary cannot be had and asks the few questions that opening it
 * raises. Each function draws a framed box in the message colour, centres its lines at fixed
 * screen rows and then waits for a key or reads an entry. The messages return nothing, so the
 * caller decides what follows; the two questions return the answer.
 */
#include "app/vocabulary_dialogs.h"

#include <algorithm>

#include "framed_box.h"
#include "platform/cp437.h"
#include "toolkit/prompts.h"
#include "widgets/field_entry.h"

namespace vok {
using namespace vok::literals;

void showBadTable(Context& ctx, const Session& s, const Text& why) {
  FramedBox box(ctx, {7, 10, 16, 69}, s.color(kColorMessage));
  H_CENTS(ctx, 9, "Die Datei VOKTARIS.DBF in diesem Verzeichnis"_cp);
  H_CENTS(ctx, 10, "ist keine Vokabeldatenbank von VOKTARIS"_cp);
  H_CENTS(ctx, 11, "oder sie ist beschädigt:"_cp);
  int row = 12;
  // The reason has rows 12 and 13 to itself, because the closing line is fixed at 14; a third line
  // would share that row.
  for (TextView line : wrapAtBlanks(why, 56, 2)) {
    H_CENTS(ctx, row++, line);
  }
  H_CENTS(ctx, 14, "Die Datei bleibt unverändert. Weiter mit einer Taste."_cp);
  waitForKey(ctx, 30);
}

// openWith calls this while it still holds the opened table and releases it only after the key.
void showIndexProblem(Context& ctx, const Session& s, const Text& why) {
  FramedBox box(ctx, {7, 10, 16, 69}, s.color(kColorMessage));
  H_CENTS(ctx, 9, "Die Indexdateien zu VOKTARIS.DBF"_cp);
  H_CENTS(ctx, 10, "lassen sich nicht öffnen oder anlegen:"_cp);
  int row = 12;
  for (TextView line : wrapAtBlanks(why, 56, 2)) {
    H_CENTS(ctx, row++, line);
  }
  H_CENTS(ctx, 14, "VOKTARIS.DBF bleibt unverändert. Weiter mit einer Taste."_cp);
  waitForKey(ctx, 30);
}

void showTableUnavailable(Context& ctx, const Session& s, const store::Status& why) {
  FramedBox box(ctx, {6, 10, 17, 69}, s.color(kColorMessage));
  H_CENTS(ctx, 8, "Die Datei VOKTARIS.DBF in diesem Verzeichnis"_cp);
  H_CENTS(ctx, 9, "lässt sich jetzt nicht öffnen:"_cp);
  int row = 11;
  for (TextView line : wrapAtBlanks(why.message(), 56, 2)) {
    H_CENTS(ctx, row++, line);
  }
  // Only a table another program holds is free again later; a read-only
  // medium or missing rights stay as they are.
  H_CENTS(ctx, 14,
          why.code() == store::Code::kInUse ? "Bitte später noch einmal versuchen."_cp
                                            : "Bitte Datenträger und Zugriffsrechte prüfen."_cp);
  H_CENTS(ctx, 15, "Weiter mit einer Taste."_cp);
  waitForKey(ctx, 30);
}

bool askNewTable(Context& ctx, const Session& s) {
  FramedBox box(ctx, {8, 24, 16, 55}, s.color(kColorMessage));
  H_CENTS(ctx, 10, "Soll in diesem Verzeichnis"_cp);
  H_CENTS(ctx, 11, "eine neue Datenbank"_cp);
  H_CENTS(ctx, 12, "angelegt werden?"_cp);
  // Asks again until the answer is J or N. The "!" in the picture turns letters into capitals, so
  // a typed "j" counts as J. N is preset on each pass, and a value without text also counts as N,
  // so a table is created only on an explicit J.
  while (true) {
    Value answer = H_CENTG(ctx, 14, Value("N"), "@! A");
    std::string a = answer.textOr("N");
    if (a == "J") {
      return true;
    }
    if (a == "N") {
      return false;
    }
  }
}

void showMissingTable(Context& ctx, const Session& s) {
  FramedBox box(ctx, {8, 24, 15, 55}, s.color(kColorMessage));
  H_CENTS(ctx, 10, "Die benötigte Datenbank"_cp);
  H_CENTS(ctx, 11, "VOKTARIS.DBF"_cp);
  H_CENTS(ctx, 12, "ist in diesem Verzeichnis"_cp);
  H_CENTS(ctx, 13, "nicht vorhanden!"_cp);
  waitForKey(ctx, 4);
}

int askUnit(Context& ctx, const Session& s) {
  FramedBox box(ctx, {8, 24, 16, 55}, s.color(kColorMessage));
  box.lines(10, {"Bitte geben Sie"_cp, "die Nummer der gewünschten"_cp, "Lerneinheit ein:"_cp});
  // A text field, where "9" takes digits only: a number field would take a
  // minus sign and a point too, and no unit has them.
  Value typed = H_CENTG(ctx, 14, Value(std::string("   1")), "@K 9999");
  // The picture has four places, so the number stays within 9999 and fits an int. Whether such a
  // unit exists is not checked here.
  return static_cast<int>(readEntryNumber(typed.textOr("")));
}

}  // namespace vok
