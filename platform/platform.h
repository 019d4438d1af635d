#pragma once

// Every Windows call the program makes goes through here. The Win32 code lives in *_win.cpp;
// elsewhere *_other.cpp gives the neutral answer each step documents. Qt-free.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// True when the program runs on Windows.
bool is_windows();

// ---- Environment -------------------------------------------------------------------------------

/// The environment variable `name` as UTF-8 (on Windows from the wide environment through
/// GetEnvironmentVariableW, which keeps names outside the ANSI code page); nothing when unset.
std::optional<std::string> environment_variable(const std::string& name_utf8);

/// The system's Windows folder (GetWindowsDirectoryW) as UTF-8; nothing off Windows or on failure.
std::optional<std::string> windows_directory();

/// Folders the shell names for the user and the machine.
enum class KnownFolder {
    profile,
    users,
    desktop,
    documents,
    downloads,
    program_data,
    program_files,
    program_files_x86,
    local_app_data,
    roaming_app_data,
};

/// The folder as UTF-8 (SHGetKnownFolderPath); nothing off Windows or on failure.
std::optional<std::string> known_folder(KnownFolder folder);

// ---- Recycle bin -------------------------------------------------------------------------------

/// Bytes in the recycle bins of all drives (SHQueryRecycleBinW with no root); nothing on failure
/// or off Windows.
std::optional<std::int64_t> query_recycle_bin_size();

/// Empties the recycle bins of all drives with no confirmation, progress window or sound.
/// Returns whether the call reported success; off Windows does nothing and returns false.
bool empty_recycle_bins();

// ---- Processors --------------------------------------------------------------------------------

/// The logical processors this process may run on: its affinity in its processor group, or every
/// active processor of the groups it spans (GetProcessAffinityMask, GetProcessGroupAffinity); 0 on
/// failure and off Windows.
int process_cpu_count();

// ---- Process identity and rights ---------------------------------------------------------------

/// Sets the explicit application user-model identifier; false on failure or off Windows.
bool set_app_user_model_id(const std::string& id_utf8);

/// Whether the process runs with administrator rights; true off Windows.
bool is_admin();

/// How a request to start an elevated copy ended.
enum class Elevation {
    started, ///< the shell started the copy
    refused, ///< the user declined the prompt (ERROR_CANCELLED)
    failed,  ///< anything else, and always off Windows
};

/// Starts the program's own executable through the elevation prompt with `parameters`
/// (ShellExecuteExW, verb "runas", waiting until the shell has handed the request on).
Elevation run_elevated(const std::string& parameters_utf8);

/// Full path of the running executable, UTF-8; empty when it cannot be found or off Windows.
std::string executable_path();

/// The process's command-line arguments, program name first, as UTF-8 (the wide command line,
/// which keeps characters outside the ANSI code page). Empty off Windows or on failure.
std::vector<std::string> command_line_arguments();

// ---- Rights and trust --------------------------------------------------------------------------

/// Whether the process token is elevated (TokenElevation); false off Windows or on failure.
bool process_elevated();

/// Names of every variable in the process environment (GetEnvironmentStringsW), as UTF-8.
/// Empty off Windows.
std::vector<std::string> environment_names();

/// Removes the variable from the process environment and from the C runtime's copy of it, which
/// getenv and Qt read; true when it is gone afterwards. Does nothing off Windows and returns false.
bool remove_environment_variable(const std::string& name_utf8);

/// Loads DLLs named without a path only from the program's own folder and System32 (from System32
/// alone when `program_folder_too` is false): the working folder and PATH (which the user's own
/// environment sets) are no longer searched. False off Windows or on failure.
bool restrict_library_search(bool program_folder_too = true);

/// One access-control entry, as far as judging who may write needs it.
struct AccessEntry {
    enum class Kind { allow, deny, other };
    Kind kind = Kind::other;
    std::string sid;           ///< the account as SID text, "S-1-5-32-545"
    std::uint32_t mask = 0;    ///< the access rights it grants or denies
    bool inherit_only = false; ///< it applies to objects created inside, not to this one
};

/// Owner and access list of a file or folder.
struct SecurityFacts {
    std::string owner_sid;
    bool has_dacl = true; ///< false: a NULL access list, which lets everyone do everything
    std::vector<AccessEntry> entries;
};

/// The first account other than Administrators, SYSTEM and TrustedInstaller that can put, replace or
/// remove something in the object, or change who may: a write-type right granted to it and not denied
/// before (to it or to Everyone), or ownership, which carries the right to change the access list.
/// The current user is not trusted either: an unelevated program of that user could write there.
/// The account as SID text, Everyone's (S-1-1-0) for a NULL access list, "?" for an unknown owner;
/// nothing when only the trusted accounts can. Pure.
std::optional<std::string> untrusted_writer(const SecurityFacts& facts);

