// Anki packages (.apkg one deck, .colpkg a whole collection): a zip with an
// SQLite collection. Which member holds it:
//   "meta" (protobuf, field 1 = version): 3 → collection.anki21b, the
//   SQLite file in one zstd frame (then collection.anki2 is only a dummy
//   that asks for a newer program, and is never read); 1 or 2 → the old
//   members; anything else is a newer format we refuse.
//   No "meta": collection.anki21, else collection.anki2.
// Schema 11 keeps note types and decks as JSON in col; schema 18 (15 to 18)
// in the tables notetypes, fields and decks. Notes' fields are joined by
// U+001F; each card is a note shown one way (ord 0 front → back).
//
// The package is unpacked in memory only, after its declared sizes were
// checked; the collection is opened from memory, read-only, with the
// defensive settings for a file from outside and a step limit.
#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "columns.h"
#include "exchange/readers.h"
#include "json.h"
#include "plain_text.h"
#include "platform/cp437.h"
#include "zip_library.h"

namespace vok::exchange {

using namespace vok::literals;

namespace {

// libzip, loaded before the first package is opened.
const ZipLibrary& zip() {
  // The result is dereferenced without a check, so callers must come after readAnkiPackage() has
  // got a non-null library from zipLibrary(). The closers below meet this, as no zip handle exists
  // before then.
  std::string unused;
  return *zipLibrary(unused);
}

struct ZipCloser {
  // Discarding drops the archive without writing anything back. It also releases the source the
  // archive was opened from, so that source must not be freed a second time.
  void operator()(zip_t* z) const { zip().discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip().fclose(f); }
};
struct DbCloser {
  // sqlite3_close() refuses to close while statements are still open, so every Stmt must be gone
  // before the database handle. Declaring statements after the handle, in the same or an inner
  // scope, gives that order.
  void operator()(sqlite3* d) const { sqlite3_close(d); }
};
struct StmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

// A member read whole, or why not.
std::optional<std::string> readMember(zip_t* z, zip_int64_t index, uint64_t size, Text& why) {
  // `size` is the length declared in the zip directory and is allocated in one go below, so the
  // caller has to bound it first: 4096 for meta, kMaxCollectionBytes for the collection.
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip().fopenIndex(z, index, 0));
  if (!f) {
    why = "ein Teil des Pakets lässt sich nicht entpacken"_cp;
    return std::nullopt;
  }
  std::string out(size, '\0');
  uint64_t at = 0;
  while (at < size) {
    // One read may deliver less than asked for, hence the loop. Zero means the member ended early
    // and a negative value a read error; both end up as "damaged".
    zip_int64_t got = zip().fread(f.get(), out.data() + at, size - at);
    if (got <= 0) {
      why = "ein Teil des Pakets ist beschädigt (kürzer als angegeben)"_cp;
      return std::nullopt;
    }
    at += static_cast<uint64_t>(got);
  }
  // Reading on to the end lets the zip reader check the CRC; more bytes than
  // declared are a fault too.
  char extra = 0;
  // Only 0 is good here: 1 means there is more data than declared, and a negative value means the
  // final check failed. An empty member skips the loop above but still passes through this read.
  if (zip().fread(f.get(), &extra, 1) != 0) {
    why = "ein Teil des Pakets ist beschädigt (Prüfsumme oder Länge falsch)"_cp;
    return std::nullopt;
  }
  return out;
}

// Returns the value of field 1, or nullopt when the message is malformed or has no such field. The
// bytes 08 03 give key 8, which is wire type 0 and field 1, and then the value 3. If the field
// occurs twice, the last one counts.
std::optional<uint64_t> protobufVersion(std::string_view m) {
  // Field 1 as a varint; other fields skipped where their wire type allows.
  std::size_t i = 0;
  auto varint = [&](uint64_t& v) {
    v = 0;
    // Each byte carries seven bits, lowest first, and a set top bit means more follow: AC 02 gives
    // 0x2C + (2 << 7) = 300. The shift limit stops after ten bytes, so an unterminated number
    // fails just as one cut off by the end of the input does.
    for (int shift = 0; shift < 64 && i < m.size(); shift += 7) {
      auto b = static_cast<unsigned char>(m[i++]);
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) {
        return true;
      }
    }
    return false;
  };
  uint64_t version = 0;
  bool seen = false;
  while (i < m.size()) {
    uint64_t key = 0;
    if (!varint(key)) {
      return std::nullopt;
    }
    uint64_t v = 0;
    // The low three bits of a key are the wire type, the rest is the field number.
    switch (key & 7) {
      case 0:
        if (!varint(v)) {
          return std::nullopt;
        }
        if (key >> 3 == 1) {
          version = v;
          seen = true;
        }
        break;
      case 2:
        // The length is compared with what is left, not added to `i` first, because a huge value
        // could wrap the sum and pass the test.
        if (!varint(v) || v > m.size() - i) {
          return std::nullopt;
        }
        i += v;
        break;
      default:
        return std::nullopt;
    }
  }
  return seen ? std::optional<uint64_t>(version) : std::nullopt;
}

