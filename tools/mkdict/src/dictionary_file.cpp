#include "mkdict/dictionary_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/cp437.h"
#include "speech/dictionary.h"
#include "store/table.h"

namespace vok::mkdict {

using namespace vok::literals;

namespace {

bool keyLess(const DictionaryEntry& a, const DictionaryEntry& b) {
  // Character-code order, as the engine compares (std::string compares its
  // bytes as unsigned char).
  return a.key < b.key;
}

}  // namespace

store::Result<std::vector<DictionaryEntry>> readDictionary(Files& files, const std::string& path) {
  store::TableOptions options;
  options.readOnly = true;
  auto table = store::Table::open(files, path, options);
  if (!table) {
    return table.status();
  }
  store::Table& t = **table;
  std::vector<DictionaryEntry> entries;
  for (uint32_t r = 1; r <= t.recordCount(); ++r) {
    t.goTo(r);
    Value raw = t.get(speech::kKeyField);
    Value pack = t.get(speech::kCodesField);
    Value len = t.get(speech::kLengthField);
    if (!raw.isText() || !pack.isText() || !len.isNumber()) {
      (void)t.close();
      return store::Status::error(store::Code::kForeign,
                                  Text::fromUtf8(path) + " ist kein Aussprachewörterbuch."_cp);
    }
    if (t.deleted()) {
      continue;  // freed by a removal
    }
    DictionaryEntry e;
    e.key = raw.text();
    e.key.erase(e.key.find_last_not_of(' ') + 1);
    double n = std::max(0.0, len.number());
    e.codes = pack.text().substr(0, std::min(pack.text().size(), static_cast<std::size_t>(n)));
    entries.push_back(std::move(e));
  }
  if (store::Status st = t.close(); !st) {
    return st;
  }
  return entries;
}

namespace {

// Field widths that hold every entry, and at least `minimum`.
struct Widths {
  std::size_t key = 1;  // with the key's blank
  std::size_t codes = 1;
};

Widths widthsFor(const std::vector<DictionaryEntry>& entries, Widths minimum = {}) {
  Widths w = minimum;
  for (const auto& e : entries) {
    w.key = std::max(w.key, e.key.size() + 1);
    w.codes = std::max(w.codes, e.codes.size());
  }
  return w;
}

store::Result<store::Structure> structureFor(Widths w) {
  return store::Structure::make({{speech::kKeyField, store::kText, static_cast<int>(w.key), 0},
                                 {speech::kCodesField, store::kText, static_cast<int>(w.codes), 0},
                                 {speech::kLengthField, store::kNumber, 3, 0}});
}

// Writes the entries as a complete table under `temporary` and reads it back
// through the store; the file is gone again when that fails.
store::Status writeChecked(Files& files, const std::string& temporary,
                           const std::vector<DictionaryEntry>& entries, Widths w) {
  auto structure = structureFor(w);
  if (!structure) {
    return structure.status();
  }
  std::vector<char> records;
  records.reserve(entries.size() * static_cast<std::size_t>(structure->recordLength()));
  for (const auto& e : entries) {
    std::string rec = " " + e.key;
    rec.resize(1 + w.key, ' ');
    rec += e.codes;
    rec.resize(1 + w.key + w.codes, ' ');
    char len[8];
    std::snprintf(len, sizeof len, "%3zu", e.codes.size());
    rec += len;
    records.insert(records.end(), rec.begin(), rec.end());
  }
  store::TableOptions options;
  if (store::Status st = store::Table::write(files, temporary, *structure, options, records,
                                             static_cast<uint32_t>(entries.size()));
      !st) {
    files.remove(temporary);
    return st;
  }
  // Read back through the store before it replaces anything.
  options.readOnly = true;
  auto check = store::Table::open(files, temporary, options);
  const bool complete = check && (*check)->recordCount() == entries.size();
  store::Status st = check ? (*check)->close() : check.status();
  if (st && !complete) {
    st = store::Status::error(store::Code::kDamaged,
                              Text::ofBytes(temporary) + " ist unvollständig."_cp);
  }
  if (!st) {
    files.remove(temporary);
  }
  return st;
}

}  // namespace

store::Status writeDictionary(Files& files, const std::string& path,
                              std::vector<DictionaryEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), keyLess);
  const std::string temporary = path + ".new";
  if (store::Status st = writeChecked(files, temporary, entries, widthsFor(entries)); !st) {
    return st;
  }
  if (!files.rename(temporary, path)) {
    const int err = files.lastErrno();
    files.remove(temporary);
    return store::Status::error(store::Code::kIoError, "Die Datei "_cp + Text::fromUtf8(path) +
                                                           " lässt sich nicht ersetzen: "_cp +
                                                           Files::errorText(err));
  }
  return store::Status::ok();
}

