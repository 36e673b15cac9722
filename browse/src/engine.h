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

// Column flag positions.
enum Flag : int { kMandatory = 1, kNoHintOnce = 2, kKeepHintRowOnce = 3, kSkipped = 4 };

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
  Rect frame;
  std::optional<int> keyHelpRow;
  std::optional<int> hintRow;
  std::string lineColor;
  std::string options;  // ten letters T/F
  std::optional<int> externKey;
  bool hasExternFunction = false;
  const BrowseFunction* externFunction = nullptr;
  const BrowseFunction* BBLOCKV = nullptr;  // before edit
  const BrowseFunction* BBLOCKN = nullptr;  // after edit
  const BrowseFunction* BBLOCKL = nullptr;  // delete
  const BrowseFunction* BBLOCKE = nullptr;  // insert and copy
  const BrowseFunction* BBLOCKS = nullptr;  // record

  std::unique_ptr<BrowseView> OBROWSE;
  std::string colorTable;
  int NANZ = 0;
  std::vector<int> AFELDI;
  int NI = 1;
  int NKEY = 0;
  bool LGOTKEY = false;
  bool LAPPEND = false;
  bool LISAPPEND = false;
  bool LINSERT = false;
  bool LFIRST = false;
  bool LESCAPE = false;
  bool LSPEICH = false;
  bool LINTERN = false;
  char CRICHTUNG = ' ';
  int NTASTB = 1;
  std::optional<SavedRect> CTASTVOR;
  bool LKOPF = false;
  bool LFUSS = false;
  std::string CCOLORALT;
  FieldEntry* OGET = nullptr;
  std::string CGETNAME;
  KeySavePair ATASTEN;
  // Per pass of the key loop.
  bool LEDIT = false;
  bool LENDAPPEND = false;
  int NIALT = 1;
  // A character or Del the key table queued behind a Return in this pass,
  // so that the entry it opens starts with it; 0 when none.
  int typedKey = 0;

  // What set-up saved for the clean-up.
  SavedRect savedFrame;
  std::optional<SavedRect> savedKeyHelpRow;
  std::optional<SavedRect> savedHintRow;
  CursorShape oldShape = CursorShape::kNormal;
  int oldCursorRow = 0;
  int oldCursorCol = 0;
  bool ownArrowHandlers = false;
  bool ownExternHandlers = false;

  // --- small reads ----------------------------------------------------------
  bool opt(int n) const { return options[static_cast<std::size_t>(n - 1)] == 'T'; }
  bool editingAllowed() const { return !opt(6) && !opt(7); }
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
  void TASTENBELE(int mode);

  // --- the entry of a cell (cell_entry.cpp) ---------------------------------
  void EINGEBEN();
  // Runs a before-edit (mode 1) or after-edit (mode 2) hook; an empty Value
  // without one.
  Value EXTERNFUNC(const BrowseFunction* hook, int mode);
  // `stored`: the entry wrote a value (committed at once with option 9).
  void EXITKEY(bool stored);
  void XBROWSE(int key, const HandlerCall& call);
  void YBROWSE(const HandlerCall& call);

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
  void buildColumns(int& result);
  void GESTALTEN();
  long SKIPPED(long n);
  void enterAppendMode();
  Next actOnKey();
  bool moveAllowed(bool down);
  // Asks a J/N question on the hint row; true for J.
  bool ask(TextView question);
  void deleteOrReactivate();
  void insertOrCopy();
  // The path of the one-record table through which F5 and F6 copy.
  std::string copyFileName();
};

}  // namespace vok::browse_engine
