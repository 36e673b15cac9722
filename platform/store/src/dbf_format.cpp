/*
 * Turns the first bytes of a table file into a Header, and a Header back into bytes. parseHeader
 * checks the fixed part, walks the field descriptors up to their terminator, and last holds the
 * record length and the file size against what the fields and the record count require. A refusal
 * names its kind: no table at all, a foreign format, or a damaged table. Parser and encoders share
 * the same offset constants, so a change to the layout affects both directions.
 */
#include "store/dbf_format.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/little_endian.h"

namespace vok::store::dbf {
namespace {

using namespace vok::literals;

uint32_t get32(std::string_view b, std::size_t at) { return le::get32(b.data() + at); }
uint32_t get16(std::string_view b, std::size_t at) { return le::get16(b.data() + at); }
void put32(std::string& b, std::size_t at, uint32_t v) { le::put32(b.data() + at, v); }
void put16(std::string& b, std::size_t at, uint32_t v) {
  le::put16(b.data() + at, static_cast<uint16_t>(v));
}

// Version bytes of other members of the dBASE family (dBASE II/IV/V, FoxBase,
// FoxPro, Visual FoxPro, files with memos).
bool otherDbaseVersion(uint8_t v) {
  switch (v) {
    case 0x02:
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x7B:
    case 0x83:
    case 0x87:
    case 0x8B:
    case 0x8E:
    case 0xCB:
    case 0xE5:
    case 0xF5:
    case 0xFB:
      return true;
    default:
      return false;
  }
}

Status notATable(const std::string& name) {
  return Status::error(Code::kNotATable, "Die Datei "_cp + Text::fromUtf8(name) +
                                             " ist keine dBASE-III-Datenbank."_cp);
}
Status foreign(const std::string& name, TextView why) {
  return Status::error(Code::kForeign, "Die Datenbank "_cp + Text::fromUtf8(name) +
                                           " hat ein fremdes Format ("_cp + why + ")."_cp);
}
Status damaged(const std::string& name, TextView why) {
  return Status::error(Code::kDamaged, "Die Datenbank "_cp + Text::fromUtf8(name) +
                                           " ist beschädigt ("_cp + why + ")."_cp);
}

}  // namespace

Result<Header> parseHeader(std::string_view b, uint64_t fileSize, const std::string& name) {
  if (b.size() < kHeaderSize) {
    return notATable(name);
  }
  auto version = static_cast<uint8_t>(b[kVersion]);
  if (version != kVersionDbase3) {
    return otherDbaseVersion(version) ? foreign(name, "Version "_cp + Text::number(version))
                                      : notATable(name);
  }
  Header h;
  h.recordCount = get32(b, kRecordCount);
  h.headerLength = get16(b, kHeaderLength);
  h.recordLength = get16(b, kRecordLength);
  h.generation = get32(b, kGeneration);
  h.appending = b.substr(kAppendMark, 4) == "APND";
  h.language = static_cast<uint8_t>(b[kLanguage]);
  auto month = static_cast<uint8_t>(b[kUpdateMonth]), day = static_cast<uint8_t>(b[kUpdateDay]);
  // Only the ranges are tested, so 31 February passes. A month or day of zero leaves updated unset
  // and is no reason to refuse the file. The year byte counts from 1900: 124 gives 2024.
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
    h.updated = Date{1900 + static_cast<uint8_t>(b[kUpdateYear]), month, day};
  }
  // The least that can pass is a header with one descriptor and the terminator, and a record with
  // its deletion mark and one byte of data.
  if (h.headerLength < kHeaderSize + kDescriptorSize + 1 || h.recordLength < 2) {
    return notATable(name);
  }
  std::vector<FieldDesc> fields;
  std::size_t at = kHeaderSize;
  while (true) {
    if (at >= h.headerLength || at >= kMaxHeaderBytes) {
      return notATable(name);  // no end of the descriptors inside the header
    }
    // The header claims more bytes than were handed in, which means a cut-off file. This has to be
    // tested before b[at] is read.
    if (at >= b.size()) {
      return damaged(name, "Kopf abgeschnitten"_cp);
    }
    if (b[at] == kTerminator) {
      break;
    }
    // Equality is refused too, because the terminator still needs a byte behind the descriptor.
    if (at + kDescriptorSize >= h.headerLength) {
      return notATable(name);
    }
    if (at + kDescriptorSize > b.size()) {
      return damaged(name, "Kopf abgeschnitten"_cp);
    }
    std::string_view raw = b.substr(at + kFieldName, 11);
    // The name ends at its first zero byte, or after ten bytes: without a zero, find gives npos,
    // which min brings down to 10.
    std::string fname(raw.substr(0, std::min(raw.find('\0'), std::size_t{10})));
    FieldDesc f;
    f.name = fname;
    f.type = b[at + kFieldType];
    f.length = static_cast<uint8_t>(b[at + kFieldLength]);
    f.decimals = static_cast<uint8_t>(b[at + kFieldDecimals]);
    if (f.type == 'C' && f.decimals != 0) {
      // Clipper's long text fields keep the high byte of the width here.
      return foreign(name, "Textfeld "_cp + TextView::ofBytes(fname) + " länger als 255"_cp);
    }
    if (f.type != kText && f.type != kNumber && f.type != kDate && f.type != kLogical) {
      return foreign(name, "Feldtyp "_cp + TextView::ofBytes(std::string_view(&f.type, 1)));
    }
    fields.push_back(std::move(f));
    at += kDescriptorSize;
    if (fields.size() > static_cast<std::size_t>(Structure::kMaxFields)) {
      return foreign(name, "mehr als 128 Felder"_cp);
    }
  }
  auto s = Structure::make(std::move(fields));
  if (!s) {
    return foreign(name, "Felder"_cp);
  }
  h.structure = std::move(s.value());
  // Field offsets come from the structure, while records are spaced by the header's length; if the
  // two differed, fields would be read from the wrong places.
  if (static_cast<uint32_t>(h.structure.recordLength()) != h.recordLength) {
    return damaged(name, "Satzlänge"_cp);
  }
  // Widened to 64 bits before the multiplication: 100 million records of 100 bytes need
  // 10,000,000,000 bytes, more than 32 bits hold. A file longer than needed is accepted.
  uint64_t need =
      static_cast<uint64_t>(h.headerLength) + static_cast<uint64_t>(h.recordCount) * h.recordLength;
  if (fileSize < need) {
    return damaged(name, "abgeschnitten"_cp);
  }
  return h;
}