/// `untrusted_writer` of a SECURITY_DESCRIPTOR in memory (Windows); a descriptor whose owner or
/// access list cannot be read counts as writable by "?". Off Windows always nothing.
std::optional<std::string> descriptor_untrusted_writer(const void* security_descriptor);

/// A place in the program's folder that someone untrusted can write.
struct WritableByOthers {
    std::string path;    ///< the file or folder, UTF-8
    std::string account; ///< the account's name (DOMAIN\name), else its SID text
};

/// Judges the folder `folder_utf8`, every entry directly in it and every entry of its direct
/// subfolders (the plugin folders), each by the descriptor of a handle opened on it
/// (GetSecurityInfo); a link or other reparse point, or an entry that cannot be judged, counts as
/// open. The first open place, or nothing. Off Windows always nothing.
std::optional<WritableByOthers> writable_by_others_in(const std::string& folder_utf8);

/// The first account other than the trusted ones that can take a folder on the way to a file out of that
/// way: remove or rename what is in it or the folder itself (FILE_DELETE_CHILD, DELETE), change who may
/// (WRITE_DAC, WRITE_OWNER, GENERIC_ALL) or own it. Adding an entry is not counted: a new entry cannot take
/// the place of one that is there (every volume's root lets Authenticated Users add folders). Read like
/// `untrusted_writer`. Pure.
std::optional<std::string> untrusted_path_writer(const SecurityFacts& facts);

/// `untrusted_path_writer` of a SECURITY_DESCRIPTOR in memory; unreadable counts as "?". Off Windows nothing.
std::optional<std::string> descriptor_untrusted_path_writer(const void* security_descriptor);

/// What the program file that something with rights is to run later by its path turns out to be.
struct ProgramFileVerdict {
    enum class Rule {
        trusted,      ///< only the trusted accounts can change the file, its folder or the way to it
        not_opened,   ///< the file or its final path could not be opened or read
        not_the_same, ///< the file at the final path is not the one started (volume serial and file ID)
        changeable,   ///< `where`: a place on the way, the folder or a file in it that others can change
    };
    Rule rule = Rule::not_opened;
    std::string final_path; ///< where the system says the file opened from the asked path lies, UTF-8
    WritableByOthers where; ///< for `changeable`: the place, and the account ("link" for a reparse point)
};

/// Opens `path_utf8`, takes the final path of what it opened (GetFinalPathNameByHandleW), and opens that
/// path again without following a reparse point: the same file by volume serial and file ID, and, when
/// `running_image`, the image this process runs from (NtAreMappedFilesTheSame). Then judges its folder with
/// `writable_by_others_in` and every folder above it to the volume's root with `untrusted_path_writer`, a
/// reparse point on the way counting as changeable. Off Windows always `not_opened`.
ProgramFileVerdict judge_program_file(const std::string& path_utf8, bool running_image);

/// What is known of the program's own folder: the folder of the final path of the program's own file, the
/// entries in it and in its subfolders (its plugins), judged by `writable_by_others_in`.
struct OwnFolderVerdict {
    enum class State {
        trusted,    ///< only Administrators, SYSTEM and TrustedInstaller can change it; always off Windows
        changeable, ///< someone else can: `where` says which place and who
        unknowable, ///< System32 itself reads as changeable by others (`where`): this system keeps no access
                    ///< lists to judge by (Wine, where every file reads as the current user's)
    };
    State state = State::trusted;
    WritableByOthers where;
};

/// The verdict on the program's own folder, judged at the first call (the start makes it before anything
/// else) and the same answer for the rest of the process; safe from any thread.
const OwnFolderVerdict& own_folder_verdict();

// ---- What the user's own programs could empty ------------------------------------------------

/// The accounts a token acts as, as SID text, as far as an access check needs them.
struct TokenAccounts {
    std::string user;                   ///< the user's own SID
    std::vector<std::string> enabled;   ///< groups whose entries grant and deny
    std::vector<std::string> deny_only; ///< groups whose entries only deny (Administrators in a limited token)
};

/// Whether a process with `token` could empty the folder whose owner and access list are `facts`: it
/// owns the folder (and no OWNER RIGHTS entry narrows what an owner may), as the user or an enabled
/// group, so it may grant itself the rest; or the list, read in order as Windows reads it, grants it
/// FILE_DELETE_CHILD (or GENERIC_ALL) on the folder before any entry denies it to the user or any of its
/// groups. A NULL access list lets everyone. Inheritable entries are not counted: they say what new
/// children get, not what the children there allow. Entries of other kinds stop the reading. Pure.
bool token_may_empty(const SecurityFacts& facts, const TokenAccounts& token);

