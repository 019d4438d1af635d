/*
 * Compares the end of a name with a suffix after folding ASCII letters, which gives both rules
 * their answer.
 */
#include "entry_rules.h"

namespace junk {

namespace {

bool ends_with_folded(std::string_view name, std::string_view lower_suffix) {
    if (name.size() <= lower_suffix.size())
        return false; // the suffix alone names no item
    const std::string_view tail = name.substr(name.size() - lower_suffix.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        // Only the name is folded, so the suffix must arrive in lower case: "Report.LNK" ends in
        // ".lnk" and matches.
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower_suffix[i])
            return false;
    }
    return true;
}

} // namespace

bool is_recent_item_name(std::string_view name) {
    return ends_with_folded(name, ".lnk");
}

bool is_prefetch_trace_name(std::string_view name) {
    return ends_with_folded(name, ".pf");
}

} // namespace junk
