// A pronunciation dictionary file: a table of the store with the fields
// V_RAW (key and blank, padded), V_PACK (codes) and V_LEN (their count),
// one record a word, in ascending key order, as the speech engine searches
// it.
//
// writeDictionary() sorts the entries, sizes the fields to the longest key
// and code string, writes the table beside the target, reopens and closes
// it through the store to check it, and only then renames it over the
// target: a failed write leaves the old file as it was. That is for the
// main dictionary, which only the build writes.
//
// editDictionary() is for the user's own dictionary, which two programs may
// change at once: it changes the table in place under the store's
// exclusive lock, in one journalled commit, so every change either lands
// whole or not at all and none is lost. Records that a removal frees stay
// at the end, marked deleted, under a key that no word has; the next
// addition takes them again. When a longer word needs wider fields, a new
// table replaces the old one under its lock; a program that waited for that
// lock notices it by the file's identity (or, where the file layer cannot
// tell one, by the old table left with only freed records) and turns to
// the new one.
#pragma once

#include <functional>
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

// The change made under the lock: gets the entries (in key order) and
// changes them; returns false when nothing is to be written.
using DictionaryEdit = std::function<bool(std::vector<DictionaryEntry>& entries)>;
// Called while another program holds the table; true to try again (after
// waiting a little), false to give up with kInUse.
using LockWait = std::function<bool()>;

// Applies `edit` to the dictionary `path` (found in any case), which is made
// when it does not exist. kNotFound when the edit wrote nothing to a
// missing file.
store::Status editDictionary(Files& files, const std::string& path, const DictionaryEdit& edit,
                             const LockWait& wait);

// Key of the records a removal freed: above every word in key order, and
// never the key of one.
inline constexpr char kFreedKey[] = "\xFF";

// Adds or replaces the entry of its key; removes the entry of `key`. Both
// keep the key order. remove() returns false when the key was not there.
void insertEntry(std::vector<DictionaryEntry>& entries, DictionaryEntry entry);
bool removeEntry(std::vector<DictionaryEntry>& entries, const std::string& key);

}  // namespace vok::mkdict
