#include "mkdict/dictionary_file.h"

#include <algorithm>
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
                                  Text::ofBytes(path) + " ist kein Aussprachewörterbuch."_cp);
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

store::Status writeDictionary(Files& files, const std::string& path,
                              std::vector<DictionaryEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), keyLess);
  std::size_t keyWidth = 1;
  std::size_t codesWidth = 1;
  for (const auto& e : entries) {
    keyWidth = std::max(keyWidth, e.key.size() + 1);  // the key's blank
    codesWidth = std::max(codesWidth, e.codes.size());
  }
  auto structure =
      store::Structure::make({{speech::kKeyField, store::kText, static_cast<int>(keyWidth), 0},
                              {speech::kCodesField, store::kText, static_cast<int>(codesWidth), 0},
                              {speech::kLengthField, store::kNumber, 3, 0}});
  if (!structure) {
    return structure.status();
  }
  std::vector<char> records;
  records.reserve(entries.size() * static_cast<std::size_t>(structure->recordLength()));
  for (const auto& e : entries) {
    std::string rec = " " + e.key;
    rec.resize(1 + keyWidth, ' ');
    rec += e.codes;
    rec.resize(1 + keyWidth + codesWidth, ' ');
    char len[8];
    std::snprintf(len, sizeof len, "%3zu", e.codes.size());
    rec += len;
    records.insert(records.end(), rec.begin(), rec.end());
  }
  const std::string temporary = path + ".new";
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
    return st;
  }
  if (!files.rename(temporary, path)) {
    const int err = files.lastErrno();
    files.remove(temporary);
    return store::Status::error(store::Code::kIoError, "Umbenennen auf "_cp + Text::ofBytes(path) +
                                                           " ging nicht (Fehler "_cp +
                                                           Text::number(err) + ")."_cp);
  }
  return store::Status::ok();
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
