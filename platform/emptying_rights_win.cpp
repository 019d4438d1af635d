// What the user's own unelevated programs act as, and whether they could empty an open folder.

#include "platform.h"

#include <algorithm>
#include <cstddef>

#include <windows.h>
// The security headers need windows.h first.
#include <sddl.h>

#include "security_facts.h"
#include "wide_text.h"

namespace platform {

namespace {

using detail::Handle;
using detail::sid_text;

// A token's information of one class, in a buffer of the size it asks for.
std::vector<unsigned char> token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, kind, buffer.data(), size, &size))
        return {};
    return buffer;
}

// The user and groups of `token`, as they grant and deny.
std::optional<TokenAccounts> accounts_of(HANDLE token) {
    const auto user = token_information(token, TokenUser);
    const auto groups = token_information(token, TokenGroups);
    if (user.empty() || groups.empty())
        return std::nullopt;
    TokenAccounts out;
    out.user = sid_text(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    if (out.user.empty())
        return std::nullopt;
    const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; ++i) {
        const SID_AND_ATTRIBUTES& group = list->Groups[i];
        const std::string sid = sid_text(group.Sid);
        if (sid.empty())
            continue;
        if (group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY)
            out.deny_only.push_back(sid);
        else if (group.Attributes & SE_GROUP_ENABLED)
            out.enabled.push_back(sid);
    }
    return out;
}

// Whether the token is one of a pair that UAC split (full or limited), not one with no other half.
bool split_by_uac(HANDLE token) {
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    return GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size) &&
           type != TokenElevationTypeDefault;
}

} // namespace

std::optional<TokenAccounts> limited_token_groups() {
    if (!process_elevated())
        return std::nullopt;
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return std::nullopt;
    const Handle own(raw);
    // SYSTEM, the built-in Administrator, UAC turned off: no other half to ask. The process's own user
    // then counts, without what its administrator groups grant.
    if (!split_by_uac(own.get())) {
        const std::optional<TokenAccounts> accounts = accounts_of(own.get());
        return accounts ? std::optional<TokenAccounts>(without_administrators(*accounts)) : std::nullopt;
    }
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    // An identification token: enough to read its groups (and for AccessCheck), never to act as it.
    if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &size) || !linked.LinkedToken)
        return std::nullopt;
    const Handle limited(linked.LinkedToken);
    return accounts_of(limited.get());
}

std::string process_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const Handle own(raw);
    const auto user = token_information(own.get(), TokenUser);
    return user.empty() ? std::string() : sid_text(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

bool handle_may_be_emptied_by(void* handle, const TokenAccounts& token) {
    return FolderJudge(token).may_empty(handle);
}

bool FolderJudge::may_empty(void* handle) {
    constexpr SECURITY_INFORMATION WHAT = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (_read.empty())
        _read.resize(512);
    DWORD needed = 0;
    // A self-relative descriptor, in the buffer; a larger one asks for the size it needs.
    if (!GetKernelObjectSecurity(static_cast<HANDLE>(handle), WHAT, _read.data(), static_cast<DWORD>(_read.size()),
                                 &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= _read.size())
            return false;
        _read.resize(needed);
        if (!GetKernelObjectSecurity(static_cast<HANDLE>(handle), WHAT, _read.data(), static_cast<DWORD>(_read.size()),
                                     &needed))
            return false;
    }
    if (!IsValidSecurityDescriptor(_read.data()))
        return false;
    const std::size_t length = std::min<std::size_t>(GetSecurityDescriptorLength(_read.data()), _read.size());
    if (!_last.empty() && length == _last.size() && std::equal(_last.begin(), _last.end(), _read.begin()))
        return _last_verdict;
    bool readable = false;
    const SecurityFacts facts = detail::security_facts_of(_read.data(), readable);
    _last_verdict = readable && token_may_empty(facts, _token);
    _last.assign(_read.begin(), _read.begin() + static_cast<std::ptrdiff_t>(length));
    return _last_verdict;
}

} // namespace platform
