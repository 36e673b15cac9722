// What every reader promises of a list it returns, for the fuzz targets:
// each pair has both texts, trimmed, without line breaks or tabs, in
// well-formed UTF-8 wherever the input was; its unit names one of the
// list's unit names; grades lie in 1 to 3; a refusal says why.
#pragma once

#include <cstdlib>

#include "exchange/readers.h"
#include "plain_text.h"

namespace vok::exchange::fuzzing {

inline void require(bool ok) {
  if (!ok) {
    std::abort();
  }
}

inline void checkResult(const ReadResult& r, bool utf8Input) {
  if (!r.ok()) {
    require(!r.error.empty());
    return;
  }
  const WordList& l = r.list;
  for (const WordPair& p : l.pairs) {
    for (const std::string* t : {&p.english, &p.german}) {
      require(!t->empty());
      require(t->front() != ' ' && t->back() != ' ');
      require(t->find_first_of("\t\r\n") == std::string::npos);
      require(!utf8Input || !firstBadUtf8(*t));
    }
    require(p.unit >= 0 && p.unit <= static_cast<int>(l.unitNames.size()));
    for (const Review& v : p.reviews) {
      require(v.grade >= 1 && v.grade <= 3);
    }
    for (const LeitnerGrade& g : p.grades) {
      require(g.box >= 0 && g.box <= 7);
    }
  }
  for (const Skipped& s : l.skipped) {
    require(!s.why.empty());
  }
}

}  // namespace vok::exchange::fuzzing
