#include "platform.h"

#include <cstdlib>

#include <sys/stat.h>

// Off Windows every step is inert: nothing is asked of the system and the answers are neutral.

namespace platform {

bool is_windows() {
    return false;
}

std::optional<std::string> environment_variable(const std::string& name_utf8) {
    const char* value = std::getenv(name_utf8.c_str());
    if (!value)
        return std::nullopt;
    // Copied because a later change to the environment may overwrite what getenv points to. A
    // variable set to nothing gives an empty string, not nullopt.
    return std::string(value);
}
std::optional<std::string> windows_directory() {
    return std::nullopt;
}
std::optional<std::string> known_folder(KnownFolder) {
    return std::nullopt;
}

int process_cpu_count() {
    return 0;
}

std::optional<std::int64_t> query_recycle_bin_size() {
    return std::nullopt;
}
bool empty_recycle_bins() {
    return false;
}

bool set_app_user_model_id(const std::string&) {
    return false;
}
// True here while process_elevated is false, so the two are not interchangeable.
bool is_admin() {
    return true;
}
// Not `refused`, since no prompt was shown that a user could decline.
Elevation run_elevated(const std::string&) {
    return Elevation::failed;
}
std::string executable_path() {
    return {};
}
std::vector<std::string> command_line_arguments() {
    return {};
}

bool process_elevated() {
    return false;
}
std::vector<std::string> environment_names() {
    return {};
}
bool remove_environment_variable(const std::string&) {
    return false;
}
bool restrict_library_search(bool) {
    return false;
}
std::optional<std::string> descriptor_untrusted_writer(const void*) {
    return std::nullopt;
}
std::optional<std::string> descriptor_untrusted_path_writer(const void*) {
    return std::nullopt;
}
ProgramFileVerdict judge_program_file(const std::string&, bool) {
    return {};
}
const OwnFolderVerdict& own_folder_verdict() {
    static const OwnFolderVerdict trusted;
    return trusted;
}
std::optional<WritableByOthers> writable_by_others_in(const std::string&) {
    return std::nullopt;
}

bool run_value_exists(const std::string&) {
    return false;
}
std::optional<std::string> read_run_value(const std::string&) {
    return std::nullopt;
}
bool write_run_value(const std::string&, const std::string&) {
    return false;
}
// False even for an absent value, which counts as success on Windows.
bool delete_run_value(const std::string&) {
    return false;
}

std::optional<Rect> work_area() {
    return std::nullopt;
}
NativeWindow outer_frame(NativeWindow) {
    return 0;
}
bool set_appwindow(NativeWindow) {
    return false;
}
bool set_window_icon(NativeWindow, const std::string&) {
    return false;
}
bool round_corners(NativeWindow) {
    return false;
}
std::optional<Rect> window_rect(NativeWindow) {
    return std::nullopt;
}
std::optional<Rect> window_region_box(NativeWindow) {
    return std::nullopt;
}
bool is_resize_message(const void*) {
    return false;
}
bool minimize_window(NativeWindow) {
    return false;
}
bool keyboard_cues_always() {
    return false;
}

std::optional<TokenAccounts> limited_token_groups() {
    return std::nullopt;
}
std::string process_user_sid() {
    return {};
}
bool handle_may_be_emptied_by(void*, const TokenAccounts&) {
    return false;
}
bool FolderJudge::may_empty(void*) {
    return false;
}
std::vector<RegisteredFolder> registered_folders() {
    return {};
}
std::optional<std::string> user_profile_directory() {
    return std::nullopt;
}

bool lock_file_held(const std::string& path_utf8) {
    struct stat facts {};
    return !path_utf8.empty() && ::lstat(path_utf8.c_str(), &facts) == 0;
}

std::vector<std::string> pending_rename_paths() {
    return {};
}

namespace detail {
bool send_to_shell(const ShellRequest&) {
    return false;
}
} // namespace detail

} // namespace platform
