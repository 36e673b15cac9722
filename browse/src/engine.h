// The state of one H_TBROWS call and the steps that share it.
//
// One Engine lives for one call: the set-up and clean-up (setup.cpp), the
// key loop and its navigation steps (key_loop.cpp), the key help line
// (key_help.cpp), the field entry of a cell (cell_entry.cpp) and the record
// operations (record_ops.cpp) all work on it. Names of the fields follow
// the engine's own vocabulary (NI the current column, LAPPEND append mode,
// ...), so the steps read as the rules they implement.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/browse_view.h"
#include "browse/tbrows.h"
#include "platform/context.h"
#include "platform/value.h"
#include "store/table.h"
#include "toolkit/prompts.h"
#include "widgets/field_entry.h"

namespace vok::browse_engine {

// Column definition lists, 1-based as the caller counts them.
enum DefList : int {
  kNames = 1,
  kDefaults = 2,
  kHeadings = 3,
  kFootings = 4,
  kColors = 5,
  kPictures = 6,
  kFlags = 7,
  kHints = 8,
};

// Column flag positions in list 7 (six letters T/F a column; 5 and 6 unused).
enum Flag : int {
  kMandatory = 1,        // the field must not stay empty; the mandatory colour
  kNoHintOnce = 2,       // the next showing of the column's hint is left out
  kKeepHintRowOnce = 3,  // the next hint is written without clearing its row
  kSkipped = 4,          // a horizontal move never rests here; not editable
};

// Positions in the option letters (argument 11); each means its rule when T.
enum Option : int {
  kDeleteOption = 1,        // F4 deletes the current record, after a question
  kReactivateOption = 2,    // F4 on a record marked deleted reactivates it
  kInsertOption = 3,        // F5 inserts a new record
  kCopyOption = 4,          // F6 copies the current record
  kWrapOption = 5,          // Right in the last column goes on to the next row, Left
                            // in the first column back to the previous one
  kViewOption = 6,          // view mode: Return ends; no editing at all
  kPickOption = 7,          // pick mode: Return ends; only F4 changes data
  kFullRedrawOption = 8,    // the grid is redrawn whole before every key
  kCommitOption = 9,        // the table is flushed after each record-leaving entry
                            // and each record operation
  kLeaveAppendOption = 10,  // Down and PgDn on a completed new record leave append
                            // mode
};

class Engine {
 public:
  Engine(Context& ctx, store::Table& table, List& definition, const BrowseArgs& args,
         const BrowseFunctions& functions);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Set-up after the checks of the definition; -4 or 0.
  int setUp();
  // The key loop; returns when the engine is to end.
  void run();
  // Puts everything back; the call's result.
  int cleanUp();

  // --- what the steps share -------------------------------------------------
  Context& ctx;
  store::Table& table;
  List& def;
  const BrowseArgs& args;
  const BrowseFunctions& functions;

  // Normalised arguments.
  Rect frame;                     // the framed rectangle; the grid lies inside
  std::optional<int> keyHelpRow;  // the key help line's row, outside the frame
  std::optional<int> hintRow;     // hints, questions and messages, outside it
  // The colour of both rows, the questions, and of the edit, delete and
  // insert hooks while they run.
  std::string lineColor;
  std::string options;  // ten letters T/F, read by Option through opt()
  // The key that calls the external function (F2 when only the function is
  // given); absent without either.
  std::optional<int> externKey;
  bool hasExternFunction = false;  // argument 13 names a function
  // Called from inside a field entry with the entry's field name, NI,
  // LISAPPEND and LINSERT; the caller may reach OGET through the engine.
  const BrowseFunction* externFunction = nullptr;
  // The caller's hooks (arguments 14 to 18); none when not given.
  const BrowseFunction* BBLOCKV = nullptr;  // before edit
  const BrowseFunction* BBLOCKN = nullptr;  // after edit
  const BrowseFunction* BBLOCKL = nullptr;  // delete
  const BrowseFunction* BBLOCKE = nullptr;  // insert and copy
  const BrowseFunction* BBLOCKS = nullptr;  // record

