/*
 * Gives the speech engine its dictionaries as tables in the workspace ws_. The selected slot and
 * that table's current record are shared state: select comes first, then goTo, then text or
 * number. Without a table in the selected slot, reads yield nothing and goTo does nothing.
 */
#include "speech/store_dictionary.h"

namespace vok::speech {

int StoreDictionaryTables::selected() { return ws_.selected(); }

void StoreDictionaryTables::select(int slot) { ws_.select(slot); }

bool StoreDictionaryTables::open(int slot, const std::string& path, const std::string& alias) {
  store::OpenOptions options;
  options.slot = slot;
  options.name = alias;
  options.readOnly = true;  // the engine only reads its dictionaries
  return ws_.open(path, options).isOk();
}

std::string StoreDictionaryTables::alias() { return ws_.name(ws_.selected()); }

long StoreDictionaryTables::recordCount() {
  store::Table* t = ws_.table();
  // Without a table the count is 0, so a search over records 1 to count ends at once.
  return t != nullptr ? static_cast<long>(t->recordCount()) : 0;
}

std::optional<int> StoreDictionaryTables::width(const std::string& field) {
  store::Table* t = ws_.table();
  if (t == nullptr) {
    return std::nullopt;
  }
  int pos = t->fieldPos(field);
  if (pos == 0 || t->structure().field(pos).type != store::kText) {
    return std::nullopt;
  }
  return t->structure().field(pos).length;
}

void StoreDictionaryTables::goTo(long record) {
  if (store::Table* t = ws_.table()) {
    // A negative number becomes 0 here; cast directly, -1 would turn into 4294967295.
    t->goTo(record > 0 ? static_cast<uint32_t>(record) : 0);
  }
}

std::optional<std::string> StoreDictionaryTables::text(const std::string& field) {
  store::Table* t = ws_.table();
  if (t == nullptr || t->eof()) {
    return std::nullopt;
  }
  Value v = t->get(field);
  return v.isText() ? std::optional<std::string>(v.text()) : std::nullopt;
}

std::optional<double> StoreDictionaryTables::number(const std::string& field) {
  store::Table* t = ws_.table();
  if (t == nullptr || t->eof()) {
    return std::nullopt;
  }
  Value v = t->get(field);
  // A field of another type yields nothing rather than a converted value.
  return v.isNumber() ? std::optional<double>(v.number()) : std::nullopt;
}

}  // namespace vok::speech
