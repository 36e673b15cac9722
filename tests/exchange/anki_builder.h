// Anki packages for the tests, built from the published collection schemas:
// schema 11 (note types and decks as JSON in col) in collection.anki2 or
// collection.anki21, schema 18 (tables notetypes, fields, templates, decks)
// zstd-compressed in collection.anki21b beside a "meta" of version 3 and a
// dummy collection.anki2 that only asks for a newer Anki, as Anki writes
// them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vok::exchange::testing {

struct NoteType {
  int64_t id = 1000;
  std::string name = "Basic";
  std::vector<std::string> fields = {"Front", "Back"};
  bool cloze = false;
};

struct Note {
  int64_t id = 0;
  int64_t type = 1000;
  std::vector<std::string> fields;
  int64_t deck = 1;
  int cards = 1;  // card k (ord k) gets the id id * 10 + k
};

struct Answer {
  int64_t id = 0;  // the time in ms
  int64_t card = 0;
  int ease = 3;
  int type = 1;
  int time = 4000;
};

struct Collection {
  std::vector<NoteType> types = {NoteType{}};
  std::vector<std::pair<int64_t, std::string>> decks = {{1, "Default"}};
  std::vector<Note> notes;
  std::vector<Answer> answers;
};

enum class Generation { kLegacy1, kLegacy2, kLatest };

// The SQLite file of the collection in schema 11 or 18 (`version` is what
// col.ver says, to build collections of other schemas).
std::string sqliteOf(const Collection& c, int schema, int version = 0);
std::string zstdOf(const std::string& bytes);
// A zip of these members, deflated.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members);
std::string packageOf(const Collection& c, Generation g);

}  // namespace vok::exchange::testing
