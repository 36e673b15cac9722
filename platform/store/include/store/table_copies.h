// Copies of a table's records into new table files, and the check of a
// whole table. Free functions over Table's public interface; the Table's
// members of the same purpose call them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "store/status.h"
#include "store/table.h"

namespace vok::store {

// A new table file of the same structure holding the current record (none
// at the end position).
Status copyRecord(Table& from, const std::string& path);
// A new table file of the same structure holding the unmarked records,
// sorted by the fields (ascending, ties in record order).
Status sortedCopy(Table& from, const std::string& path, const std::vector<std::string>& fields);
// Every record's fields, records beyond the count, and every open index in
// depth (Table::verifyIndexes); one German line per problem to `report`.
// kDamaged when something was wrong.
Status checkTable(Table& table, const std::function<void(TextView)>& report);

}  // namespace vok::store