// Unpacks the collection in chunks. The size in the frame header is only a claim, so it is checked
// before unpacking and the real output is measured again after each chunk.
std::optional<std::string> unzstd(std::string_view in, Text& why) {
  unsigned long long declared = ZSTD_getFrameContentSize(in.data(), in.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) {
    why = "die Sammlung ist nicht zstd-komprimiert, wie es diese Paketversion verlangt"_cp;
    return std::nullopt;
  }
  // The "unknown" marker is itself a huge number and would fail the size comparison, so it is
  // excluded first. A frame without a declared size is allowed and is then bounded by the loop
  // alone.
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > kMaxCollectionBytes) {
    why = "die Sammlung wäre entpackt größer als 512 MB (Verdacht auf eine ZIP-Bombe)"_cp;
    return std::nullopt;
  }
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  std::string out;
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN) {
    // Reserved only after the limit check, so a false header cannot ask for more than
    // kMaxCollectionBytes.
    out.reserve(declared);
  }
  std::string chunk(ZSTD_DStreamOutSize(), '\0');
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  std::size_t last = 1;
  while (input.pos < input.size) {
    ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
    last = ZSTD_decompressStream(ctx.get(), &output, &input);
    if (ZSTD_isError(last)) {
      why = "die komprimierte Sammlung ist beschädigt"_cp;
      return std::nullopt;
    }
    out.append(chunk.data(), output.pos);
    // The output can overshoot a limit by one chunk at most before this stops it. `declared`
    // covers the first frame only, so content from a further frame appended to it also ends here.
    if (out.size() > kMaxCollectionBytes ||
        (declared != ZSTD_CONTENTSIZE_UNKNOWN && out.size() > declared)) {
      why = "die Sammlung wäre entpackt größer als angegeben (Verdacht auf eine ZIP-Bombe)"_cp;
      return std::nullopt;
    }
    if (output.pos == 0 && last != 0 && input.pos == input.size) {
      break;
    }
  }
  // The decoder returns 0 only once a frame is fully decoded and flushed. Anything else after the
  // input has run out means the frame was not finished.
  if (last != 0) {
    why = "die komprimierte Sammlung ist abgeschnitten"_cp;
    return std::nullopt;
  }
  return out;
}

// Name, fields and the cloze flag come from the collection; the rest is settled later, once the
// notes have been sampled. A type that has notes then ends up either `chosen` or with a reason in
// `unusable`.
struct NoteType {
  std::string name;
  std::vector<std::string> fields;
  bool cloze = false;
  // Indices into `fields`, and equally into a note's split texts. They may be used only when
  // `chosen` is set.
  ColumnChoice choice;
  bool chosen = false;
  Text unusable;  // why its notes are skipped
};

// A thin view on a connection it does not own; the handle must outlive it and the statements it
// prepares.
class Collection {
 public:
  Collection(sqlite3* db) : db_(db) {}  // NOLINT(google-explicit-constructor)

