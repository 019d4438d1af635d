/*
 * Measures or empties one kind of per-user folder in every profile the system lists. For each
 * profile it builds that user's own folder set, has a judge built on that set rule on the target,
 * and confirms by identity that the target lies inside the profile. Only then does it touch files,
 * handing on the pin that came from the judgement. The order matters: each step relies on the
 * result of the one before.
 */
#include "profiles.h"

#include <algorithm>
#include <filesystem>

#include "locations.h"
#include "operations.h"
#include "place/path_text.h"
#include "place/place.h"
#include "place/place_rules.h"
#include "platform/administration.h"

namespace console {

namespace {

using junk::text::joined;

// A profile as its owner's session would name its folders: the system's own names below the folder
// the profile list records. No environment is read: the variables are the caller's, not the profile's.
junk::SystemFolders folders_of(const std::string& profile) {
    const junk::PathStyle style = junk::NATIVE_STYLE;
    // Starts from what `system_folders` returns and replaces the six per-user entries, so that
    // none of those still points into the caller's profile.
    junk::SystemFolders f = junk::system_folders();
    f.profile = profile;
    f.local_appdata = joined(style, profile, {"AppData", "Local"});
    f.roaming_appdata = joined(style, profile, {"AppData", "Roaming"});
    f.desktop = joined(style, profile, {"Desktop"});
    f.documents = joined(style, profile, {"Documents"});
    f.downloads = joined(style, profile, {"Downloads"});
    return f;
}

// Any key other than the first two gets the Recent folder, so callers must pass only keys that
// `is_profile_row` accepts.
std::string row_folder(std::string_view key, const std::string& profile) {
    const junk::PathStyle style = junk::NATIVE_STYLE;
    if (key == "user_temp")
        return joined(style, profile, {"AppData", "Local", "Temp"});
    if (key == "thumb")
        return joined(style, profile, {"AppData", "Local", "Microsoft", "Windows", "Explorer"});
    return joined(style, profile, {"AppData", "Roaming", "Microsoft", "Windows", "Recent"});
}

// Takes the part after the last separator of either kind: C:\Users\Ana gives Ana. A trailing
// separator would give an empty name.
std::string profile_name(const std::string& folder) {
    const std::size_t cut = folder.find_last_of("\\/");
    return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

} // namespace

// Keep this list in step with `row_folder`: a key added only here would be measured, or emptied,
// as the Recent folder.
bool is_profile_row(std::string_view key) {
    return key == "user_temp" || key == "thumb" || key == "recent";
}

std::vector<RowResult> run_profile_rows(std::string_view key, bool clean, std::int64_t files_before) {
    std::vector<RowResult> rows;
    const junk::EnvLookup no_environment = [](const char*) { return std::string(); };
    for (const platform::ProfileRecord& record : platform::profile_list()) {
        RowResult row;
        row.key = key;
        row.profile = profile_name(record.folder);
        const junk::SystemFolders system = folders_of(record.folder);
        const junk::PlaceJudge judge(junk::protected_table(junk::NATIVE_STYLE, no_environment, system));
        junk::FolderPlace place = judge.judge(row_folder(key, record.folder), junk::RowOwner::user);
        row.state = row_state_of(place.state);
        // A place that was not found or was turned down is reported by the path asked for, so the
        // row still names a folder.
        row.folders.push_back(place.state == junk::PlaceState::found ? place.resolved : place.asked);
        if (place.state == junk::PlaceState::found) {
            // Inside the profile the system records, whatever its path text says.
            const junk::OpenPlace home = junk::OpenPlace::open_location(junk::text::path_from_utf8(record.folder));
            // A profile folder that can't be opened also means refusal, since containment can't
            // then be shown. Comparing identities catches a target that a link has led out of the
            // profile though its path looks right.
            if (!home.is_open() || std::find(place.above.begin(), place.above.end(), home.id()) == place.above.end())
                row.state = RowState::refused;
        }
        if (row.state == RowState::found) {
            // The age limit travels in this copy of the pin, so the measuring and emptying calls
            // below receive both together.
            junk::Pin pin = place.pin;
            pin.files_before = files_before;
            const std::filesystem::path path = junk::text::path_from_utf8(place.resolved);
            bool moved = false;
            try {
                if (key == "thumb")
                    row.bytes = clean ? junk::clean_thumbnails(path, pin, &moved)
                                      : junk::thumbnail_size(path, pin, nullptr, &moved);
                else
                    row.bytes = clean ? junk::clean_dir(path, pin, junk::Progress{}, &moved)
                                      : junk::dir_size(path, pin, nullptr, &moved);
            } catch (...) {
                // An exception costs only this profile its result; the loop goes on with the next
                // one.
                row.state = RowState::failed;
            }
            // Tested after the catch, so a moved folder is reported as moved even if the call also
            // threw.
            if (moved)
                row.state = RowState::moved;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace console