namespace {

// Room that a new own dictionary leaves for longer words, so that it rarely
// has to be made anew with wider fields.
constexpr Widths kOwnWidths = {.key = 32, .codes = 48};

// A name of this process's own beside `path`, for a file that is put in
// place afterwards; no user file meets it.
std::string ownTemporary(const std::string& path) {
  return path + "." + std::to_string(::getpid()) + ".neu";
}

store::Status cannotReplace(const std::string& path, int err) {
  return store::Status::error(store::Code::kIoError, "Die Datei "_cp + Text::fromUtf8(path) +
                                                         " lässt sich nicht ersetzen: "_cp +
                                                         Files::errorText(err));
}

// Writes `entries` into the open table `t` from record `from` on; records
// beyond them are freed.
store::Status rewriteFrom(store::Table& t, std::size_t from,
                          const std::vector<DictionaryEntry>& entries) {
  const std::size_t records = std::max<std::size_t>(t.recordCount(), entries.size());
  for (std::size_t i = from; i < records; ++i) {
    const auto recno = static_cast<uint32_t>(i + 1);
    if (recno > t.recordCount()) {
      if (store::Status st = t.appendBlank(); !st) {
        return st;
      }
    } else {
      t.goTo(recno);
    }
    const bool used = i < entries.size();
    const std::string key = (used ? entries[i].key : std::string(kFreedKey)) + " ";
    const std::string codes = used ? entries[i].codes : std::string();
    for (store::Status st :
         {t.put(speech::kKeyField, Value(key)), t.put(speech::kCodesField, Value(codes)),
          t.put(speech::kLengthField, Value(static_cast<double>(codes.size()))),
          t.setDeleted(!used)}) {
      if (!st) {
        return st;
      }
    }
  }
  return store::Status::ok();
}

}  // namespace

