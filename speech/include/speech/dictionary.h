// The pronunciation dictionaries as the speech engine sees them.
//
// A dictionary is a table of the table store opened in a numbered slot under
// a name; the engine only reads it. Its records hold V_RAW (the key: an
// upper-case word and its blank, padded to the field width), V_PACK (the
// word's codes) and V_LEN (how many bytes of V_PACK are codes), in ascending
// order of V_RAW by record number; the engine searches it by halving.
// DictionaryTables is the narrow seam through which the engine reaches the
// store; storeDictionaryTables() (store_dictionary.h) connects it to the
// real one, and tests may hand in their own.
#pragma once

#include <optional>
#include <string>

namespace vok::speech {

// Field names of a dictionary table.
inline constexpr const char* kKeyField = "V_RAW";
inline constexpr const char* kCodesField = "V_PACK";
inline constexpr const char* kLengthField = "V_LEN";

// Slots and names under which the engine opens its dictionaries.
inline constexpr int kMainDictionarySlot = 250;
inline constexpr int kCustomDictionarySlot = 249;
inline constexpr const char* kMainDictionaryName = "CLV00";
inline constexpr const char* kCustomDictionaryName = "CLC00";

class DictionaryTables {
 public:
  virtual ~DictionaryTables() = default;

  // The selected slot, and selecting one.
  virtual int selected() = 0;
  virtual void select(int slot) = 0;
  // Opens the table file `path` in `slot` under `alias`, read only, and
  // selects the slot. False when the file could not be opened as a table.
  virtual bool open(int slot, const std::string& path, const std::string& alias) = 0;
  // The name of the table open in the selected slot, "" when none is.
  virtual std::string alias() = 0;

  // On the selected table:
  virtual long recordCount() = 0;
  // Width of a character field, nullopt when the table has no such field.
  virtual std::optional<int> width(const std::string& field) = 0;
  virtual void goTo(long record) = 0;
  // The current record's character field as stored (all its bytes, none
  // trimmed), nullopt when there is no such field or no current record.
  virtual std::optional<std::string> text(const std::string& field) = 0;
  virtual std::optional<double> number(const std::string& field) = 0;
};

}  // namespace vok::speech
