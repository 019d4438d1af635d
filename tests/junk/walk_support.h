#pragma once

// What the engine's suites share on either system: a row run through the one road the window and the
// console take, and a file written into a test's own tree.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "operations.h"
#include "row_outcome.h"
#include "rows.h"

// A row measured through the one road, with the scan's book (null for none); the bytes it found.
inline std::int64_t measure_row(const junk::Row& row, junk::NameBook* book) {
    junk::RowRun run;
    run.names = book;
    return junk::run_row(row, run).bytes;
}

// The row emptied through the same road; the bytes it freed.
inline std::int64_t empty_row(const junk::Row& row) {
    junk::RowRun run;
    run.action = junk::RowAction::empty;
    return junk::run_row(row, run).bytes;
}

// `root / rel` written with `size` bytes, its folders made first, so it occupies at least its length.
inline std::filesystem::path write_tree_file(const std::filesystem::path& root, const std::filesystem::path& rel,
                                             std::size_t size) {
    const std::filesystem::path p = root / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return p;
}
