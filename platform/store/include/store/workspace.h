// Workspace: the numbered table slots of the program.
//
// Tables are open in slots 1 to 250, one of which is selected; a slot may
// carry a name (by default the file's name without its extension, in upper
// case). Opening in a given slot selects it, so a caller that borrows a slot
// remembers selected() first and select()s it again afterwards. A table file
// is open in at most one slot (not shared). Closing a slot flushes its table
// and releases its indexes.
//
//   store::Workspace ws(ctx.files, &ctx.clock);
//   if (ws.open("VOKTARIS.DBF")) {
//     store::Table& t = *ws.table();
//     t.openIndexes({{"UNIT.NTX", "UNIT*100000+NUMMER"}});
//     t.setFilter("! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde",
//                 {{"nAnfang", 3}, {"nEnde", 5}});
//     for (t.goTop(); !t.eof(); t.skip()) { ... t.get("VOKTARIS") ... }
//     ws.close();
//   }
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "store/status.h"
#include "store/structure.h"
#include "store/table.h"

namespace vok::store {

struct OpenOptions {
  std::optional<int> slot;          // absent: the selected slot
  std::optional<std::string> name;  // absent: from the file name
  bool readOnly = false;
};

class Workspace {
 public:
  static constexpr int kSlots = 250;

  // `clock`, when given, dates the tables' last change.
  explicit Workspace(Files& files, Clock* clock = nullptr);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  Files& files() { return files_; }

  // Writes a new, empty table file; opens nothing.
  Status create(const std::string& path, const Structure& structure);
  // Whether a file of that name exists, in any case.
  bool exists(const std::string& path);

  // Opens a table in the selected slot or the given one (which becomes
  // selected), closing what was open there. kInUse when the file is open in
  // another slot or the name is carried by another slot.
  Status open(const std::string& path, const OpenOptions& options = {});
  Status close();  // the selected slot
  Status close(int slot);
  void closeAll();

  int selected() const { return selected_; }
  // False (and nothing changes) for a slot outside 1..250 / an unknown name.
  bool select(int slot);
  bool select(std::string_view name);

  // The table in the selected / given slot, nullptr when none.
  Table* table() { return table(selected_); }
  Table* table(int slot);
  // The name the slot carries, "" when nothing is open there.
  std::string name(int slot) const;
  // The first slot with nothing open in it, 0 when all are used.
  int freeSlot() const;

 private:
  struct Slot {
    std::unique_ptr<Table> table;
    std::string name;
  };
  TableOptions tableOptions(bool readOnly) const;

  Files& files_;
  Clock* clock_;
  std::array<Slot, kSlots + 1> slots_;
  int selected_ = 1;
};

}  // namespace vok::store