  // The grid over the table; its columns are NANZ, numbered from 1.
  std::unique_ptr<BrowseView> OBROWSE;
  // The view's colour pairs: 1 standard, 2 enhanced, then two a column.
  std::string colorTable;
  int NANZ = 0;             // number of columns (entries of list 1)
  std::vector<int> AFELDI;  // each column's field position in the table
  int NI = 1;               // current column, 1..NANZ
  int NKEY = 0;             // the key being handled
  // NKEY is pending: the next pass handles it without reading a new key.
  bool LGOTKEY = false;
  // Append mode: the blank end-of-table row below the last record can be
  // reached; a value entered there creates the record.
  bool LAPPEND = false;
  // The current row is a new record not yet confirmed by a stored field
  // (the blank row, or a record just appended there).
  bool LISAPPEND = false;
  // Insert mode: the current record was made by F5 or F6 and is being
  // filled in; Up, Down, PgDn and Ctrl+PgUp/PgDn end it, PgUp does not.
  bool LINSERT = false;
  // The first move down into an empty table is still to come; it is
  // allowed even from an empty mandatory column.
  bool LFIRST = false;
  bool LESCAPE = false;  // the engine was ended with Esc (result -5)
  bool LSPEICH = false;  // F3 inside a field entry asked to save and end
  bool LINTERN = false;  // the engine's own field entry is running
  // Direction of the last horizontal move in this pass: ' ' none, 'L'
  // left, 'R' right; a skipped column is left in this direction.
  char CRICHTUNG = ' ';
  int NTASTB = 1;  // the key help page shown next
  // The key help row saved while the edit-mode line is shown over it.
  std::optional<SavedRect> CTASTVOR;
  bool LKOPF = false;          // a heading row is shown
  bool LFUSS = false;          // a footing row is shown
  std::string CCOLORALT;       // the colour current at set-up, restored at the end
  FieldEntry* OGET = nullptr;  // the running field entry, for the external function
  std::string CGETNAME;        // and its field name
  // The engine's keys, with the caller's handlers suspended on them.
  KeySavePair ATASTEN;
  // Per pass of the key loop.
  bool LEDIT = false;  // the current cell is to be edited in this pass
  // Append mode is to be left at the end of this pass: Up, PgUp or a
  // Ctrl page key in append mode, or with option 10 Down or PgDn on a
  // completed new record.
  bool LENDAPPEND = false;
  int NIALT = 1;  // the column current when the pass began
  // A character or Del the key table queued behind a Return in this pass,
  // so that the entry it opens starts with it; 0 when none.
  int typedKey = 0;

  // What set-up saved or took over, for the clean-up to put back.
  struct Saved {
    SavedRect frame;                      // the screen under the frame
    std::optional<SavedRect> keyHelpRow;  // the row under the key help line
    std::optional<SavedRect> hintRow;     // the row under the hints
    CursorShape cursorShape = CursorShape::kNormal;
    int cursorRow = 0;  // the caller's cursor
    int cursorCol = 0;
    bool ownArrowHandlers = false;   // Right and Left carry the engine's handler
    bool ownExternHandlers = false;  // so do the external function's keys
  };
  Saved saved;

  // --- small reads ----------------------------------------------------------
  bool opt(Option n) const { return options[static_cast<std::size_t>(n - 1)] == 'T'; }
  bool editingAllowed() const { return !opt(kViewOption) && !opt(kPickOption); }
  List& list(int n) { return def[static_cast<std::size_t>(n - 1)].list(); }
  bool flag(int column, int pos);
  void setFlag(int column, int pos, bool on);
  bool mandatory(int column) { return flag(column, kMandatory); }
  bool skipped(int column) { return flag(column, kSkipped); }
  Value field(int column) const;
  bool fieldEmpty(int column) const { return emptyValue(field(column)); }
  // An empty or all-blank text, 0, an empty date, false, or nothing.
  static bool emptyValue(const Value& v);
  bool onBlankRow() const { return table.eof(); }
  void callRecordHook(int column);
  void binsToggle();
  void tone(double hertz, double ticks) { ctx.sound.tone(hertz, ticks); }

  // --- navigation steps (key_loop.cpp) --------------------------------------
  void STABILISIE();
  void FELDWECHSE(int n);
  void SPRINGEN();
  void ZWANGSKONT();
  void AUFFRISCHE();
  void HINWEIS(int n);

  // --- key help (key_help.cpp) ----------------------------------------------
  // Mode 1 the next key help page, 2 the edit-mode line over it, 3 the
  // page back again.
  void TASTENBELE(int mode);
  // "F2" to "F9" for the external function's key; empty for other keys.
  Text externKeyName() const;
  void showEditModeLine();
  void showKeyHelpPage();
  // `page`, or the next page after it whose keys the options offer.
  int offeredPage(int page) const;
  Text keyHelpText(int page) const;

  // --- the entry of a cell (cell_entry.cpp) ---------------------------------
  void EINGEBEN();
  // Runs a before-edit (mode 1) or after-edit (mode 2) hook; an empty Value
  // without one.
  Value EXTERNFUNC(const BrowseFunction* hook, int mode);
  // `stored`: the entry wrote a value (committed at once with option 9).
  void EXITKEY(bool stored);
  // Commits when the entry stored a value or left the record; false when
  // the table refused, and NKEY is then 0.
  bool commitOnLeaving(bool stored);
  // The key that ended the entry becomes the key the loop handles next.
  void translateExitKey();
  void XBROWSE(int key, const HandlerCall& call);
  void YBROWSE(const HandlerCall& call);

