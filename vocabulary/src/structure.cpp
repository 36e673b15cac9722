/*
 * Holds the vocabulary's own structure and tests other structures against what a vocabulary needs.
 * The test goes through the two text fields by position, then UNIT and NUMMER by name, and stops
 * at the first that does not fit. Refusals are built by foreign(), so they share the code kForeign
 * and differ in their text.
 */
#include "vocabulary/structure.h"

#include "platform/cp437.h"
#include "vocabulary/names.h"

namespace vok::vocabulary {
using namespace vok::literals;

const store::Structure& vocabularyStructure() {
  static const store::Structure kStructure =
      store::Structure::make({{kEnglishField, store::kText, 40, 0},
                              {kGermanField, store::kText, 40, 0},
                              {kUnitField, store::kNumber, 4, 0},
                              {kNumberField, store::kNumber, 5, 0}})
          .value();
  return kStructure;
}

namespace {

store::Status foreign(Text why) {
  return store::Status::error(store::Code::kForeign, std::move(why));
}

// A whole-number field of at least `digits` places.
store::Status checkNumberField(const store::Structure& s, TextView name, int digits,
                               TextView range) {
  // Positions count from 1, so 0 means that no field has this name.
  int pos = s.find(name);
  if (pos == 0) {
    return foreign("Das Feld "_cp + name + " fehlt."_cp);
  }
  const store::FieldDesc& f = s.field(pos);
  if (f.type != store::kNumber) {
    return foreign("Das Feld "_cp + name + " ist keine Zahl."_cp);
  }
  // With `digits` 4, a field N 4 or N 6 passes, while N 3 is too narrow and N 6 with 2 decimals is
  // refused for its decimals.
  if (f.decimals != 0 || f.length < digits) {
    return foreign("Das Feld "_cp + name + " fasst nicht die Zahlen "_cp + range + "."_cp);
  }
  return store::Status::ok();
}

}  // namespace

store::Status checkVocabularyStructure(const store::Structure& s) {
  const TextView texts[] = {TextView::ofBytes(kEnglishField), TextView::ofBytes(kGermanField)};
  for (int i = 0; i < 2; ++i) {
    // The count is tested first, so field() is not asked for a position the table lacks: a table
    // with one field fails at i = 1 as "Das 2. Feld". The width of the texts is not checked.
    if (s.count() <= i || s.field(i + 1).name != texts[i].bytes() ||
        s.field(i + 1).type != store::kText) {
      return foreign("Das "_cp + Text::number(i + 1) + ". Feld ist nicht "_cp + texts[i] +
                     " (Text)."_cp);
    }
  }
  if (store::Status st = checkNumberField(s, TextView::ofBytes(kUnitField), 4, "0 bis 9999"_cp);
      !st) {
    return st;
  }
  return checkNumberField(s, TextView::ofBytes(kNumberField), 5, "1 bis 99999"_cp);
}

}  // namespace vok::vocabulary