store::Status editDictionary(Files& files, const std::string& path, const DictionaryEdit& edit,
                             const LockWait& wait) {
  bool emptyChecked = false;
  for (;;) {
    const std::string target = resolveName(files, path);
    if (!files.exists(target)) {
      std::vector<DictionaryEntry> entries;
      if (!edit(entries)) {
        return store::Status::error(store::Code::kNotFound,
                                    "Die Datei "_cp + Text::fromUtf8(path) + " gibt es nicht."_cp);
      }
      std::stable_sort(entries.begin(), entries.end(), keyLess);
      const std::string temporary = ownTemporary(target);
      if (store::Status st =
              writeChecked(files, temporary, entries, widthsFor(entries, kOwnWidths));
          !st) {
        return st;
      }
      if (files.renameNoReplace(temporary, target)) {
        return store::Status::ok();
      }
      const int err = files.lastErrno();
      files.remove(temporary);
      if (err == EEXIST) {
        continue;  // another program made it meanwhile: change that one
      }
      return cannotReplace(target, err);
    }

    const std::optional<FileId> named = files.idOf(target);
    auto opened = store::Table::open(files, target);
    if (!opened) {
      if (opened.status().code() == store::Code::kInUse && wait && wait()) {
        continue;
      }
      return opened.status();
    }
    store::Table& t = **opened;
    // Replaced between our look and our lock: the name leads elsewhere now.
    if (named && files.idOf(target) != named) {
      (void)t.close();
      continue;
    }
    std::vector<DictionaryEntry> entries;
    uint32_t freed = 0;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
      t.goTo(r);
      Value raw = t.get(speech::kKeyField);
      Value pack = t.get(speech::kCodesField);
      Value len = t.get(speech::kLengthField);
      if (!raw.isText() || !pack.isText() || !len.isNumber()) {
        (void)t.close();
        return store::Status::error(store::Code::kForeign,
                                    Text::fromUtf8(target) + " ist kein Aussprachewörterbuch."_cp);
      }
      if (t.deleted()) {
        ++freed;
        continue;
      }
      DictionaryEntry e;
      e.key = raw.text();
      e.key.erase(e.key.find_last_not_of(' ') + 1);
      double n = std::max(0.0, len.number());
      e.codes = pack.text().substr(0, std::min(pack.text().size(), static_cast<std::size_t>(n)));
      entries.push_back(std::move(e));
    }
    // A table that was replaced while we waited for its lock holds only
    // freed records (see below): the name leads to the new one now.
    // (Every word removed looks the same; the second look then goes on.)
    if (freed > 0 && freed == t.recordCount() && !emptyChecked) {
      (void)t.close();
      emptyChecked = true;
      continue;
    }
    store::Table& table = t;
    const std::vector<DictionaryEntry> before = entries;
    if (!edit(entries)) {
      return table.close();
    }
    std::stable_sort(entries.begin(), entries.end(), keyLess);
    const Widths have = {
        static_cast<std::size_t>(table.structure().field(table.fieldPos(speech::kKeyField)).length),
        static_cast<std::size_t>(
            table.structure().field(table.fieldPos(speech::kCodesField)).length)};
    const Widths need = widthsFor(entries);
    if (need.key <= have.key && need.codes <= have.codes) {
      std::size_t from = 0;
      while (from < before.size() && from < entries.size() && before[from] == entries[from]) {
        ++from;
      }
      if (store::Status st = rewriteFrom(table, from, entries); !st) {
        return st;  // uncommitted: the table drops it as it goes
      }
      return table.close();
    }
    // Wider fields: a new table under our own name, put over the old one
    // while we still hold its lock. The old one is first emptied (all its
    // records freed, committed), so that a program waiting for its lock
    // finds it replaced and turns to the new one.
    const std::string temporary = ownTemporary(target);
    if (store::Status st =
            writeChecked(files, temporary, entries,
                         widthsFor(entries, {std::max(have.key, kOwnWidths.key),
                                             std::max(have.codes, kOwnWidths.codes)}));
        !st) {
      return st;
    }
    if (store::Status st = rewriteFrom(table, 0, {}); !st || !(st = table.flush())) {
      files.remove(temporary);
      return st;
    }
    if (!files.rename(temporary, target)) {
      const int err = files.lastErrno();
      files.remove(temporary);
      (void)rewriteFrom(table, 0, before);
      (void)table.close();
      return cannotReplace(target, err);
    }
    return table.close();
  }
}

void insertEntry(std::vector<DictionaryEntry>& entries, DictionaryEntry entry) {
  auto it = std::lower_bound(entries.begin(), entries.end(), entry, keyLess);
  if (it != entries.end() && it->key == entry.key) {
    *it = std::move(entry);
  } else {
    entries.insert(it, std::move(entry));
  }
}

bool removeEntry(std::vector<DictionaryEntry>& entries, const std::string& key) {
  auto it = std::lower_bound(entries.begin(), entries.end(), DictionaryEntry{key, ""}, keyLess);
  if (it == entries.end() || it->key != key) {
    return false;
  }
  entries.erase(it);
  return true;
}

}  // namespace vok::mkdict
