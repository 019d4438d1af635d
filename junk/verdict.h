#pragma once

// What was decided about a row's place, and why: a state, the rule that decided it (a short stable key,
// the same in the window's tooltip, the console's lines and the JSON) and the folder it was decided at.

#include <string>
#include <string_view>

namespace junk {

/// Why a row's place may hold nothing, for the window and the console to tell.
enum class PlaceState {
    found,   // the folder (or the recycle bin) is there and is measured
    missing, // not set, or no such folder
    refused, // a protected or system folder, a root, a path with ".."
    shared,  // the same folder as an earlier row, which measures and empties it
};

/// The rules, by their stable keys.
namespace rule {
inline constexpr std::string_view UNSET = "unset";                         // no variable names the folder
inline constexpr std::string_view NOT_ABSOLUTE = "not-absolute";           // a text that names no folder of its own
inline constexpr std::string_view ABSENT = "absent";                       // no folder there (or not one to open)
inline constexpr std::string_view DOT_PART = "dot-part";                   // a "." or ".." part
inline constexpr std::string_view SHARE = "share";                         // a network share or volume
inline constexpr std::string_view ROOT = "root";                           // a drive, file-system or share root
inline constexpr std::string_view PROTECTED = "protected";                 // a protected folder
inline constexpr std::string_view HOLDS_PROTECTED = "holds-protected";     // a folder above a protected one
inline constexpr std::string_view SYSTEM_TREE = "system-tree";             // inside a system tree, no opening
inline constexpr std::string_view WAY_UP = "way-up";                       // the way up to the root broke off
inline constexpr std::string_view SYSTEM_ATTRIBUTE = "system-attribute";   // Windows' own folder at a volume's top
inline constexpr std::string_view USER_CANNOT_EMPTY = "user-cannot-empty"; // the user could not empty it alone
inline constexpr std::string_view OUTSIDE_PROFILE = "outside-profile";     // not inside the profile it is for
inline constexpr std::string_view SHARED = "shared";                       // another row holds the same folder
inline constexpr std::string_view NO_RIGHTS = "no-rights";                 // needs administrator rights
inline constexpr std::string_view MOVED = "moved";                         // not the folder judged at start
inline constexpr std::string_view FAILED = "failed";                       // the walk failed
inline constexpr std::string_view BROWSER_RUNNING = "browser-running";     // its browser holds the profile's lock
inline constexpr std::string_view WINDOWS_ONLY = "windows-only";           // exists only on Windows
inline constexpr std::string_view OWN_FOLDER = "own-folder"; // with rights, the program's own folder others can change
} // namespace rule

/// A judgement: what, by which rule (empty when found) and at which folder (UTF-8; empty when none).
struct Verdict {
    PlaceState state = PlaceState::found;
    std::string_view rule;
    std::string folder;
};

} // namespace junk
