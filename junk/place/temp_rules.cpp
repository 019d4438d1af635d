#include "temp_rules.h"

#include <algorithm>
#include <map>

namespace junk {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The next field of a tmpfiles.d line: quoted ("…" or '…', a backslash escaping the next character) or
// up to the next white space. False when the line has no more fields.
bool next_field(std::string_view& line, std::string& field) {
    field.clear();
    std::size_t at = 0;
    while (at < line.size() && is_space(line[at]))
        ++at;
    if (at == line.size())
        return false;
    char quote = 0;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (quote == 0 && is_space(c))
            break;
        if (c == '\\' && at + 1 < line.size()) {
            field.push_back(line[++at]);
        } else if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == quote) {
            quote = 0;
        } else {
            field.push_back(c);
        }
    }
    line.remove_prefix(at);
    return true;
}

std::string with_specifiers(const std::string& path, const TmpfilesSpecifiers& specifiers) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%' || i + 1 == path.size()) {
            out.push_back(path[i]);
            continue;
        }
        const char s = path[++i];
        if (s == '%')
            out.push_back('%');
        else if (s == 'b' && !specifiers.boot_id.empty())
            out += specifiers.boot_id;
        else if (s == 'm' && !specifiers.machine_id.empty())
            out += specifiers.machine_id;
        else
            out.push_back('*'); // a value not known here: the rule then keeps more, never less
    }
    return out;
}

} // namespace

std::vector<TmpfilesExclusion> tmpfiles_exclusions(std::string_view text, const TmpfilesSpecifiers& specifiers) {
    std::vector<TmpfilesExclusion> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string type, path;
        if (!next_field(line, type) || type.starts_with('#') || !next_field(line, path))
            continue;
        // The type's letter, then modifiers ("x!", "X-") that change nothing about what is excluded.
        if ((type[0] != 'x' && type[0] != 'X') || type.find_first_not_of("!-=~^+?$", 1) != std::string::npos)
            continue;
        path = with_specifiers(path, specifiers);
        if (!path.starts_with('/'))
            continue;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        found.push_back({path, type[0] == 'x'});
    }
    return found;
}

std::vector<std::string>
tmpfiles_in_force(const std::vector<std::pair<std::string, std::vector<std::string>>>& folders) {
    std::map<std::string, std::string> by_name; // sorted by name, as they are read
    for (const auto& [folder, names] : folders)
        for (const std::string& name : names)
            if (name.size() > 5 && name.ends_with(".conf"))
                by_name.emplace(name, folder + "/" + name); // an earlier folder's stays
    std::vector<std::string> paths;
    for (const auto& [name, path] : by_name)
        paths.push_back(path);
    return paths;
}

std::vector<TmpfilesExclusion> socket_folder_exclusions() {
    std::vector<TmpfilesExclusion> found;
    for (const char* name : {".X11-unix", ".ICE-unix", ".XIM-unix", ".font-unix", ".Test-unix"})
        found.push_back({std::string("/tmp/") + name, true});
    return found;
}

} // namespace junk
