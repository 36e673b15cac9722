/*
 * Writes words as a KVTML 2 document or as Anki's tab-separated text, each returned as one string.
 * kvtmlOf makes a single pass over the words for the entries and collects their positions by unit,
 * from which it then writes the lessons. ankiTextOf needs no such grouping, as each line carries
 * its unit in the third column.
 */
#include "exchange/writers.h"

#include <map>

namespace vok::exchange {

namespace {

// Each character is looked at once, so the '&' of an entity just written is not escaped again. The
// cast to unsigned char keeps UTF-8 bytes from 0x80 up out of the control character test, where a
// signed char would be negative and become a blank.
void appendEscapedXml(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 has no place for the other control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
}

std::string unitName(long unit) { return "Unit " + std::to_string(unit); }

// A field of a tab-separated line: quoted when it holds a tab, a line
// break or a quote, or starts with '#' (a header line to the reader).
std::string ankiField(std::string_view f) {
  // A quote inside is doubled: `say "hi"` becomes `"say ""hi"""`. Semicolons and commas need no
  // quotes, as the separator is a tab.
  bool quote = f.find_first_of("\t\r\n\"") != std::string_view::npos || f.starts_with('#');
  if (!quote) {
    return std::string(f);
  }
  std::string out = "\"";
  for (char c : f) {
    if (c == '"') {
      out += '"';
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string kvtmlOf(const std::vector<ExportWord>& words, std::string_view title) {
  std::string out;
  out.reserve(words.size() * 160 + 1024);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
      "<kvtml version=\"2.0\">\n"
      "  <information>\n"
      "    <generator>voktaris-db</generator>\n"
      "    <title>";
  appendEscapedXml(out, title);
  out +=
      "</title>\n"
      "  </information>\n"
      "  <identifiers>\n"
      "    <identifier id=\"0\">\n"
      "      <name>English</name>\n"
      "      <locale>en</locale>\n"
      "    </identifier>\n"
      "    <identifier id=\"1\">\n"
      "      <name>German</name>\n"
      "      <locale>de</locale>\n"
      "    </identifier>\n"
      "  </identifiers>\n"
      "  <entries>\n";
  // An ordered map, so lessons come out by rising unit number and entries within them in the order
  // of `words`.
  std::map<long, std::vector<std::size_t>> byUnit;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string id = std::to_string(k);
    out += "    <entry id=\"" + id + "\">\n      <translation id=\"0\">\n        <text>";
    appendEscapedXml(out, words[k].english);
    out += "</text>\n      </translation>\n      <translation id=\"1\">\n        <text>";
    appendEscapedXml(out, words[k].german);
    out += "</text>\n      </translation>\n    </entry>\n";
    // The position in `words` is also the entry's id, and the lessons refer to entries by it; both
    // must keep using the same number.
    byUnit[words[k].unit].push_back(k);
  }
  out += "  </entries>\n  <lessons>\n";
  for (const auto& [unit, entries] : byUnit) {
    out += "    <container>\n      <name>" + unitName(unit) +
           "</name>\n      <inpractice>true</inpractice>\n";
    for (std::size_t k : entries) {
      out += "      <entry id=\"" + std::to_string(k) + "\"/>\n";
    }
    out += "    </container>\n";
  }
  out += "  </lessons>\n</kvtml>\n";
  return out;
}

std::string ankiTextOf(const std::vector<ExportWord>& words) {
  // These lines must match the rows below: tab as separator, text that is not HTML, and the deck
  // as the third field.
  std::string out =
      "#separator:tab\n"
      "#html:false\n"
      "#columns:English\tGerman\tDeck\n"
      "#deck column:3\n";
  for (const ExportWord& w : words) {
    out += ankiField(w.english) + "\t" + ankiField(w.german) + "\t" + unitName(w.unit) + "\n";
  }
  return out;
}

}  // namespace vok::exchange