  Stmt prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
      // A missing table or column shows up as an empty Stmt, not as an error. Callers must test
      // it: for required tables they fail, for others they take it as "no rows".
      return Stmt(nullptr);
    }
    return Stmt(s);
  }
  bool hasTable(const char* name) {
    // Only real tables count; a view of the same name is not accepted.
    Stmt s = prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    if (!s) {
      return false;
    }
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(s.get()) == SQLITE_ROW;
  }

 private:
  sqlite3* db_;
};

std::string columnText(sqlite3_stmt* s, int col) {
  // The text has to be fetched before its byte count, since fetching may convert the value and
  // change its length. Using the count keeps text after an embedded NUL, and SQL NULL becomes an
  // empty string.
  const unsigned char* t = sqlite3_column_text(s, col);
  return t ? std::string(reinterpret_cast<const char*>(t),
                         static_cast<std::size_t>(sqlite3_column_bytes(s, col)))
           : std::string();
}

// Gives one more part than there are separators, keeping empty ones so that positions still match
// the note type's fields: "a", U+001F, U+001F, "b" yields "a", "" and "b". An empty input yields
// one empty field.
std::vector<std::string> splitFields(std::string_view flds) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t sep = flds.find('\x1f', start);
    out.emplace_back(flds.substr(start, sep == std::string_view::npos ? sep : sep - start));
    if (sep == std::string_view::npos) {
      return out;
    }
    start = sep + 1;
  }
}

// Turns a JSON object key into the id that notes and cards refer to: "-12" gives -12. A key with
// any other character, such as "12a", gives 0, as does an empty one.
int64_t idOf(std::string_view s) {
  int64_t v = 0;
  bool neg = s.starts_with('-');
  for (char c : s.substr(neg ? 1 : 0)) {
    if (c < '0' || c > '9') {
      return 0;
    }
    v = v * 10 + (c - '0');
  }
  return neg ? -v : v;
}

}  // namespace

