// Helpers shared by the sources of the Table (private to the store).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/status.h"
#include "store/structure.h"
#include "store/table.h"

namespace vok::store::detail {

std::string directoryOf(const std::string& path);
// The file's time of last change in nanoseconds (whole seconds from the
// directory listing where the open file cannot tell).
int64_t modifiedTime(Files& files, File& file, const std::string& path);
Status readOnlyError(const std::string& path);
Date dateOr(const TableOptions& o, Date fallback);
// Writes a complete new table file: header, records, end mark, synced.
Status writeNewTable(Files& files, const std::string& path, const Structure& structure,
                     const TableOptions& options, const std::vector<char>& records, uint32_t count);
void putRecno(char* out, uint32_t recno);
// The order of fixed-size byte strings (size e) as memcmp sorts them.
std::vector<uint32_t> sortedOrder(const std::vector<char>& keys, std::size_t e);

}  // namespace vok::store::detail
