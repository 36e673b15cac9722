/*
 * Keeps a fixed set of numbered slots, each holding at most one open table under an upper-case
 * name, and remembers which slot is selected. Opening selects the slot, closes what it held, and
 * refuses a file or name another slot already uses before the table is stored. Calls without a
 * slot number act on the selected one. The slots own their tables, and destruction closes those
 * still open.
 */
#include "store/workspace.h"

#include <cctype>

#include "platform/cp437.h"

namespace vok::store {

using namespace vok::literals;
namespace {

// Only a dot after the first character cuts an extension: "data/kunden.dbf" gives "KUNDEN", while
// ".dbf" stays ".DBF".
std::string defaultName(const std::string& path) {
  auto slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    base.resize(dot);
  }
  for (char& c : base) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return base;
}

// Trailing blanks are dropped, so a name padded to a fixed width still matches; open() and
// select() both compare in this form.
std::string upperName(std::string_view n) {
  std::string s(n);
  while (!s.empty() && s.back() == ' ') {
    s.pop_back();
  }
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

}  // namespace

Workspace::Workspace(Files& files, Clock* clock) : files_(files), clock_(clock) {}

Workspace::~Workspace() { closeAll(); }

TableOptions Workspace::tableOptions(bool readOnly) const {
  TableOptions o;
  o.readOnly = readOnly;
  if (clock_ != nullptr) {
    // The callback captures the clock pointer rather than the workspace, so the clock must outlive
    // every use of these options.
    Clock* c = clock_;
    o.today = [c] {
      std::tm t = c->localTime();
      // std::tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
      return Date{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
    };
  }
  return o;
}

Status Workspace::create(const std::string& path, const Structure& structure) {
  return Table::create(files_, path, structure, tableOptions(false));
}

bool Workspace::exists(const std::string& path) { return files_.exists(resolveName(files_, path)); }

Status Workspace::open(const std::string& path, const OpenOptions& options) {
  int slot = options.slot.value_or(selected_);
  if (slot < 1 || slot > kSlots) {
    return Status::error(Code::kNotOpen,
                         "Den Arbeitsbereich "_cp + Text::number(slot) + " gibt es nicht."_cp);
  }
  // The selection moves before anything can fail: after a failed open this slot is selected and
  // empty, its former table already closed.
  selected_ = slot;
  if (Status st = close(slot); !st) {
    return st;
  }
  std::string resolved = resolveName(files_, path);
  std::string name = upperName(options.name.value_or(defaultName(path)));
  // Since the target slot is empty by now, reopening its own file or name there is no conflict.
  for (int i = 1; i <= kSlots; ++i) {
    if (!slots_[i].table) {
      continue;
    }
    if (slots_[i].table->path() == resolved) {
      return Status::error(Code::kInUse,
                           "Die Datenbank "_cp + Text::fromUtf8(path) + " ist schon offen."_cp);
    }
    if (slots_[i].name == name) {
      return Status::error(Code::kInUse,
                           "Der Name "_cp + Text::fromUtf8(name) + " ist schon vergeben."_cp);
    }
  }
  auto t = Table::open(files_, path, tableOptions(options.readOnly));
  if (!t) {
    return t.status();
  }
  slots_[slot].table = std::move(t.value());
  slots_[slot].name = name;
  return Status::ok();
}

Status Workspace::close() { return close(selected_); }

Status Workspace::close(int slot) {
  if (slot < 1 || slot > kSlots || !slots_[slot].table) {
    return Status::ok();
  }
  // The slot is emptied even when closing the table fails; the status is the only trace left.
  Status st = slots_[slot].table->close();
  slots_[slot].table.reset();
  slots_[slot].name.clear();
  return st;
}

void Workspace::closeAll() {
  for (int i = 1; i <= kSlots; ++i) {
    (void)close(i);  // a destructor has no one to tell
  }
}

bool Workspace::select(int slot) {
  if (slot < 1 || slot > kSlots) {
    return false;
  }
  selected_ = slot;
  return true;
}

bool Workspace::select(std::string_view name) {
  std::string n = upperName(name);
  for (int i = 1; i <= kSlots; ++i) {
    if (slots_[i].table && slots_[i].name == n) {
      selected_ = i;
      return true;
    }
  }
  return false;
}

// The slot keeps ownership, so the pointer dangles once that slot is closed or opened anew.
Table* Workspace::table(int slot) {
  return slot >= 1 && slot <= kSlots ? slots_[slot].table.get() : nullptr;
}

std::string Workspace::name(int slot) const {
  return slot >= 1 && slot <= kSlots && slots_[slot].table ? slots_[slot].name : std::string();
}

int Workspace::freeSlot() const {
  for (int i = 1; i <= kSlots; ++i) {
    if (!slots_[i].table) {
      return i;
    }
  }
  // Slots count from 1, so 0 can mean that none is free.
  return 0;
}

}  // namespace vok::store