/// The accounts of the limited token linked to this elevated process (TokenLinkedToken): what the
/// user's own unelevated programs act as. A process with rights and no linked token (SYSTEM, the
/// built-in Administrator, UAC off) gets its own token's, its administrator groups only denying
/// (`without_administrators`). Nothing when the process is not elevated, off Windows or on failure.
std::optional<TokenAccounts> limited_token_groups();

/// This process's own user as SID text; "" off Windows or on failure.
std::string process_user_sid();

/// `token` with Administrators (and the groups that mark an administrator's logon: local account and
/// member of Administrators, Domain and Enterprise Admins) moved from its enabled groups to its deny-only
/// ones, as Windows makes a limited token of an administrator's.
TokenAccounts without_administrators(TokenAccounts token);

/// The accounts a standard user's token holds: the user `user_sid`, Users, Authenticated Users, Everyone
/// and INTERACTIVE; how another profile's folders are judged for that profile's own user.
TokenAccounts standard_user_of(const std::string& user_sid);

/// `token_may_empty` for the folder open as the HANDLE `handle` (GetKernelObjectSecurity; the handle needs
/// READ_CONTROL); false when its descriptor cannot be read, and always off Windows.
bool handle_may_be_emptied_by(void* handle, const TokenAccounts& token);

/// `handle_may_be_emptied_by` for the many folders one walk enters, for one token: each descriptor is read
/// into a buffer kept from call to call, and one the same byte for byte as the last one judged takes its
/// verdict again unparsed (the folders of a tree mostly hold what they inherit). One per thread; `token`
/// must outlive it.
class FolderJudge final {
public:
    explicit FolderJudge(const TokenAccounts& token) : _token(token) {}
    /// The verdict on the folder open as the HANDLE `handle`.
    bool may_empty(void* handle);

private:
    const TokenAccounts& _token;
    std::vector<unsigned char> _read;
    std::vector<unsigned char> _last; // the last descriptor judged, empty for none
    bool _last_verdict = false;
};

/// A folder the system registers (IKnownFolderManager), where it lies for this user.
struct RegisteredFolder {
    std::string name;  ///< its canonical name ("Personal", "My Pictures", "Recent")
    std::string place; ///< where the shell names it now (SHGetKnownFolderPath: redirections included)
    std::string usual; ///< its default place inside the profile as the system records it; "" for others
};

/// Every folder the system registers, each with the places it has; off Windows or on failure none.
std::vector<RegisteredFolder> registered_folders();

/// The profile folder of the process's user as the system's profile list records it
/// (GetUserProfileDirectoryW), never USERPROFILE or the user's registry; nothing off Windows or on failure.
std::optional<std::string> user_profile_directory();

// ---- Start with Windows (HKCU\Software\Microsoft\Windows\CurrentVersion\Run) --------------------

/// Whether the Run value `name` can be read. False off Windows and on any failure.
bool run_value_exists(const std::string& name_utf8);

/// The data of the Run value `name` when it is a string; nothing when absent, off Windows or on failure.
std::optional<std::string> read_run_value(const std::string& name_utf8);

/// Writes the Run value `name` as REG_SZ, creating the Run key if it is missing; false off Windows
/// and on any failure.
bool write_run_value(const std::string& name_utf8, const std::string& data_utf8);

/// Deletes the Run value `name`; an absent value (or Run key) counts as success. False off Windows
/// and on any other failure.
bool delete_run_value(const std::string& name_utf8);

// ---- One copy per user session (a named event in the session namespace, Local\name) ------------

/// How a claim on being the session's one copy ended.
enum class SessionClaim {
    first,   ///< this process holds the name until it releases it or ends
    running, ///< another copy holds it and has been asked to show its window
    failed,  ///< neither: the caller runs on as if first
};

/// When a copy holds `name`, asks it to show its window and lets it take the foreground; true then. False
/// when nobody holds it, and also when what holds it is no copy's: an object of another type, or one this
/// process may not signal (a copy's own event always lets the user signal it), so nothing squatting the
/// name can keep the program from starting. Only "show your window" can be asked: the event carries
/// nothing else. False off Windows.
bool signal_session_instance(const std::string& name_utf8);

/// Claims `name` for this process. While it holds the claim, every later `signal_session_instance` of
/// the name calls `on_show`, on a thread of the system's pool. The user's and the session's other programs
/// may only signal the claim (SYNCHRONIZE and EVENT_MODIFY_STATE at medium integrity), which an unelevated
/// start needs to reach an elevated copy. A second claim of the same process keeps the first. `failed`
/// when the name is held by something this process can neither open nor signal. Always `first` off
/// Windows, where `on_show` is never called.
SessionClaim claim_session_instance(const std::string& name_utf8, std::function<void()> on_show);

