// One copy of the program per user session: a named event in the session's namespace. The copy that made
// it keeps it and waits on it; a later start sets it, which asks for nothing but "show your window".
#include "platform.h"
#include "wide_text.h"

#include <memory>
#include <mutex>
#include <utility>

#include <windows.h>
// sddl.h needs windows.h first.
#include <sddl.h>

namespace platform {

namespace {

std::wstring event_name(const std::string& name_utf8) {
    return L"Local\\" + detail::to_wide(name_utf8);
}

// The user's SID as text, from the process token; empty on failure.
std::wstring token_user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    std::wstring sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        auto buffer = std::make_unique<unsigned char[]>(size);
        if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
            LPWSTR text = nullptr;
            if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
                sid = text;
                LocalFree(text);
            }
        }
    }
    CloseHandle(token);
    return sid;
}

// Who may set the event and wait on it: the user, whose unelevated starts an elevated copy's own default
// list would leave out, and the session's interactive users, for a copy elevated under another
// administrator's account. Medium integrity, so an unelevated start may write it. Nobody but SYSTEM and
// Administrators gets any other right; the creator's own handle has all it needs.
std::wstring event_sddl() {
    std::wstring sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x100002;;;IU)";
    const std::wstring user = token_user_sid();
    if (!user.empty())
        sddl += L"(A;;0x100002;;;" + user + L")";
    return sddl + L"S:(ML;;NW;;;ME)";
}

// Hands the foreground over to whichever copy shows its window next, then sets the event.
bool set_event(HANDLE event) {
    AllowSetForegroundWindow(ASFW_ANY);
    return SetEvent(event) != FALSE;
}

struct Claim {
    HANDLE event = nullptr;
    HANDLE wait = nullptr;
    std::function<void()> on_show;
};

std::mutex g_mutex;
std::unique_ptr<Claim> g_claim;

void CALLBACK show_requested(void* context, BOOLEAN /*timed_out*/) {
    static_cast<Claim*>(context)->on_show();
}

} // namespace

bool signal_session_instance(const std::string& name_utf8) {
    if (name_utf8.empty())
        return false;
    // A copy's own event always lets the user signal it (event_sddl). One this process may not open, or an
    // object of another type under the name, is no copy of the program's but something else squatting the
    // name: it must never keep the program from starting.
    const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name(name_utf8).c_str());
    if (event == nullptr)
        return false;
    set_event(event);
    CloseHandle(event);
    return true;
}

SessionClaim claim_session_instance(const std::string& name_utf8, std::function<void()> on_show) {
    if (name_utf8.empty() || !on_show)
        return SessionClaim::failed;
    std::lock_guard lock(g_mutex);
    if (g_claim)
        return SessionClaim::first;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(event_sddl().c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return SessionClaim::failed;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // Auto-reset: each start asks once, and requests that come before the wait begins are kept, not lost.
    const HANDLE event = CreateEventW(&attributes, FALSE, FALSE, event_name(name_utf8).c_str());
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    if (event == nullptr) {
        // Taken by something this process cannot open (refused, or not an event): the name is lost for
        // this session, and the program runs as its only copy.
        if (error == ERROR_ACCESS_DENIED && signal_session_instance(name_utf8))
            return SessionClaim::running;
        return SessionClaim::failed;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        set_event(event);
        CloseHandle(event);
        return SessionClaim::running;
    }
    auto claim = std::make_unique<Claim>();
    claim->event = event;
    claim->on_show = std::move(on_show);
    if (!RegisterWaitForSingleObject(&claim->wait, event, &show_requested, claim.get(), INFINITE, WT_EXECUTEDEFAULT)) {
        // Still the one copy; it only cannot hear later starts.
        claim->wait = nullptr;
    }
    g_claim = std::move(claim);
    return SessionClaim::first;
}

void release_session_instance() {
    std::unique_ptr<Claim> claim;
    {
        std::lock_guard lock(g_mutex);
        claim = std::move(g_claim);
    }
    if (!claim)
        return;
    // INVALID_HANDLE_VALUE: returns only once a call of on_show under way has ended.
    if (claim->wait != nullptr)
        UnregisterWaitEx(claim->wait, INVALID_HANDLE_VALUE);
    CloseHandle(claim->event);
}

} // namespace platform
