#include "locations.h"

#include <cstdlib>
#include <cwctype>
#include <iterator>
#include <string_view>

namespace fs = std::filesystem;

namespace junk {

namespace {

fs::path path_from_utf8(const std::string& text) {
#ifdef _WIN32
    return fs::path(std::u8string(text.begin(), text.end()));
#else
    return fs::path(text); // POSIX paths are bytes; keep them as they are
#endif
}

std::string process_env(const char* name) {
#ifdef _WIN32
    // The wide environment keeps non-ASCII profile names intact; the narrow one would not.
    const std::string_view narrow(name);
    const std::wstring wide_name(narrow.begin(), narrow.end());
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (!value)
        return {};
    const std::u8string utf8 = fs::path(value).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
#endif
}

// Drops a trailing separator so "/a/b/" and "/a/b" compare equal component by component.
fs::path without_trailing_separator(const fs::path& p) {
    if (!p.has_filename() && p.has_relative_path())
        return p.parent_path();
    return p;
}

bool same_component(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    // Windows names compare without regard to case.
    const std::wstring& x = a.native();
    const std::wstring& y = b.native();
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::towlower(x[i]) != std::towlower(y[i]))
            return false;
    return true;
#else
    return a == b;
#endif
}

// True when `ancestor` is `p` itself or one of the folders above it, compared part by part.
bool is_same_or_ancestor(const fs::path& ancestor, const fs::path& p) {
    auto a = ancestor.begin();
    auto b = p.begin();
    for (; a != ancestor.end(); ++a, ++b) {
        if (b == p.end() || !same_component(*a, *b))
            return false;
    }
    return true;
}

bool is_root_or_share_root(const fs::path& p) {
    if (!p.has_relative_path())
        return true; // "/" or "C:\"
    const auto& text = p.native();
    const bool unc = text.size() >= 2 && (text[0] == '\\' || text[0] == '/') && (text[1] == '\\' || text[1] == '/');
    if (!unc)
        return false;
    // "\\server\share": the server is the root name, so a share root has one part after it.
    return std::distance(p.relative_path().begin(), p.relative_path().end()) <= 1;
}

} // namespace

Locations resolve_locations(const EnvLookup& env) {
    Locations l;
    std::string temp = env("TEMP");
    if (temp.empty())
        temp = env("TMP");
    l.user_temp = path_from_utf8(temp);

    std::string windir_text = env("WINDIR");
    const fs::path windir = windir_text.empty() ? fs::path("C:\\Windows") : path_from_utf8(windir_text);
    l.windows_temp = windir / "Temp";
    l.prefetch = windir / "Prefetch";
    l.wu_cache = windir / "SoftwareDistribution" / "Download";

    const std::string local = env("LOCALAPPDATA");
    if (!local.empty())
        l.explorer_dir = path_from_utf8(local) / "Microsoft" / "Windows" / "Explorer";
    const std::string roaming = env("APPDATA");
    if (!roaming.empty())
        l.recent_dir = path_from_utf8(roaming) / "Microsoft" / "Windows" / "Recent";
    return l;
}

fs::path safe_location(const fs::path& location, const fs::path& home) {
    if (location.empty() || !location.is_absolute())
        return {};
    std::error_code ec;
    const fs::path resolved = without_trailing_separator(fs::weakly_canonical(location, ec));
    if (ec || resolved.empty() || is_root_or_share_root(resolved))
        return {};
    if (!home.empty() && home.is_absolute()) {
        const fs::path resolved_home = without_trailing_separator(fs::weakly_canonical(home, ec));
        if (!ec && is_same_or_ancestor(resolved, resolved_home))
            return {};
    }
    return resolved;
}

Locations resolve_safe_locations(const EnvLookup& env) {
#ifdef _WIN32
    const fs::path home = path_from_utf8(env("USERPROFILE"));
#else
    const fs::path home = path_from_utf8(env("HOME"));
#endif
    Locations l = resolve_locations(env);
    for (fs::path* p : {&l.user_temp, &l.windows_temp, &l.prefetch, &l.wu_cache, &l.explorer_dir, &l.recent_dir})
        *p = safe_location(*p, home);
    return l;
}

const Locations& locations() {
    // Never freed: a worker may still be measuring while the process exits, and a destroyed
    // static would pull the paths away under it.
    static const Locations* const resolved = new Locations(resolve_safe_locations(process_env));
    return *resolved;
}

} // namespace junk
