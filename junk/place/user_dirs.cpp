#include "user_dirs.h"

namespace junk {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string under(const std::string& home, std::string_view name) {
    std::string path = home;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

std::vector<std::string> user_folders(const std::string& home, std::string_view user_dirs) {
    std::vector<std::string> folders;
    if (home.empty() || home.front() != '/')
        return folders;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates", "Videos"})
        folders.push_back(under(home, name));
    while (!user_dirs.empty()) {
        const std::size_t end = user_dirs.find('\n');
        const std::string_view line = trimmed(user_dirs.substr(0, end));
        user_dirs = end == std::string_view::npos ? std::string_view() : user_dirs.substr(end + 1);
        // XDG_DOCUMENTS_DIR="$HOME/Dokumen"
        const std::size_t equals = line.find('=');
        if (!line.starts_with("XDG_") || equals == std::string_view::npos || !line.substr(0, equals).ends_with("_DIR"))
            continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        std::string folder;
        if (value == "$HOME" || value == "$HOME/")
            continue; // a folder set to the home itself: the home is protected already
        if (value.starts_with("$HOME/"))
            folder = under(home, value.substr(6));
        else if (value.starts_with("/"))
            folder = std::string(value);
        else
            continue;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folders.push_back(folder);
    }
    return folders;
}

std::vector<std::string> private_home_folders(const std::string& home) {
    std::vector<std::string> folders;
    if (home.empty() || home.front() != '/')
        return folders;
    for (const char* name : {".ssh", ".gnupg", ".pki", ".config", ".local"})
        folders.push_back(under(home, name));
    return folders;
}

} // namespace junk
