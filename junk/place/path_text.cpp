/*
 * Turns path text into a root and a list of parts, compares two such splits, and joins a base with
 * further names, without touching the disk. split_path folds ASCII case for the Windows style
 * while it cuts, so is_same_or_above can compare roots and parts as plain strings. Both paths
 * given to it must therefore have been split in the same style. Nothing here resolves "..": it
 * stays a part and sets a flag for the caller to act on.
 */
#include "path_text.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace junk::text {

namespace {

// Under the POSIX style a backslash is an ordinary character of a name, so "a\b" stays one part.
bool is_separator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

char fold(char c, PathStyle style) {
    // Windows names compare without regard to case; ASCII is folded here, and the identity
    // check of the resolved folders covers the rest.
    return style == PathStyle::windows && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A table part ending in '*' matches every name that begins with the rest of it.
bool part_matches(const std::string& a, const std::string& b) {
    const bool a_pattern = !a.empty() && a.back() == '*';
    const bool b_pattern = !b.empty() && b.back() == '*';
    // Two patterns, or two plain names, must be equal; only a pattern against a plain name
    // compares prefixes. "temp*" matches "temp" and "temp1" but not "tem", which is shorter than
    // the prefix.
    if (a_pattern != b_pattern) {
        const std::string& pattern = a_pattern ? a : b;
        const std::string& name = a_pattern ? b : a;
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    return a == b;
}

} // namespace

fs::path path_from_utf8(const std::string& text) {
#ifdef _WIN32
    // A narrow string would be read in the system's code page on Windows; char8_t marks the bytes
    // as UTF-8.
    return fs::path(std::u8string(text.begin(), text.end()));
#else
    return fs::path(text); // POSIX paths are bytes; keep them as they are
#endif
}

std::string utf8_of(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

PathParts split_path(std::string_view text, PathStyle style) {
    PathParts p;
    std::string long_form; // what `text` views once a long UNC form is rewritten: lives to the end

    std::size_t at = 0;
    if (style == PathStyle::posix) {
        p.absolute = !text.empty() && text[0] == '/';
        p.root.push_back('/');
    } else {
        // "\\?\C:\x" and "\\?\UNC\server\share\x" are the long forms of "C:\x" and "\\server\share\x".
        if (text.size() >= 4 && (text.substr(0, 4) == "\\\\?\\" || text.substr(0, 4) == "\\\\.\\")) {
            text.remove_prefix(4);
            if (text.size() >= 4 && fold(text[0], style) == 'u' && fold(text[1], style) == 'n' &&
                fold(text[2], style) == 'c' && is_separator(text[3], style)) {
                // "\\?\UNC\srv\share\x" has become "UNC\srv\share\x" here and turns into
                // "\\srv\share\x", which the share branch below then reads.
                long_form = "\\\\" + std::string(text.substr(4));
                text = long_form;
            }
        }
        const bool unc = text.size() >= 2 && is_separator(text[0], style) && is_separator(text[1], style);
        if (unc) {
            std::vector<std::string> names;
            std::size_t i = 2;
            while (names.size() < 2 && i <= text.size()) {
                std::size_t end = i;
                while (end < text.size() && !is_separator(text[end], style))
                    ++end;
                std::string name;
                for (std::size_t k = i; k < end; ++k)
                    name.push_back(fold(text[k], style));
                names.push_back(name);
                i = end + 1;
            }
            // A share root needs both names: "\\srv" and "\\srv\" stay not absolute, with an empty
            // root.
            p.absolute = names.size() == 2 && !names[0].empty() && !names[1].empty();
            if (p.absolute)
                p.root = "\\\\" + names[0] + "\\" + names[1];
            // After a name that ends the text, `i` is one past its size, hence the clamp.
            at = std::min(i, text.size());
        } else if (text.size() >= 2 && text[1] == ':' &&
                   ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
            p.absolute = text.size() >= 3 && is_separator(text[2], style); // "C:x" is relative
            p.root.push_back(fold(text[0], style));
            p.root.push_back(':');
            at = 2;
        }
    }
    std::string part;
    auto end_part = [&] {
        if (part == "..")
            p.dotdot = true;
        if (!part.empty() && part != ".")
            p.parts.push_back(part);
        part.clear();
    };
    for (; at < text.size(); ++at) {
        if (is_separator(text[at], style))
            end_part();
        else
            part.push_back(fold(text[at], style));
    }
    // The last part has no separator after it; with a trailing separator this adds nothing.
    end_part();
    return p;
}

bool is_same_or_above(const PathParts& upper, const PathParts& lower) {
    // A path that is not absolute matches nothing, not even itself.
    if (!upper.absolute || !lower.absolute || upper.root != lower.root || upper.parts.size() > lower.parts.size())
        return false;
    for (std::size_t i = 0; i < upper.parts.size(); ++i)
        if (!part_matches(upper.parts[i], lower.parts[i]))
            return false;
    return true;
}

std::string joined(PathStyle style, const std::string& base, std::span<const std::string_view> parts) {
    if (base.empty())
        return {};
    std::string text = base;
    const char separator = style == PathStyle::windows ? '\\' : '/';
    for (const std::string_view part : parts) {
        if (part.empty())
            continue;
        // A base such as "C:\" already ends in a separator, so adding "x" gives "C:\x".
        if (text.empty() || !is_separator(text.back(), style))
            text.push_back(separator);
        text += part;
    }
    return text;
}

std::string joined(PathStyle style, const std::string& base, std::initializer_list<const char*> parts) {
    // The views point into the caller's strings, which must be non-null and outlive this call; the
    // result is a copy.
    std::vector<std::string_view> views(parts.begin(), parts.end());
    return joined(style, base, std::span<const std::string_view>(views));
}

} // namespace junk::text
