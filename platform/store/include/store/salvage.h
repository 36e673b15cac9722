// Salvage: what a damaged table file still holds. For a caller that keeps a
// damaged file aside and rebuilds it: the structure its header names and
// every record that lies whole in the file, is not marked deleted and reads
// in every field as that field's type says, in file order. A count in the
// header larger than the file holds does not matter: the whole records
// before the end are taken.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/value.h"
#include "store/structure.h"

namespace vok::store {

struct Salvage {
  Structure structure;
  std::vector<std::vector<Value>> rows;  // values in field order
};

// None when the file cannot be read or its header names no structure.
std::optional<Salvage> salvageRecords(Files& files, const std::string& path);

}  // namespace vok::store