ReadResult readAnkiPackage(std::string_view bytes, const ReadOptions& options) {
  if (bytes.size() > kMaxFileBytes) {
    return ReadResult::failed("das Paket ist größer als 100 MB"_cp);
  }
  std::string missing;
  const ZipLibrary* lib = zipLibrary(missing);
  if (lib == nullptr) {
    return ReadResult::failed("Anki-Pakete lassen sich nicht lesen, libzip fehlt: "_cp +
                              Text::fromUtf8(missing));
  }
  zip_error_t zerr;
  lib->errorInit(&zerr);
  // The zero tells libzip not to free the buffer. It reads straight from `bytes`, which therefore
  // has to stay valid until `z` is gone.
  zip_source_t* src = lib->sourceBufferCreate(bytes.data(), bytes.size(), 0, &zerr);
  if (src == nullptr) {
    lib->errorFini(&zerr);
    return ReadResult::failed("keine ZIP-Datei"_cp);
  }
  std::unique_ptr<zip_t, ZipCloser> z(lib->openFromSource(src, ZIP_RDONLY, &zerr));
  lib->errorFini(&zerr);
  if (!z) {
    // Opening takes over the source only when it succeeds; after a failure it still belongs to
    // this function.
    lib->sourceFree(src);
    return ReadResult::failed("keine ZIP-Datei (also kein Anki-Paket)"_cp);
  }
  struct Member {
    zip_int64_t index = -1;
    uint64_t size = 0;
  };
  std::map<std::string, Member> members;
  uint64_t total = 0;
  const zip_int64_t n = lib->numEntries(z.get(), 0);
  for (zip_int64_t k = 0; k < n; ++k) {
    zip_stat_t st;
    // Both the size and the name must really be present in the entry: the limits below rest on the
    // one and the lookup on the other.
    if (lib->statIndex(z.get(), k, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        (st.valid & ZIP_STAT_NAME) == 0) {
      return ReadResult::failed("das Inhaltsverzeichnis des Pakets ist beschädigt"_cp);
    }
    total += st.size;
    // The sum is tested as the directory is walked, before any member is unpacked, and it includes
    // members that are never read.
    if (total > kMaxPackageUnpacked) {
      return ReadResult::failed(
          "das Paket wäre entpackt größer als 4 GB (Verdacht auf eine ZIP-Bombe)"_cp);
    }
    // If a name occurs more than once, the first entry is kept.
    members.emplace(st.name, Member{k, st.size});
  }
  auto member = [&](const char* name) -> const Member* {
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
  };
  ReadResult result;
  WordList& list = result.list;
  list.format = Format::kAnkiPackage;
  const char* collectionName = nullptr;
  bool compressed = false;
  Text why;
  if (const Member* meta = member("meta")) {
    // Bounds what readMember() allocates for a member that needs only a few bytes.
    if (meta->size > 4096) {
      return ReadResult::failed("die Versionsangabe (meta) des Pakets ist unlesbar"_cp);
    }
    auto m = readMember(z.get(), meta->index, meta->size, why);
    if (!m) {
      return ReadResult::failed(why);
    }
    auto version = protobufVersion(*m);
    if (!version) {
      return ReadResult::failed("die Versionsangabe (meta) des Pakets ist unlesbar"_cp);
    }
    if (*version == 3) {
      collectionName = "collection.anki21b";
      compressed = true;
    } else if (*version == 2) {
      collectionName = "collection.anki21";
    } else if (*version == 1) {
      collectionName = "collection.anki2";
    } else {
      return ReadResult::failed("ein Anki-Paket in einem neueren, unbekannten Format (Version "_cp +
                                Text::number(static_cast<long long>(*version & 0xFFFFFFFF)) +
                                ")"_cp);
    }
    // This check also guarantees that the lookup after the branches finds a member to dereference;
    // the branches without meta have already tested for theirs.
    if (!member(collectionName)) {
      return ReadResult::failed("die Sammlung "_cp + Text::fromUtf8(collectionName) +
                                " fehlt im Paket"_cp);
    }
  } else if (member("collection.anki21")) {
    collectionName = "collection.anki21";
  } else if (member("collection.anki2")) {
    collectionName = "collection.anki2";
  } else {
    return ReadResult::failed("eine ZIP-Datei ohne Anki-Sammlung (collection.anki2)"_cp);
  }
  list.detail = Text::fromUtf8(collectionName);
  const Member& col = *member(collectionName);
  if (col.size > kMaxCollectionBytes) {
    return ReadResult::failed(
        "die Sammlung wäre entpackt größer als 512 MB (Verdacht auf eine ZIP-Bombe)"_cp);
  }
  auto raw = readMember(z.get(), col.index, col.size, why);
  if (!raw) {
    return ReadResult::failed(why);
  }
  std::string sqliteBytes;
  if (compressed) {
    auto plain = unzstd(*raw, why);
    if (!plain) {
      return ReadResult::failed(why);
    }
    sqliteBytes = std::move(*plain);
  } else {
    sqliteBytes = std::move(*raw);
  }
  // Frees the packed copy before SQLite starts to work, so that a large collection is not held in
  // memory twice.
  raw.reset();
  // The signature is 16 bytes including its final NUL, hence the explicit length. The 100 bytes
  // are the size of SQLite's file header and make sure that the two offsets written below exist.
  if (sqliteBytes.size() < 100 ||
      !sqliteBytes.starts_with(std::string_view("SQLite format 3\0", 16))) {
    return ReadResult::failed("die Sammlung im Paket ist keine SQLite-Datenbank"_cp);
  }
  // A collection saved in WAL mode reads as an ordinary one from memory.
  sqliteBytes[18] = 1;
  // Offsets 18 and 19 hold the write and read versions of the file format, where 2 stands for WAL
  // and 1 for the rollback journal. SQLite cannot use a deserialized database that is marked as
  // WAL.
  sqliteBytes[19] = 1;

  sqlite3* rawDb = nullptr;
  if (sqlite3_open_v2(":memory:", &rawDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // A failed open may still hand back a handle that has to be closed; closing null does nothing.
    sqlite3_close(rawDb);
    return ReadResult::failed("die Sammlung lässt sich nicht öffnen"_cp);
  }
  // Declared after `sqliteBytes` so that it is destroyed first: SQLite works directly on that
  // buffer until the connection is closed.
  std::unique_ptr<sqlite3, DbCloser> db(rawDb);
  // These settings are made before the file is attached, so they already hold when its schema is
  // first read. With views disabled, a view posing as one of the expected tables makes the query
  // fail.
  sqlite3_db_config(rawDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(rawDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(rawDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(rawDb, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  // A value or row above 64 MB makes the step fail instead of being loaded.
  sqlite3_limit(rawDb, SQLITE_LIMIT_LENGTH, 64 * 1024 * 1024);
  // A step limit: a crafted file must not keep the reader busy for long.
  long long steps = 0;
  // The handler runs about every 10,000 virtual machine instructions and aborts after 100,000
  // calls, so at roughly a billion instructions. The counter belongs to the connection: all
  // queries below share this one budget.
  sqlite3_progress_handler(
      rawDb, 10000,
      [](void* counter) -> int { return ++*static_cast<long long*>(counter) > 100000 ? 1 : 0; },
      &steps);
  // Both sizes are the same because the database may not grow. Without a flag to free the buffer
  // on close, it stays the property of `sqliteBytes`.
  if (sqlite3_deserialize(rawDb, "main", reinterpret_cast<unsigned char*>(sqliteBytes.data()),
                          static_cast<sqlite3_int64>(sqliteBytes.size()),
                          static_cast<sqlite3_int64>(sqliteBytes.size()),
                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
    return ReadResult::failed("die Sammlung lässt sich nicht öffnen"_cp);
  }
  Collection c(rawDb);
  long ver = 0;
  std::string modelsJson, decksJson;
  {
    Stmt s = c.prepare("SELECT ver, models, decks FROM col");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) {
      return ReadResult::failed("die Sammlung hat keine lesbare Tabelle col"_cp);
    }
    ver = sqlite3_column_int(s.get(), 0);
    modelsJson = columnText(s.get(), 1);
    decksJson = columnText(s.get(), 2);
  }
  // Versions 15 to 18 are read through the same tables and carry the same label in `detail`; 12 to
  // 14 are refused like any other unknown number.
  const bool tables = ver >= 15 && ver <= 18;
  if (ver != 11 && !tables) {
    return ReadResult::failed("eine Anki-Sammlung mit dem unbekannten Schema "_cp +
                              Text::number(ver));
  }
  list.detail += tables ? ", Schema 18"_cp : ", Schema 11"_cp;

  std::unordered_map<int64_t, NoteType> types;
  std::unordered_map<int64_t, std::string> decks;
  if (tables) {
    if (!c.hasTable("notetypes") || !c.hasTable("fields") || !c.hasTable("decks")) {
      return ReadResult::failed("die Sammlung (Schema 18) hat keine Notiztypen"_cp);
    }
    Stmt s = c.prepare("SELECT id, name FROM notetypes");
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
      types[sqlite3_column_int64(s.get(), 0)].name = columnText(s.get(), 1);
    }
    // The order by `ord` matters: appending in that order makes a field's index here equal its
    // position in a note's joined text.
    s = c.prepare("SELECT ntid, name FROM fields ORDER BY ntid, ord");
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
      types[sqlite3_column_int64(s.get(), 0)].fields.push_back(columnText(s.get(), 1));
    }
    s = c.prepare("SELECT id, name FROM decks");
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
      std::string name = columnText(s.get(), 1);
      // The parts of a deck's path are joined by U+001F here, by "::" in
      // the old schema and in Anki's own display.
      std::string path;
      // A deck stored as "Sprachen", U+001F, "Tiere" becomes "Sprachen::Tiere", so units get the
      // same names from either schema.
      for (char ch : name) {
        if (ch == '\x1f') {
          path += "::";
        } else {
          path += ch;
        }
      }
      decks[sqlite3_column_int64(s.get(), 0)] = path;
    }
  } else {
    auto models = json::parse(modelsJson);
    auto deckTree = json::parse(decksJson);
    if (!models || models->kind != json::Value::Kind::kObject || !deckTree ||
        deckTree->kind != json::Value::Kind::kObject) {
      return ReadResult::failed("die Notiztypen oder Stapel der Sammlung sind unlesbar"_cp);
    }
    for (std::size_t k = 0; k < models->keys.size(); ++k) {
      const json::Value& m = models->values[k];
      NoteType& t = types[idOf(models->keys[k])];
      if (const json::Value* name = m.member("name")) {
        t.name = name->stringOr("");
      }
      if (const json::Value* type = m.member("type")) {
        t.cloze = type->kind == json::Value::Kind::kNumber && type->number == 1;
      }
      // Collected with their `ord` and sorted afterwards, since the array order need not be the
      // field order: "Back" with 1 before "Front" with 0 comes out as Front, Back. A field without
      // a number takes its position in the array, and equal numbers keep the file's order.
      std::vector<std::pair<double, std::string>> flds;
      if (const json::Value* f = m.member("flds"); f && f->kind == json::Value::Kind::kArray) {
        for (const json::Value& fld : f->array) {
          const json::Value* ord = fld.member("ord");
          const json::Value* name = fld.member("name");
          flds.emplace_back(ord && ord->kind == json::Value::Kind::kNumber
                                ? ord->number
                                : static_cast<double>(flds.size()),
                            name ? std::string(name->stringOr("")) : std::string());
        }
      }
      std::stable_sort(flds.begin(), flds.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (auto& f : flds) {
        t.fields.push_back(std::move(f.second));
      }
    }
    for (std::size_t k = 0; k < deckTree->keys.size(); ++k) {
      if (const json::Value* name = deckTree->values[k].member("name")) {
        decks[idOf(deckTree->keys[k])] = std::string(name->stringOr(""));
      }
    }
  }

  // Each note's deck (of its first card) and which card is which way.
  struct CardOf {
    int64_t note;
    int ord;
  };
  // Keyed by card id, because the review log names cards and not notes.
  std::unordered_map<int64_t, CardOf> cards;
  std::unordered_map<int64_t, std::pair<int, int64_t>> deckOfNote;  // note → (ord, deck)
  {
    Stmt s = c.prepare("SELECT id, nid, did, ord FROM cards");
    if (!s) {
      return ReadResult::failed("die Sammlung hat keine lesbare Tabelle cards"_cp);
    }
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
      int64_t nid = sqlite3_column_int64(s.get(), 1);
      int ord = sqlite3_column_int(s.get(), 3);
      cards[sqlite3_column_int64(s.get(), 0)] = {nid, ord};
      auto [it, fresh] =
          deckOfNote.emplace(nid, std::make_pair(ord, sqlite3_column_int64(s.get(), 2)));
      // The card with the lowest `ord` decides, whatever order the rows come in: (1, deck 5)
      // followed by (0, deck 9) leaves deck 9.
      if (!fresh && ord < it->second.first) {
        it->second = {ord, sqlite3_column_int64(s.get(), 2)};
      }
    }
  }
  struct Raw {
    int64_t id;
    int64_t mid;
    std::vector<std::string> fields;
  };
  // Held in memory because they are gone through several times: to sample languages, to number the
  // decks and to build the pairs.
  std::vector<Raw> notes;
  {
    Stmt s = c.prepare("SELECT id, mid, flds FROM notes ORDER BY id");
    if (!s) {
      return ReadResult::failed("die Sammlung hat keine lesbare Tabelle notes"_cp);
    }
    int rc = 0;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      notes.push_back({sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1),
                       splitFields(columnText(s.get(), 2))});
    }
    // A query stopped by the step limit or by an oversized value also ends the loop. Without this
    // test the import would silently lose the remaining notes.
    if (rc != SQLITE_DONE) {
      return ReadResult::failed("die Notizen der Sammlung sind unlesbar"_cp);
    }
  }
  // The fields of each note type: by their names, else by the languages of
  // the first notes' texts.
  std::unordered_map<int64_t, std::vector<LanguageScore>> scores;
  std::unordered_map<int64_t, long> sampled;
  for (const Raw& r : notes) {
    long& k = sampled[r.mid];
    // At most 500 notes per type, those with the lowest ids, are scored; the limit is per type so
    // that a large type does not use up the sample of a small one.
    if (k >= 500) {
      continue;
    }
    ++k;
    auto& sc = scores[r.mid];
    // Only ever grows, as notes of one type may carry different numbers of fields.
    sc.resize(std::max(sc.size(), r.fields.size()));
    for (std::size_t f = 0; f < r.fields.size(); ++f) {
      sc[f].add(textOfHtml(r.fields[f]));
    }
  }
  std::set<std::string> englishNames, germanNames, fieldNames;
  std::vector<std::string> fieldOrder;
  for (auto& entry : types) {
    const int64_t mid = entry.first;
    NoteType& t = entry.second;
    if (sampled.find(mid) == sampled.end()) {
      continue;  // no notes of this type
    }
    for (const std::string& f : t.fields) {
      if (fieldNames.insert(f).second) {
        fieldOrder.push_back(f);
      }
    }
    auto& sc = scores[mid];
    // Fields that no sampled note reached still need a score, so that the scores cover each name
    // passed to chooseColumns().
    sc.resize(std::max(sc.size(), t.fields.size()));
    std::vector<bool> usable(t.fields.size(), true);
    if (t.cloze) {
      t.unusable = "eine Lückentext-Notiz"_cp;
      continue;
    }
    t.choice = chooseColumns(t.fields, sc, usable, sampled[mid]);
    // A field named by the user replaces the automatic choice, even when this type lacks it; the
    // index is then negative and the type is given up. With no name given, the automatic choice
    // stays as it is.
    auto given = [&](const std::string& want, int& into) {
      if (!want.empty()) {
        into = columnNamed(t.fields, want);
      }
      return into >= 0;
    };
    if (!given(options.englishField, t.choice.english)) {
      t.unusable = "ihr Notiztyp hat kein Feld "_cp + Text::fromUtf8(options.englishField);
      continue;
    }
    if (!given(options.germanField, t.choice.german)) {
      t.unusable = "ihr Notiztyp hat kein Feld "_cp + Text::fromUtf8(options.germanField);
      continue;
    }
    // Both languages on one field would pair each text with itself.
    if (t.choice.english == t.choice.german) {
      t.unusable = "ihr Notiztyp hat nur ein Feld"_cp;
      continue;
    }
    t.chosen = true;
    englishNames.insert(t.fields[t.choice.english]);
    germanNames.insert(t.fields[t.choice.german]);
  }
  auto joined = [](const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
      out += (out.empty() ? "" : "/") + n;
    }
    return out;
  };
  list.fields = fieldOrder;
  list.englishField = joined(englishNames);
  list.germanField = joined(germanNames);

  // Decks, numbered in the order of their names, those that hold notes.
  std::map<std::string, int> unitOf;
  for (const Raw& r : notes) {
    auto d = deckOfNote.find(r.id);
    if (d != deckOfNote.end()) {
      auto name = decks.find(d->second.second);
      unitOf.emplace(
          name == decks.end() ? "Stapel " + std::to_string(d->second.second) : name->second, 0);
    }
  }
  for (auto& [name, unit] : unitOf) {
    list.unitNames.push_back(name);
    // Taken after the push, so unit k + 1 belongs to unitNames[k] and 0 remains free for "no
    // unit".
    unit = static_cast<int>(list.unitNames.size());
  }
  struct PairOf {
    // An index and not a pointer, since `list.pairs` moves its elements as it grows.
    std::size_t index;
    bool englishFirst;
  };
  std::unordered_map<int64_t, PairOf> pairOfNote;
  for (const Raw& r : notes) {
    std::string where = "Notiz " + std::to_string(r.id);
    auto t = types.find(r.mid);
    if (t == types.end()) {
      list.skipped.push_back({where, "ihr Notiztyp fehlt in der Sammlung"_cp});
      continue;
    }
    const NoteType& type = t->second;
    if (!type.chosen) {
      list.skipped.push_back({where, type.unusable});
      continue;
    }
    const auto e = static_cast<std::size_t>(type.choice.english);
    const auto g = static_cast<std::size_t>(type.choice.german);
    WordPair p;
    // A note may hold fewer fields than its type lists; a missing one is treated as empty and the
    // note is skipped below.
    p.english = e < r.fields.size() ? textOfHtml(r.fields[e]) : std::string();
    p.german = g < r.fields.size() ? textOfHtml(r.fields[g]) : std::string();
    if (p.english.empty() || p.german.empty()) {
      list.skipped.push_back(
          {where, (p.english.empty() ? "das englische Feld "_cp : "das deutsche Feld "_cp) +
                      Text::fromUtf8(type.fields[p.english.empty() ? e : g]) + " ist leer"_cp});
      continue;
    }
    if (auto d = deckOfNote.find(r.id); d != deckOfNote.end()) {
      auto name = decks.find(d->second.second);
      // The name must be formed exactly as in the numbering pass above. A different spelling would
      // insert a new entry here and give the pair unit 0. A note without cards never gets here and
      // keeps 0.
      p.unit =
          unitOf[name == decks.end() ? "Stapel " + std::to_string(d->second.second) : name->second];
    }
    p.where = std::move(where);
    // Recorded before the push, while the size is still the index the new pair will get.
    pairOfNote[r.id] = {list.pairs.size(), e < g};
    list.pairs.push_back(std::move(p));
  }
  // The history: every answer (ease 1 to 4; manual reschedules and rows
  // without an answer are left out), in time order.
  if (c.hasTable("revlog")) {
    // The id of a log row is its time in milliseconds, so this order gives each pair its reviews
    // oldest first, and the id serves as `timeMs` below.
    Stmt s = c.prepare("SELECT id, cid, ease, type, time FROM revlog ORDER BY id");
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
      int ease = sqlite3_column_int(s.get(), 2);
      int type = sqlite3_column_int(s.get(), 3);
      if (ease < 1 || ease > 4 || type > 3) {
        continue;
      }
      // Answers are dropped when their card is no longer in the collection, and below when their
      // note was skipped.
      auto card = cards.find(sqlite3_column_int64(s.get(), 1));
      if (card == cards.end()) {
        continue;
      }
      auto pair = pairOfNote.find(card->second.note);
      if (pair == pairOfNote.end()) {
        continue;
      }
      WordPair& p = list.pairs[pair->second.index];
      Review rv;
      rv.timeMs = sqlite3_column_int64(s.get(), 0);
      rv.grade = ease == 1 ? 1 : ease == 2 ? 2 : 3;
      // Limited to the range from zero to one hour, which also fits where `long` has 32 bits.
      rv.answerMs = static_cast<long>(
          std::clamp<sqlite3_int64>(sqlite3_column_int64(s.get(), 4), 0, 3600000));
      // The first card asks the note's first field, the second the other
      // one; which language that is depends on the fields chosen.
      const bool forward = card->second.ord % 2 == 0;
      // With German as the earlier field, `englishFirst` is false: card 0 is forward, the two
      // differ, and German was shown. Card 1 is not forward, they agree, and English was shown.
      rv.direction = forward == pair->second.englishFirst ? Direction::kEnglishToGerman
                                                          : Direction::kGermanToEnglish;
      p.reviews.push_back(rv);
    }
  }
  // A package whose notes were all skipped still counts as read: `error` stays empty, and the
  // reasons are in `list.skipped`.
  return result;
}

}  // namespace vok::exchange
