#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace junk {

/// One junk category: a row of the window, a step of every run.
struct Category {
    std::string_view key;
    std::string_view label;
    std::int64_t (*size)();  // bytes held now
    std::int64_t (*clean)(); // bytes freed by emptying
    bool checked_at_start;
};

/// The seven categories, in the order of the rows, of every run and of every total.
extern const std::array<Category, 7> ITEMS;

} // namespace junk
