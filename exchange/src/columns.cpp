#include "columns.h"

namespace vok::exchange {

int columnNamed(const std::vector<std::string>& names, const std::string& want) {
  std::string w = lowerAscii(tidy(want));
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (lowerAscii(tidy(names[k])) == w) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

ColumnChoice chooseColumns(const std::vector<std::string>& names,
                           const std::vector<LanguageScore>& scores,
                           const std::vector<bool>& usable, long rows) {
  const int n = static_cast<int>(usable.size());
  auto named = [&](NamedLanguage want, int besides) {
    for (int k = 0; k < n; ++k) {
      if (usable[k] && k != besides && k < static_cast<int>(names.size()) &&
          languageOfName(names[k]) == want) {
        return k;
      }
    }
    return -1;
  };
  // How much more German than English a column looks.
  auto lean = [&](int k) { return scores[k].german - scores[k].english; };
  ColumnChoice c;
  c.english = named(NamedLanguage::kEnglish, -1);
  c.german = named(NamedLanguage::kGerman, c.english);
  if (c.english >= 0 && c.german >= 0) {
    return c;
  }
  bool weak = false;
  if (c.english < 0) {
    c.english = named(NamedLanguage::kWeakEnglish, c.german);
    weak = c.english >= 0;
  }
  if (c.german < 0) {
    int g = named(NamedLanguage::kWeakGerman, c.english);
    weak = weak || g >= 0;
    c.german = g;
  }
  if (c.english >= 0 && c.german >= 0) {
    // Front and Back say nothing of the languages: the texts decide when
    // they lean clearly the other way.
    if (weak) {
      double margin = lean(c.english) - lean(c.german);
      if (margin >= 2 && margin > 0.1 * static_cast<double>(rows)) {
        std::swap(c.english, c.german);
      }
    }
    return c;
  }
  auto best = [&](int besides, bool german) {
    int at = -1;
    for (int k = 0; k < n; ++k) {
      if (!usable[k] || k == besides) {
        continue;
      }
      if (at < 0 || (german ? lean(k) > lean(at) : lean(k) < lean(at))) {
        at = k;
      }
    }
    return at;
  };
  if (c.english >= 0) {
    c.german = best(c.english, true);
    return c;
  }
  if (c.german >= 0) {
    c.english = best(c.german, false);
    return c;
  }
  // Nothing named: the first two usable columns, the more German one as
  // German (the first when they look alike).
  int first = -1, second = -1;
  for (int k = 0; k < n && second < 0; ++k) {
    if (usable[k]) {
      (first < 0 ? first : second) = k;
    }
  }
  c.english = first;
  c.german = second;
  if (first >= 0 && second >= 0 && lean(first) > lean(second)) {
    std::swap(c.english, c.german);
  }
  return c;
}

}  // namespace vok::exchange