std::string encodeFixedHeader(const Header& h) {
  std::string b(kHeaderSize, '\0');
  b[kVersion] = static_cast<char>(kVersionDbase3);
  // Without a date the header gets 1 January 1980, since a month or day of zero would not be read
  // back as a date.
  int year = h.updated.empty() ? 80 : h.updated.year - 1900;
  b[kUpdateYear] = static_cast<char>(std::clamp(year, 0, 255));
  b[kUpdateMonth] = static_cast<char>(h.updated.empty() ? 1 : h.updated.month);
  b[kUpdateDay] = static_cast<char>(h.updated.empty() ? 1 : h.updated.day);
  put32(b, kRecordCount, h.recordCount);
  put16(b, kHeaderLength, h.headerLength);
  put16(b, kRecordLength, h.recordLength);
  put32(b, kGeneration, h.generation);
  // Bytes not set here stay zero, so without the mark appending reads back as false.
  if (h.appending) {
    b.replace(kAppendMark, 4, "APND");
  }
  b[kLanguage] = static_cast<char>(h.language);
  return b;
}

std::string encodeHeader(const Header& h) {
  std::string b = encodeFixedHeader(h);
  for (const FieldDesc& f : h.structure.fields()) {
    std::string d(kDescriptorSize, '\0');
    // At most ten bytes are copied, which leaves a zero behind even the longest name.
    std::memcpy(d.data() + kFieldName, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[kFieldType] = f.type;
    d[kFieldLength] = static_cast<char>(f.length);
    d[kFieldDecimals] = static_cast<char>(f.decimals);
    b += d;
  }
  b.push_back(kTerminator);
  return b;
}

}  // namespace vok::store::dbf
