// A pronunciation dictionary file: a table of the store with the fields
// V_RAW (key and blank, padded), V_PACK (codes) and V_LEN (their count),
// one record a word, in ascending key order, as the speech engine searches
// it.
//
// writeDictionary() sorts the entries, sizes the fields to the longest key
// and code string, writes the table beside the target, reopens and closes
// it through the store to check it, and only then renames it over the
// target: a failed write leaves the old file as it was.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "store/status.h"

namespace vok::mkdict {

struct DictionaryEntry {
  std::string key;    // upper case, no blanks, unpadded
  std::string codes;  // phoneme codes 1..36 (and the pause 3), no closing pause
  friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

// The entries of a dictionary file in record order; kNotFound when there is
// no such file.
store::Result<std::vector<DictionaryEntry>> readDictionary(Files& files, const std::string& path);

// Writes `entries` (any order; keys must be unique) as the dictionary `path`.
store::Status writeDictionary(Files& files, const std::string& path,
                              std::vector<DictionaryEntry> entries);

// Adds or replaces the entry of its key; removes the entry of `key`. Both
// keep the key order. remove() returns false when the key was not there.
void insertEntry(std::vector<DictionaryEntry>& entries, DictionaryEntry entry);
bool removeEntry(std::vector<DictionaryEntry>& entries, const std::string& key);

}  // namespace vok::mkdict
