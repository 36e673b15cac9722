// The fixed names of the vocabulary: the table, its fields, its indexes with
// their keys, and the filters of the screens. The trainer, the learning
// tables and voktaris-db use only these.
#pragma once

namespace vok::vocabulary {

inline constexpr const char* kVocabularyTable = "VOKTARIS.DBF";

// The fields: the English and the German word, the learning unit and the
// record's own number.
inline constexpr const char* kEnglishField = "VOKTARIS";
inline constexpr const char* kGermanField = "DEUTSCH";
inline constexpr const char* kUnitField = "UNIT";
inline constexpr const char* kNumberField = "NUMMER";

inline constexpr const char* kEnglishIndex = "VOKTARIS.NTX";
inline constexpr const char* kGermanIndex = "DEUTSCH.NTX";
inline constexpr const char* kUnitIndex = "UNIT.NTX";
inline constexpr const char* kEnglishKey = "upper(substr(VOKTARIS,1,10))";
inline constexpr const char* kGermanKey = "upper(substr(DEUTSCH,1,10))";
inline constexpr const char* kUnitKey = "UNIT*100000+NUMMER";

inline constexpr const char* kFilterVisible = "! deleted()";
inline constexpr const char* kFilterNewEntries = "! deleted() .AND. recno() > nRecord";
inline constexpr const char* kFilterUnits = "! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde";

// The ranges the program relies on: UNIT*100000+NUMMER orders by unit only
// while NUMMER stays below 100,000.
inline constexpr int kMaxUnit = 9999;
inline constexpr long kMaxNummer = 99999;

}  // namespace vok::vocabulary
