#pragma once

// Between the row table and the locations: the table in force is replaced only while the locations
// have not been worked out (locations.cpp, `use_rows`).

#include <span>

#include "rows.h"

namespace junk::detail {

void put_rows(std::span<const Row> table);

} // namespace junk::detail
