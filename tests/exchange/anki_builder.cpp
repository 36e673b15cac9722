/*
 * Builds Anki packages from a plain Collection. sqliteOf fills an in-memory database and returns
 * its file image, zstdOf compresses bytes, zipOf packs named members by way of a temporary file,
 * and packageOf puts these together for each generation. Schema 11 holds note types and decks as
 * JSON in the one row of col, while schema 18 has tables for them; notes, cards and answers are
 * written alike for both.
 */
#include "anki_builder.h"

#include <sqlite3.h>
#include <unistd.h>
#include <zip.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vok::exchange::testing {

namespace {

// These tables are created for schema 18 as well, because col, notes, cards and revlog are filled
// in either case.
constexpr const char* kSchema11 = R"(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null,
  factor integer not null, time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
)";

constexpr const char* kSchema18 = R"(
CREATE TABLE notetypes (id integer not null primary key, name text not null,
  mtime_secs integer not null, usn integer not null, config blob not null);
CREATE TABLE fields (ntid integer not null, ord integer not null, name text not null,
  config blob not null, primary key (ntid, ord)) without rowid;
CREATE TABLE templates (ntid integer not null, ord integer not null, name text not null,
  mtime_secs integer not null, usn integer not null, config blob not null,
  primary key (ntid, ord)) without rowid;
CREATE TABLE decks (id integer primary key not null, name text not null,
  mtime_secs integer not null, usn integer not null, common blob not null, kind blob not null);
CREATE TABLE deck_config (id integer primary key not null, name text not null,
  mtime_secs integer not null, usn integer not null, config blob not null);
CREATE TABLE config (KEY text not null primary key, usn integer not null,
  mtime_secs integer not null, val blob not null) without rowid;
CREATE TABLE tags (tag text not null primary key, usn integer not null,
  collapsed boolean not null, config blob null) without rowid;
)";

// The three accepted codes are the ones SQLite uses for success: exec ends with SQLITE_OK, and the
// step of an INSERT with SQLITE_DONE. The message belongs to the latest failed call on db, so
// check has to follow the call directly.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

