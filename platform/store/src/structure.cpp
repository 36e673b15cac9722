/*
 * Builds, checks and describes the field layout of a table. Field lists end up in make(), which
 * normalises names and types, applies the limits of each type and lays the fields out one behind
 * the other. fromValues() checks only the form of its rows and leaves the field rules to make();
 * toValues() gives rows back in the same column order. Field positions count from 1, which leaves
 * 0 free for find() to say that there is no such field.
 */
#include "store/structure.h"

#include <cmath>
#include <set>

#include "platform/cp437.h"

namespace vok::store {
namespace {

using namespace vok::literals;

// Only a to z are changed, whatever the locale; other bytes, umlauts included, stay as they are
// and are then refused by validName().
std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  return out;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') {
    s.remove_suffix(1);
  }
  return s;
}

bool validName(const std::string& n) {
  if (n.empty() || n.size() > 10 || n[0] < 'A' || n[0] > 'Z') {
    return false;
  }
  for (char c : n) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return true;
}

Status bad(TextView what) {
  return Status::error(Code::kBadStructure, "Ungültige Tabellenstruktur: "_cp + what);
}

}  // namespace

Result<Structure> Structure::make(std::vector<FieldDesc> fields) {
  if (fields.empty() || static_cast<int>(fields.size()) > kMaxFields) {
    return bad("1 bis 128 Felder sind möglich."_cp);
  }
  Structure s;
  std::set<std::string> names;
  // Byte 0 of a record is its deleted mark, so fields start at 1: lengths 8 and 3 give the offsets
  // 1 and 9 and a record length of 12.
  int offset = 1;
  for (auto& f : fields) {
    f.name = asciiUpper(trimRight(f.name));
    if (f.type >= 'a' && f.type <= 'z') {
      f.type = static_cast<char>(f.type - 32);
    }
    if (!validName(f.name)) {
      return bad("Feldname \""_cp + TextView::ofBytes(f.name) + "\"."_cp);
    }
    // Compared after trimming and upper-casing, so "Name" and "NAME " count as the same field.
    if (!names.insert(f.name).second) {
      return bad("Feld "_cp + TextView::ofBytes(f.name) + " doppelt."_cp);
    }
    bool ok = false;
    switch (f.type) {
      case kText:
        ok = f.length >= 1 && f.length <= 254 && f.decimals == 0;
        break;
      case kNumber:
        // The decimal point and one digit before it need room too: a length of 5 allows at most 3
        // decimals, as in 1.234.
        ok = f.length >= 1 && f.length <= 19 && f.decimals >= 0 &&
             (f.decimals == 0 || f.decimals <= f.length - 2) && f.decimals <= 15;
        break;
      case kDate:
        ok = f.length == 8 && f.decimals == 0;
        break;
      case kLogical:
        ok = f.length == 1 && f.decimals == 0;
        break;
      default:
        return bad("Feldtyp von "_cp + TextView::ofBytes(f.name) + "."_cp);
    }
    if (!ok) {
      return bad("Länge oder Dezimalen von "_cp + TextView::ofBytes(f.name) + "."_cp);
    }
    s.offsets_.push_back(offset);
    offset += f.length;
  }
  if (offset > kMaxRecordLength) {
    return bad("Datensatz länger als 4000 Zeichen."_cp);
  }
  s.fields_ = std::move(fields);
  s.recordLength_ = offset;
  return s;
}

Result<Structure> Structure::fromValues(const List& rows) {
  std::vector<FieldDesc> fields;
  for (const Value& row : rows) {
    if (!row.isList() || row.list().size() < 4 || !row.list()[0].isText() ||
        !row.list()[1].isText() || row.list()[1].text().empty() || !row.list()[2].isNumber() ||
        !row.list()[3].isNumber()) {
      return bad("Zeile "_cp + Text::number(static_cast<long long>(fields.size()) + 1) + "."_cp);
    }
    const List& r = row.list();
    double width = r[2].number(), dec = r[3].number();
    // Checked before the casts to int below: fractions, NaN and values too large for a field
    // description are all refused here.
    if (width != std::floor(width) || dec != std::floor(dec) || width < 0 || width > 1000 ||
        dec < 0 || dec > 1000) {
      return bad("Zeile "_cp + Text::number(static_cast<long long>(fields.size()) + 1) + "."_cp);
    }
    std::string_view type = trimRight(r[1].text());
    if (type.size() != 1) {
      return bad("Zeile "_cp + Text::number(static_cast<long long>(fields.size()) + 1) + "."_cp);
    }
    fields.push_back({r[0].text(), type[0], static_cast<int>(width), static_cast<int>(dec)});
  }
  return make(std::move(fields));
}

int Structure::find(std::string_view name) const {
  // The stored names were normalised by make(), so the name looked for must go through the same
  // steps to match.
  std::string n = asciiUpper(trimRight(name));
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == n) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

List Structure::toValues() const {
  List rows;
  for (const auto& f : fields_) {
    rows.push_back(
        List{Value(f.name), Value(std::string(1, f.type)), Value(f.length), Value(f.decimals)});
  }
  return rows;
}

}  // namespace vok::store
