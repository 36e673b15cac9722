// Which of several fields or columns holds the English word and which the
// German one: by their names first (English/Deutsch/en/de, then the weaker
// Front/Back), then by the languages their texts look like.
#pragma once

#include <string>
#include <vector>

#include "plain_text.h"

namespace vok::exchange {

struct ColumnChoice {
  int english = -1, german = -1;  // -1: none found
};

// names[k] may be empty; scores[k] sums the texts of column k over `rows`
// rows; `usable[k]` false keeps a column out (a unit column, an empty one).
ColumnChoice chooseColumns(const std::vector<std::string>& names,
                           const std::vector<LanguageScore>& scores,
                           const std::vector<bool>& usable, long rows);

// The column of that name (ASCII case ignored), or -1.
int columnNamed(const std::vector<std::string>& names, const std::string& want);

}  // namespace vok::exchange
