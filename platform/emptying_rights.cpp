// Whether a token could empty a folder, judged on the folder's owner and access list alone.

#include "platform.h"

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

constexpr std::uint32_t FILE_DELETE_CHILD_RIGHT = 0x0040u;
constexpr std::uint32_t GENERIC_ALL_RIGHT = 0x10000000u;
constexpr std::string_view EVERYONE = "S-1-1-0";
constexpr std::string_view OWNER_RIGHTS = "S-1-3-4";

bool listed(const std::vector<std::string>& sids, std::string_view sid) {
    return std::find(sids.begin(), sids.end(), sid) != sids.end();
}

// Entries that grant: the user and enabled groups (Everyone is in every token, listed or not).
bool grants_to(const TokenAccounts& token, std::string_view sid) {
    return sid == token.user || sid == EVERYONE || listed(token.enabled, sid);
}

// Entries that deny: those and the deny-only groups too.
bool denies_to(const TokenAccounts& token, std::string_view sid) {
    return grants_to(token, sid) || listed(token.deny_only, sid);
}

} // namespace

bool token_may_empty(const SecurityFacts& facts, const TokenAccounts& token) {
    if (token.user.empty())
        return false;
    if (!facts.has_dacl)
        return true;
    const bool owner_rights_listed = std::any_of(facts.entries.begin(), facts.entries.end(),
                                                 [](const AccessEntry& e) { return e.sid == OWNER_RIGHTS; });
    // An owner may always rewrite the list, unless an OWNER RIGHTS entry says what an owner may instead.
    if (!owner_rights_listed && !facts.owner_sid.empty() &&
        (facts.owner_sid == token.user || listed(token.enabled, facts.owner_sid)))
        return true;
    for (const AccessEntry& entry : facts.entries) {
        if (entry.inherit_only)
            continue;
        if (entry.kind == AccessEntry::Kind::other)
            return false; // a kind not judged here: nothing after it is taken as granted
        const bool names_right = (entry.mask & (FILE_DELETE_CHILD_RIGHT | GENERIC_ALL_RIGHT)) != 0;
        if (!names_right)
            continue;
        const bool owner_entry = entry.sid == OWNER_RIGHTS && !facts.owner_sid.empty() &&
                                 (facts.owner_sid == token.user || listed(token.enabled, facts.owner_sid));
        if (entry.kind == AccessEntry::Kind::deny && (denies_to(token, entry.sid) || owner_entry))
            return false;
        if (entry.kind == AccessEntry::Kind::allow && (grants_to(token, entry.sid) || owner_entry))
            return true;
    }
    return false;
}

TokenAccounts without_administrators(TokenAccounts token) {
    // Administrators, and the groups that mark an administrator's logon; the rest stay as they are.
    const auto administrative = [](const std::string& sid) {
        return sid == "S-1-5-32-544" || sid == "S-1-5-114" ||
               (sid.rfind("S-1-5-21-", 0) == 0 && (sid.ends_with("-512") || sid.ends_with("-519")));
    };
    std::vector<std::string> kept;
    for (std::string& sid : token.enabled) {
        if (administrative(sid))
            token.deny_only.push_back(std::move(sid));
        else
            kept.push_back(std::move(sid));
    }
    token.enabled = std::move(kept);
    return token;
}

TokenAccounts standard_user_of(const std::string& user_sid) {
    TokenAccounts token;
    token.user = user_sid;
    // Users, Authenticated Users, Everyone and INTERACTIVE: what every standard user's token holds.
    token.enabled = {"S-1-5-32-545", "S-1-5-11", "S-1-1-0", "S-1-5-4"};
    return token;
}

} // namespace platform