  // One cycle of a cell's entry: what it edits and what it found.
  struct CellEdit {
    std::string keyText;      // the controlling index's key expression
    Value keyBefore;          // its value for the record before the entry
    int column = 1;           // the column whose field is edited
    Value working;            // the edited copy of the field's value
    bool changed = false;     // the entry changed the value
    bool keyChanged = false;  // the stored value moved the record in the index
  };
  // Reads the cell and runs the before-edit hook into `before`.
  CellEdit beginCellEdit(Value& before);
  // The platform's entry over the cell, again while a mandatory field of a
  // stored record stays empty; the key that ended it.
  int runFieldEntry(CellEdit& edit);
  // Makes the record on the blank row, stores the value and runs the
  // after-edit hook into `before` and `after`; false when the table refused.
  bool storeCellEdit(CellEdit& edit, Value& before, Value& after, bool& stored);
  // Finds a moved record again or redraws its row.
  void redrawAfterEdit(const CellEdit& edit, const Value& before);

  // --- record operations and Esc (record_ops.cpp) ---------------------------
  void SATZMANIPU();
  store::Status INITIALISI();
  bool ENDESCAPE();

  // --- writing (writes.cpp) -------------------------------------------------
  // A blank record at the end with the columns' defaults; it becomes current.
  store::Status appendWithDefaults();
  // Commits with option 9; a failure is shown (writeFailed) and false.
  bool commit();
  // Tells the user that the table refused a change, waits for a key, and
  // puts the grid on what the table now holds.
  void writeFailed(const store::Status& st);

 private:
  enum class Next { kContinue, kNextPass, kEnd };

  // Set-up, in its order (setup.cpp).
  // The rectangle, the key help and hint rows, the line colour, the options.
  void normaliseArguments();
  // Remembers the caller's cursor and screen, draws the empty frame.
  void drawFrame();
  // The grid and one column a name of list 1; -4 for a name the table does
  // not have, else 0.
  int buildColumns();
  // Frame junctions where a heading or footing separator meets the frame.
  void joinSeparatorsToFrame();
  void chooseExternKey();
  // Saves and clears the caller's handlers on every key the engine reads.
  void suspendCallerKeys();
  // Right, Left and F3 inside the entry; the external function's keys.
  void installOwnHandlers();
  // A hook argument's function; none for a name not given or not known.
  const BrowseFunction* resolve(const Value& name) const;
  void resolveHooks();
  // Saves the key help and hint rows and shows the first key help page.
  void saveLineRows();
  // The grid's separators, colour table, column widths, headings and
  // footings; completes lists 3 to 7 of the definition.
  void GESTALTEN();
  // The first two colour pairs from the current colour; `blackWhite` when
  // its standard colour is white on black.
  std::string baseColors(bool& blackWhite) const;
  // Column i's flags, colours, heading, footing and picture completed, and
  // its two pairs added to the colour table.
  void completeColumn(int i, const std::string& base, bool blackWhite);
  // Each column's colour numbers, width, heading and footing in the view.
  void shapeColumns();
  long SKIPPED(long n);
  void enterAppendMode();
  // The steps of a pass of the key loop (key_loop.cpp).
  // Redraws step by step until done or a key waits; that key is pending.
  void redrawUntilKey();
  // Opens append mode when due and waits for a key; false when the key had
  // a program-wide handler that has now run, and the pass starts again.
  bool readKey();
  // Append mode ends; a confirmed record has its key handled again.
  void leaveAppendMode();
  // An empty mandatory column opens its entry; a skipped one is passed.
  void checkColumnRules();
  // The entry of the current cell, with the edit-mode key help line.
  void editCell();
  // The handling of NKEY.
  Next actOnKey();
  // The keys that move through the grid, F10 and Esc; none for the others.
  std::optional<Next> moveOnKey();
  void moveDown();   // Down, PgDn; in append mode perhaps leaving it
  void moveUp();     // Up, PgUp, Ctrl+PgUp, Ctrl+PgDn
  void moveRight();  // Right, Tab; on to the next row with option 5
  void moveLeft();   // Left, Shift+Tab; back to the previous row with option 5
  void jumpInRow();  // Home, End and the Ctrl moves within the row
  // View and pick mode: Return ends; every other key leaves append mode.
  Next endOnReturn();
  // Ins, Return, the external function key and typed characters.
  void editOnKey();
  bool moveAllowed(bool down);
  // Asks a J/N question on the hint row; true for J.
  bool ask(TextView question);
  void deleteOrReactivate();
  void insertOrCopy();
  // The path of the one-record table through which F5 and F6 copy.
  std::string copyFileName();
};

}  // namespace vok::browse_engine
