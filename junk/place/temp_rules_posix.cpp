// The temporary-file rules as this system has them: the tmpfiles.d folders read as systemd reads them,
// each excluded path found by its glob and taken by identity, opened without following a link. Only
// root may write those folders, and what they say can only make a walk leave more.

#include <algorithm>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>

#include "place.h"
#include "temp_rules.h"

namespace fs = std::filesystem;

namespace junk {

namespace {

// In priority order: the administrator's, the run time's, the local and the distribution's.
constexpr const char* TMPFILES_FOLDERS[] = {"/etc/tmpfiles.d", "/run/tmpfiles.d", "/usr/local/lib/tmpfiles.d",
                                            "/usr/lib/tmpfiles.d"};

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const char* folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder)) {
        while (const dirent* e = ::readdir(dir))
            names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

std::string first_line_without_dashes(const std::string& path) {
    std::string line = text_of(path);
    line = line.substr(0, line.find('\n'));
    std::erase(line, '-');
    return line;
}

// Whether the row's folder is `folder` or lies in it.
bool lies_in(const FolderPlace& place, const PlaceId& folder) {
    return folder.known() &&
           (place.pin.id == folder || std::find(place.above.begin(), place.above.end(), folder) != place.above.end());
}

void add_once(std::vector<PlaceId>& to, const PlaceId& id) {
    if (std::find(to.begin(), to.end(), id) == to.end())
        to.push_back(id);
}

} // namespace

SharedTempKeeps shared_temp_keeps(const FolderPlace& place) {
    SharedTempKeeps keeps;
    if (place.state != PlaceState::found)
        return keeps;
    const OpenPlace tmp = OpenPlace::open_location("/tmp");
    const OpenPlace var_tmp = OpenPlace::open_location("/var/tmp");
    if (!lies_in(place, tmp.id()) && !lies_in(place, var_tmp.id()))
        return keeps;
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    for (const char* folder : TMPFILES_FOLDERS)
        folders.emplace_back(folder, names_in(folder));
    const TmpfilesSpecifiers specifiers{first_line_without_dashes("/proc/sys/kernel/random/boot_id"),
                                        first_line_without_dashes("/etc/machine-id")};
    std::vector<TmpfilesExclusion> exclusions = socket_folder_exclusions();
    for (const std::string& path : tmpfiles_in_force(folders))
        for (TmpfilesExclusion& e : tmpfiles_exclusions(text_of(path), specifiers))
            if (e.pattern.starts_with("/tmp/") || e.pattern.starts_with("/var/tmp/"))
                exclusions.push_back(std::move(e));
    for (const TmpfilesExclusion& e : exclusions) {
        glob_t found{};
        if (::glob(e.pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                const fs::path path = found.gl_pathv[i];
                PlaceId id;
                if (detail::identity_of_file(path, id)) {
                    add_once(keeps.files, id);
                } else if (const OpenPlace folder = OpenPlace::open_location(path); folder.is_open()) {
                    add_once(e.with_contents ? keeps.whole : keeps.itself, folder.id());
                    if (e.with_contents && keeps.row_inside.empty() && lies_in(place, folder.id()))
                        keeps.row_inside = folder.final_path();
                }
            }
        }
        ::globfree(&found);
    }
    return keeps;
}

} // namespace junk