/// Gives the claim up; once it returns `on_show` is not running and will not be called. Does nothing
/// without a claim.
void release_session_instance();

// ---- Window manager ----------------------------------------------------------------------------

/// A native window handle (HWND on Windows), passed around as an opaque integer.
using NativeWindow = std::uintptr_t;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// The usable desktop area (SPI_GETWORKAREA); nothing off Windows or on failure.
std::optional<Rect> work_area();

/// Whether the user asked Windows to show keyboard cues (focus rectangles, access keys) at all times
/// (SPI_GETKEYBOARDCUES), rather than only once the keyboard is used. False off Windows and on failure.
bool keyboard_cues_always();

/// The outer frame of a toolkit window: the top-level window that holds it (the window itself
/// when it is top-level; never the owner of an owned window). 0 off Windows or for a non-window.
NativeWindow outer_frame(NativeWindow window);

/// Clears WS_EX_TOOLWINDOW and sets WS_EX_APPWINDOW so a frameless window gets a taskbar button.
/// False off Windows, for a null handle or on failure.
bool set_appwindow(NativeWindow frame);

/// Loads the .ico at `path` at 64 and 32 pixels and sets them as the big and small icons.
/// True when at least one was set; false off Windows or when the file gives no icon.
bool set_window_icon(NativeWindow frame, const std::string& ico_path_utf8);

/// Rounds the window's corners: a region of (0, 0, w + 1, h + 1) with the diameter of
/// `round_corner_diameter`, w × h taken from the window rectangle. False off Windows or on failure.
bool round_corners(NativeWindow frame);

/// The window's rectangle on the screen (GetWindowRect) and the bounding box of its region
/// (GetWindowRgnBox, in the window's own pixels); nothing off Windows, for a window without a
/// region, or on failure.
std::optional<Rect> window_rect(NativeWindow frame);
std::optional<Rect> window_region_box(NativeWindow frame);

/// Whether a native message of a window (a MSG on Windows) says its size changed: WM_SIZE other
/// than a minimize, or WM_DPICHANGED. False off Windows or for a null message.
bool is_resize_message(const void* message);

/// Corner diameter for a w × h window: trunc(min(w, h) × 0.05) clamped to [28, 64]. Pure.
int round_corner_diameter(int width, int height);

/// ShowWindow(frame, SW_MINIMIZE); false off Windows or on failure.
bool minimize_window(NativeWindow frame);

// ---- Programs still running -------------------------------------------------------------------

/// Whether the lock file at `path` is held by a running program. Windows: opening it for delete with no
/// sharing fails with a sharing violation (a browser holds its profile's lock open while it runs). Off
/// Windows: anything stands at the path (a running browser keeps a link there, and removes it at exit).
/// A lock that cannot be judged otherwise counts as free.
bool lock_file_held(const std::string& path_utf8);

// ---- What Windows itself removes ---------------------------------------------------------------

/// A request to the shell to open something: the verb ("open") and what it opens, as UTF-8.
struct ShellRequest {
    std::string verb;
    std::string target;
};

/// The request `open_previous_installation_cleanup` sends: Windows' own Storage page in Settings
/// ("ms-settings:storagesense"), whose temporary files list offers the previous installation. Pure.
ShellRequest previous_installation_cleanup_request();

/// Asks Windows to open its own page that removes a previous installation (ShellExecuteW of
/// `previous_installation_cleanup_request`); true when the shell took the request. False off Windows
/// or on failure. The program never removes that installation itself.
bool open_previous_installation_cleanup();

/// Puts `sender` in the place of the shell for every later request (a test's own, which notes the
/// request and answers); an empty one gives the shell back.
void set_shell_request_sender(std::function<bool(const ShellRequest&)> sender);

// ---- Files an update replaces at the next restart ----------------------------------------------

/// The files the value `PendingFileRenameOperations` of HKLM\SYSTEM\CurrentControlSet\Control\Session
/// Manager names, as source or target, as Win32 paths in UTF-8 (`parse_pending_renames`). Read from the
/// system's own key, which only administrators and the system can change. None off Windows or on failure.
std::vector<std::string> pending_rename_paths();

/// The paths a REG_MULTI_SZ of pending renames names, given as its strings (empty ones included, as
/// the value pairs each source with a target that is empty for a delete): each non-empty string
/// without the "!" that asks for a replace and without the "\??\" prefix ("\??\UNC\" becomes "\\").
/// Pure.
std::vector<std::string> parse_pending_renames(const std::vector<std::string>& strings);

} // namespace platform
