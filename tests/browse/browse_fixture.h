// Helpers for the browse engine tests: a small word table in a temporary
// directory, a three-column definition over it, and a recorder of the
// record hook, which tells after every pass where the grid stands.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browse/tbrows.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "store/table.h"

namespace vok::browse_testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vokbrowse-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    EXPECT_NE(p, nullptr);
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// What the record hook saw in one pass.
struct Pass {
  int recno;
  int column;
  bool append;
  bool insert;
};

class GridTest : public ::testing::Test {
 protected:
  // WORT C 10, WORD C 10, UNIT N 4 0; record i holds "wort<i>", "word<i>",
  // unit i (two digits, from 01), ordered by UNIT.
  void makeTable(int records, const std::string& filter = "") {
    table.reset();  // a table still open holds its lock
    auto st = store::Structure::make({{"WORT", store::kText, 10, 0},
                                      {"WORD", store::kText, 10, 0},
                                      {"UNIT", store::kNumber, 4, 0}});
    ASSERT_TRUE(st.isOk());
    ASSERT_TRUE(store::Table::create(p.files(), dir.file("T.DBF"), st.value()).isOk());
    auto opened = store::Table::open(p.files(), dir.file("T.DBF"));
    ASSERT_TRUE(opened.isOk());
    table = std::move(opened.value());
    for (int i = 1; i <= records; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "%02d", i);
      ASSERT_TRUE(table->appendBlank().isOk());
      ASSERT_TRUE(table->put("WORT", std::string("wort") + n).isOk());
      ASSERT_TRUE(table->put("WORD", std::string("word") + n).isOk());
      ASSERT_TRUE(table->put("UNIT", i).isOk());
    }
    ASSERT_TRUE(table->createIndex(dir.file("T.NTX"), "UNIT").isOk());
    if (!filter.empty()) {
      ASSERT_TRUE(table->setFilter(filter).isOk());
    }
    table->goTop();
  }

  // Three columns WORT, WORD, UNIT of widths 10, 10 and 4.
  static Value definition(List flags = {}, List headings = {}, List footings = {}) {
    return Value(List{List{"WORT", "WORD", "UNIT"}, List{"          ", "          ", 0},
                      std::move(headings), std::move(footings), List{}, List{"@K", "@K", "9999"},
                      std::move(flags), List{"Hinweis eins", "Hinweis zwei", "Hinweis drei"}});
  }

  // Frame rows 2 to 12, columns 0 to 40; key help row 24, hint row 23.
  BrowseArgs args(std::string options = "FFFFFFFFFF") {
    BrowseArgs a;
    a.top = 2;
    a.left = 0;
    a.bottom = 12;
    a.right = 40;
    a.keyHelpRow = 24;
    a.hintRow = 23;
    a.lineColor = "W+/B,N/W";
    a.options = std::move(options);
    a.recordHook = "merken";
    return a;
  }

  int browse(Value& def, const BrowseArgs& a) {
    BrowseFunctions f = functions;
    f.add("merken", [this](const List& v) {
      passes.push_back({static_cast<int>(v[0].number()), static_cast<int>(v[1].number()),
                        v[2].logical(), v[3].logical()});
      return Value();
    });
    return H_TBROWS(p.context(), table.get(), def, a, f);
  }

  int browse(std::string options = "FFFFFFFFFF") {
    Value def = definition();
    return browse(def, args(std::move(options)));
  }

  const Pass& last() const { return passes.back(); }
  std::string row(int r) const { return p.row(r); }
  std::string rowTrim(int r) const {
    std::string s = p.row(r);
    while (!s.empty() && s.back() == ' ') {
      s.pop_back();
    }
    return s;
  }

  TempDir dir;
  HeadlessPlatform p;
  std::unique_ptr<store::Table> table;
  BrowseFunctions functions;
  std::vector<Pass> passes;
};

}  // namespace vok::browse_testing
