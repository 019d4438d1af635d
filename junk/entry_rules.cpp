#include "entry_rules.h"

namespace junk {

namespace {

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_folded(std::string_view text, std::string_view other) {
    if (text.size() != other.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (folded(text[i]) != folded(other[i]))
            return false;
    return true;
}

bool ends_with_folded(std::string_view name, std::string_view suffix) {
    if (name.size() <= suffix.size())
        return false; // the suffix alone names no item
    return same_folded(name.substr(name.size() - suffix.size()), suffix);
}

} // namespace

bool is_recent_item_name(std::string_view name) {
    return ends_with_folded(name, ".lnk");
}

bool is_prefetch_trace_name(std::string_view name) {
    return ends_with_folded(name, ".pf");
}

bool is_memory_dump_name(std::string_view name) {
    return same_folded(name, MEMORY_DUMP_NAME);
}

} // namespace junk
