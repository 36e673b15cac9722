// Writers: the vocabulary in formats other programs open.
//
// kvtmlOf() writes KVTML 2 as KWordQuiz and Parley read it: two identifiers
// (English "en", German "de"), one entry per pair, a lesson "Unit N" per
// unit. ankiTextOf() writes Anki's text import: header lines (tab, no HTML,
// the columns, the deck column) and a deck "Unit N" per unit. Both take
// UTF-8 and give UTF-8; reading either back gives the same pairs and units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vok::exchange {

struct ExportWord {
  std::string english, german;  // UTF-8
  long unit = 0;
};

std::string kvtmlOf(const std::vector<ExportWord>& words, std::string_view title);
std::string ankiTextOf(const std::vector<ExportWord>& words);

}  // namespace vok::exchange
