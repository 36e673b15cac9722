// The pronunciation dictionaries in the program's table store.
//
// StoreDictionaryTables lets the speech engine open and search its
// dictionaries as tables of a store::Workspace: opened read only in their
// numbered slots under their names, selected and read record by record.
//
//   store::Workspace ws(ctx.files, &ctx.clock);
//   speech::StoreDictionaryTables tables(ws);
//   speech::SpeechEngine engine(ctx, &tables);
//   engine.V_INIT("CLV.DBF", "CLC.DBF");
#pragma once

#include <optional>
#include <string>

#include "speech/dictionary.h"
#include "store/workspace.h"

namespace vok::speech {

class StoreDictionaryTables : public DictionaryTables {
 public:
  explicit StoreDictionaryTables(store::Workspace& workspace) : ws_(workspace) {}

  int selected() override;
  void select(int slot) override;
  bool open(int slot, const std::string& path, const std::string& alias) override;
  std::string alias() override;
  long recordCount() override;
  std::optional<int> width(const std::string& field) override;
  void goTo(long record) override;
  std::optional<std::string> text(const std::string& field) override;
  std::optional<double> number(const std::string& field) override;

 private:
  store::Workspace& ws_;
};

}  // namespace vok::speech