// Only quotes and backslashes are escaped, so a"b becomes "a\"b". Control characters pass
// unchanged, which JSON does not allow inside a string, so names must not contain them.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Only 18 switches to the newer layout; with another number the JSON layout is written. A version
// of 0 counts as not given, and col.ver then takes the schema number.
std::string sqliteOf(const Collection& c, int schema, int version) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  check(sqlite3_exec(db, kSchema11, nullptr, nullptr, nullptr), db);
  // Both strings start with the opening brace, so a size above 1 means that an entry is already
  // there and a comma must come first.
  std::string models = "{", decks = "{";
  if (schema == 18) {
    check(sqlite3_exec(db, kSchema18, nullptr, nullptr, nullptr), db);
  }
  for (const NoteType& t : c.types) {
    if (schema == 18) {
      std::ostringstream q;
      // The config columns are declared not null, so an empty blob fills them.
      q << "INSERT INTO notetypes VALUES (" << t.id << ", '" << t.name << "', 0, 0, x'')";
      check(sqlite3_exec(db, q.str().c_str(), nullptr, nullptr, nullptr), db);
      for (std::size_t k = 0; k < t.fields.size(); ++k) {
        std::ostringstream f;
        f << "INSERT INTO fields VALUES (" << t.id << ", " << k << ", '" << t.fields[k]
          << "', x'')";
        check(sqlite3_exec(db, f.str().c_str(), nullptr, nullptr, nullptr), db);
      }
    } else {
      models += (models.size() > 1 ? "," : "");
      models += "\"" + std::to_string(t.id) + "\":{\"id\":" + std::to_string(t.id) +
                ",\"name\":" + jsonString(t.name) + ",\"type\":" + (t.cloze ? "1" : "0") +
                ",\"flds\":[";
      // Written in reverse order: the reader must sort by ord.
      for (std::size_t k = t.fields.size(); k-- > 0;) {
        models += "{\"name\":" + jsonString(t.fields[k]) + ",\"ord\":" + std::to_string(k) +
                  ",\"sticky\":false}" + (k > 0 ? "," : "");
      }
      models += "],\"tmpls\":[{\"name\":\"Card 1\",\"ord\":0}]}";
    }
  }
  for (const auto& [id, name] : c.decks) {
    if (schema == 18) {
      std::string n = name;
      // Schema 18 separates the levels of a deck name with the byte 1f, so "A::B" is stored as A,
      // 1f, B. Each pass removes two colons, so the loop ends.
      for (std::size_t at = n.find("::"); at != std::string::npos; at = n.find("::")) {
        n.replace(at, 2, "\x1f");
      }
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO decks VALUES (?, ?, 0, 0, x'', x'')", -1, &s, nullptr);
      sqlite3_bind_int64(s, 1, id);
      sqlite3_bind_text(s, 2, n.c_str(), -1, SQLITE_TRANSIENT);
      check(sqlite3_step(s), db);
      sqlite3_finalize(s);
    } else {
      decks += (decks.size() > 1 ? "," : "");
      decks += "\"" + std::to_string(id) + "\":{\"id\":" + std::to_string(id) +
               ",\"name\":" + jsonString(name) + "}";
    }
  }
  models += "}";
  decks += "}";
  if (schema == 18) {
    // The tables now carry the note types and decks, so the JSON columns are left empty.
    models = decks = "";
  }
  {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO col VALUES (1, 0, 0, 0, ?, 0, 0, 0, '{}', ?, ?, '{}', '{}')",
                       -1, &s, nullptr);
    sqlite3_bind_int(s, 1, version != 0 ? version : schema);
    sqlite3_bind_text(s, 2, models.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, decks.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(s), db);
    sqlite3_finalize(s);
  }
  // One transaction around the rows saves a commit for each INSERT.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* note = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO notes VALUES (?, 'g', ?, 0, 0, '', ?, '', 0, 0, '')", -1,
                     &note, nullptr);
  sqlite3_stmt* card = nullptr;
  // The fixed values describe a review card (type and queue 2) with an interval of one day, an
  // ease of 250 percent and one repetition.
  sqlite3_prepare_v2(db,
                     "INSERT INTO cards VALUES (?, ?, ?, ?, 0, 0, 2, 2, 0, 1, 2500, 1, 0, 0, 0, "
                     "0, 0, '')",
                     -1, &card, nullptr);
  for (const Note& n : c.notes) {
    std::string flds;
    for (std::size_t k = 0; k < n.fields.size(); ++k) {
      // The fields of a note share one column with the byte 1f between them, so cat and Katze
      // become cat, 1f, Katze. A field must not contain that byte itself.
      flds += (k > 0 ? "\x1f" : "") + n.fields[k];
    }
    sqlite3_bind_int64(note, 1, n.id);
    sqlite3_bind_int64(note, 2, n.type);
    // SQLITE_TRANSIENT makes SQLite copy the text. The binding outlives the reset, while flds ends
    // with this pass of the loop.
    sqlite3_bind_text(note, 3, flds.c_str(), static_cast<int>(flds.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(note), db);
    // A statement that has been stepped must be reset before it accepts new bindings.
    sqlite3_reset(note);
    for (int k = 0; k < n.cards; ++k) {
      // Note 1 with two cards gets the ids 10 and 11, note 2 starts at 20. More than ten cards
      // would run into the ids of the next note, and the primary key would make check throw.
      sqlite3_bind_int64(card, 1, n.id * 10 + k);
      sqlite3_bind_int64(card, 2, n.id);
      sqlite3_bind_int64(card, 3, n.deck);
      sqlite3_bind_int(card, 4, k);
      check(sqlite3_step(card), db);
      sqlite3_reset(card);
    }
  }
  // Statements have to be finalized before the end, because sqlite3_close refuses to close a
  // database that still has open ones.
  sqlite3_finalize(note);
  sqlite3_finalize(card);
  sqlite3_stmt* rev = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO revlog VALUES (?, ?, 0, ?, 1, 0, 2500, ?, ?)", -1, &rev,
                     nullptr);
  for (const Answer& a : c.answers) {
    // The id is the primary key, so two answers cannot share a millisecond.
    sqlite3_bind_int64(rev, 1, a.id);
    sqlite3_bind_int64(rev, 2, a.card);
    sqlite3_bind_int(rev, 3, a.ease);
    sqlite3_bind_int(rev, 4, a.time);
    sqlite3_bind_int(rev, 5, a.type);
    check(sqlite3_step(rev), db);
    sqlite3_reset(rev);
  }
  sqlite3_finalize(rev);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_int64 size = 0;
  // With flags 0 SQLite returns a buffer of its own allocation, laid out like a database file on
  // disk. It is copied to out and must then be released with sqlite3_free.
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::string out(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  sqlite3_close(db);
  return out;
}

std::string zstdOf(const std::string& bytes) {
  // The bound is the worst case for this input size, so the compressor cannot run out of room; the
  // string is then cut to the length really used. Empty input still gives a small valid frame.
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  std::size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
  out.resize(n);
  return out;
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members) {
  // mkstemp replaces the X characters in place, so this has to be a writable array.
  char path[] = "/tmp/vok_anki_XXXXXX";
  int fd = mkstemp(path);
  close(fd);
  int err = 0;
  // mkstemp has already created the file to reserve its name, and ZIP_TRUNCATE makes libzip start
  // from an empty archive there.
  zip_t* z = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, bytes] : members) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it only when the archive
    // is closed, so members must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  // The archive is written to path here, so reading it back has to come afterwards.
  zip_close(z);
  std::ifstream in(path, std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return out;
}

std::string packageOf(const Collection& c, Generation g) {
  switch (g) {
    case Generation::kLegacy1:
      // The two legacy generations hold the same schema 11 database and differ only in the name of
      // its member.
      return zipOf({{"collection.anki2", sqliteOf(c, 11)}, {"media", "{}"}});
    case Generation::kLegacy2:
      return zipOf({{"collection.anki21", sqliteOf(c, 11)}, {"media", "{}"}});
    case Generation::kLatest: {
      Collection dummy;
      // The dummy holds a single note with the hint, so a reader that picks collection.anki2 here
      // shows up by finding this text in place of the real notes.
      dummy.notes = {Note{.id = 1,
                          .fields = {"Please update to the latest Anki version, then import "
                                     "the .colpkg/.apkg file again.",
                                     ""}}};
      return zipOf({{"collection.anki2", sqliteOf(dummy, 11)},
                    {"collection.anki21b", zstdOf(sqliteOf(c, 18))},
                    {"meta", std::string("\x08\x03", 2)},
                    {"media", zstdOf("")}});
    }
  }
  return {};
}

}  // namespace vok::exchange::testing
