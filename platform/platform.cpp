#include "platform.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <utility>

namespace platform {

int round_corner_diameter(int width, int height) {
    // min(w, h) / 20 is trunc(min(w, h) × 0.05) without the rounding of a binary 0.05.
    return std::clamp(std::min(width, height) / 20, 28, 64);
}

namespace {

// Rights that let an account put a file in, replace or remove one, or hand itself those rights:
// FILE_WRITE_DATA / FILE_ADD_FILE, FILE_APPEND_DATA / FILE_ADD_SUBDIRECTORY, FILE_DELETE_CHILD, DELETE,
// WRITE_DAC, WRITE_OWNER, GENERIC_ALL, GENERIC_WRITE. A removed DLL counts: the loader then looks
// for it elsewhere.
constexpr std::uint32_t WRITE_RIGHTS =
    0x0002u | 0x0004u | 0x0040u | 0x00010000u | 0x00040000u | 0x00080000u | 0x10000000u | 0x40000000u;

// Of those, the rights that take an entry out of a path: removing or renaming it (FILE_DELETE_CHILD on
// its folder, DELETE on itself) and handing oneself rights (WRITE_DAC, WRITE_OWNER, GENERIC_ALL).
constexpr std::uint32_t PATH_RIGHTS = 0x0040u | 0x00010000u | 0x00040000u | 0x00080000u | 0x10000000u;

constexpr std::string_view EVERYONE = "S-1-1-0";
// CREATOR OWNER and CREATOR GROUP stand for someone else only in entries inherited by new objects;
// on the object itself they grant nothing.
constexpr std::array<std::string_view, 2> PLACEHOLDERS = {"S-1-3-0", "S-1-3-1"};
// OWNER RIGHTS: what the owner may do; judged with the owner.
constexpr std::string_view OWNER_RIGHTS = "S-1-3-4";

bool trusted(std::string_view sid) {
    return sid == "S-1-5-32-544"                                                       // Administrators
           || sid == "S-1-5-18"                                                        // SYSTEM
           || sid == "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"; // TrustedInstaller
}

std::optional<std::string> writer_with(const SecurityFacts& facts, std::uint32_t write_rights) {
    if (!facts.has_dacl)
        return std::string(EVERYONE);

    // Grants and entries of kinds this judgement does not know, which are taken at their word.
    for (std::size_t i = 0; i < facts.entries.size(); ++i) {
        const AccessEntry& entry = facts.entries[i];
        if (entry.inherit_only || entry.kind == AccessEntry::Kind::deny)
            continue;
        const std::string_view sid = entry.sid;
        const bool placeholder = std::find(PLACEHOLDERS.begin(), PLACEHOLDERS.end(), sid) != PLACEHOLDERS.end();
        if (trusted(sid) || sid == OWNER_RIGHTS || placeholder)
            continue;
        std::uint32_t rights = entry.mask & write_rights;
        if (rights == 0)
            continue;
        // Windows reads the list in order, so only a denial before this entry takes rights away again;
        // a denial to Everyone holds for every account.
        for (std::size_t j = 0; j < i; ++j) {
            const AccessEntry& before = facts.entries[j];
            if (before.kind == AccessEntry::Kind::deny && !before.inherit_only &&
                (before.sid == sid || before.sid == EVERYONE))
                rights &= ~before.mask;
        }
        if (rights != 0)
            return entry.sid;
    }
    // The owner may always rewrite the access list.
    if (!trusted(facts.owner_sid))
        return facts.owner_sid.empty() ? std::string("?") : facts.owner_sid;
    return std::nullopt;
}

} // namespace

std::optional<std::string> untrusted_writer(const SecurityFacts& facts) {
    return writer_with(facts, WRITE_RIGHTS);
}

std::optional<std::string> untrusted_path_writer(const SecurityFacts& facts) {
    return writer_with(facts, PATH_RIGHTS);
}

ShellRequest previous_installation_cleanup_request() {
    // Settings' Storage page: its temporary files list holds the previous installation, which only
    // Windows' own cleanup removes (with the means to go back to it).
    return {"open", "ms-settings:storagesense"};
}

namespace detail {
// The shell itself: ShellExecuteW on Windows (shell_win.cpp), false elsewhere.
bool send_to_shell(const ShellRequest& request);
} // namespace detail

namespace {
std::mutex g_sender_mutex;
std::function<bool(const ShellRequest&)> g_sender;
} // namespace

void set_shell_request_sender(std::function<bool(const ShellRequest&)> sender) {
    const std::lock_guard lock(g_sender_mutex);
    g_sender = std::move(sender);
}

bool open_previous_installation_cleanup() {
    const ShellRequest request = previous_installation_cleanup_request();
    std::function<bool(const ShellRequest&)> sender;
    {
        const std::lock_guard lock(g_sender_mutex);
        sender = g_sender;
    }
    return sender ? sender(request) : detail::send_to_shell(request);
}

std::vector<std::string> parse_pending_renames(const std::vector<std::string>& strings) {
    constexpr std::string_view NT_PREFIX = "\\??\\";
    constexpr std::string_view UNC = "UNC\\";
    std::vector<std::string> paths;
    // Sources and targets alike: a file either names is still the update's, so the pairing (and the
    // empty target of a delete) does not change what is left alone.
    for (std::string_view text : strings) {
        if (!text.empty() && text.front() == '!')
            text.remove_prefix(1);
        if (text.starts_with(NT_PREFIX)) {
            text.remove_prefix(NT_PREFIX.size());
            if (text.starts_with(UNC)) {
                text.remove_prefix(UNC.size());
                if (!text.empty())
                    paths.push_back("\\\\" + std::string(text));
                continue;
            }
        }
        if (!text.empty())
            paths.emplace_back(text);
    }
    return paths;
}

} // namespace platform
