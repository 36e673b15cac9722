// H_TBROWS: the general table editor over an open table.
//
// Shows the records of the table as the rows of a framed grid, one column
// per field named in the column definition, and lets the user move through
// them, edit the cells in place, append records after the last one, and
// delete, reactivate, insert and copy records, until F3, Esc, or Return in
// view or pick mode ends it. With option 9 every stored value and every
// record operation is committed before the next key is read; a change the
// table refuses is named on the screen. The caller
// opens the table, sets its controlling index, filter and position, and
// closes it afterwards; the table is left on the record that was current at
// the end. Everything the engine changes on the screen, the colour, the
// cursor and the key handlers is restored on the way out (not after -4,
// which leaves the frame standing).
//
// Arguments follow the calling convention of the library: every argument
// after the definition is a Value, and an absent one or one of the wrong
// type takes its default. Hooks and the external function are named; the
// names are looked up without regard to case in the BrowseFunctions given.
//
// The column definition (a list of at least eight lists, one entry per
// column each): 1 field names, 2 default values, 3 headings, 4 footings,
// 5 colour pairs, 6 entry pictures, 7 flags (six letters T/F: mandatory,
// hint suppressed once, hint row not cleared once, skipped), 8 hint texts.
// Lists 3 to 7 are completed in place.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/value.h"
#include "store/table.h"

namespace vok {

// A caller function the engine calls by name; its arguments are positional.
using BrowseFunction = std::function<Value(const List& args)>;

class BrowseFunctions {
 public:
  void add(std::string_view name, BrowseFunction f);
  // nullptr when there is no function of that name.
  const BrowseFunction* find(std::string_view name) const;

 private:
  std::map<std::string, BrowseFunction> functions_;
};

struct BrowseArgs {
  Value top, left, bottom, right;  // the frame
  Value keyHelpRow;                // ignored inside the frame's rows
  Value hintRow;                   // ignored inside the frame's rows
  Value lineColor;                 // key help, hints and questions
  Value optionalColor;             // colour pair of columns that are not mandatory
  Value mandatoryColor;            // colour pair of mandatory columns
  Value options;                   // ten letters T/F
  Value externKey;                 // key of the external function
  Value externFunction;            // names of caller functions from here on
  Value beforeEdit, afterEdit, deleteHook, insertHook, recordHook;
};

inline constexpr int kBrowseNoTable = -1;
inline constexpr int kBrowseBadDefinition = -2;
inline constexpr int kBrowseShortDefaults = -3;
inline constexpr int kBrowseNoSuchField = -4;
inline constexpr int kBrowseEscape = -5;

// `table` is the table of the current work area (nullptr: none open).
// Returns 0 after F3 or Return in view or pick mode, -5 after Esc, -1 to -4
// when the call cannot start.
int H_TBROWS(Context& ctx, store::Table* table, Value& definition, const BrowseArgs& args = {},
             const BrowseFunctions& functions = {});

}  // namespace vok
