// Whether the user's own unelevated programs could empty a folder, judged on descriptors made from
// SDDL as Windows sets them on the real folders, and checked against the system's own AccessCheck with
// Wine's limited token.

#include <cstdio>
#include <optional>
#include <string>

#include <windows.h>
// The security headers need windows.h first.
#include <sddl.h>

#include <gtest/gtest.h>

#include "platform.h"
#include "sddl_descriptor.h"
#include "security_facts.h"
#include "wide_text.h"

namespace {

constexpr const char* USER = "S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr const char* OTHER = "S-1-5-21-1004336348-1177238915-682003330-1013";
using testing_sddl::Descriptor;
using testing_sddl::TRUSTED_INSTALLER;

// A standard user's limited token: Administrators only denies.
platform::TokenAccounts limited_user() {
    return {
        USER, {"S-1-1-0", "S-1-5-32-545", "S-1-5-4", "S-1-2-1", "S-1-5-11", "S-1-5-15", "S-1-2-0"}, {"S-1-5-32-544"}};
}

// The system drive's root as Windows sets it; what a folder an installer or an administrator makes at
// the top of the drive inherits.
const std::string ROOT_INHERITED = "(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;;0x1301bf;;;AU)"
                                   "(A;OICIIO;SDGXGWGR;;;AU)";

TEST(TokenMayEmpty, FoldersAsWindowsSetsThem) {
    const std::string user = USER, other = OTHER, ti = TRUSTED_INSTALLER;
    struct Case {
        const char* what;
        std::string sddl;
        bool may;
    };
    const Case cases[] = {
        {"Config.msi: SYSTEM and Administrators only", "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {"another user's folder in $Recycle.Bin, owned by that user",
         "O:" + other + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + other + ")", false},
        {"$Recycle.Bin itself", "O:SYD:P(A;;0x1201ad;;;WD)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {"Recovery", "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {"C:\\Python312 made by an all-users install: the root's inherited list", "O:BAD:AI" + ROOT_INHERITED, false},
        {"C:\\inetpub",
         "O:" + ti + "D:P(A;OICI;FA;;;" + ti +
             ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
             "(A;OICI;0x1200a9;;;BU)(A;OICIIO;FA;;;CO)",
         false},
        {"C:\\Temp an administrator made for everyone", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)",
         true},
        {"a D:\\Temp the user made: owned by the user", "O:" + user + "D:AI" + ROOT_INHERITED, true},
        {"the user's Temp", "O:" + user + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + ")", true},
        {"the user's Temp owned by Administrators, the user's entry inherited",
         "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" + user + ")", true},
        {"Administrators' full control is no right of the limited token", "O:SYD:(A;;FA;;;BA)", false},
        {"owned by Administrators: not the limited token's", "O:BAD:(A;;0x1200a9;;;BU)", false},
        {"delete-child alone is enough", "O:SYD:(A;;0x40;;;BU)", true},
        {"generic all", "O:SYD:(A;;GA;;;AU)", true},
        {"modify has no delete-child", "O:SYD:(A;;0x1301bf;;;BU)", false},
        {"for new children only", "O:SYD:(A;OICIIO;FA;;;BU)", false},
        {"denied to Users first", "O:SYD:(D;;0x40;;;BU)(A;;FA;;;" + user + ")", false},
        {"denied too late", "O:SYD:(A;;FA;;;" + user + ")(D;;0x40;;;BU)", true},
        {"denied to Administrators, deny-only in the token", "O:SYD:(D;;FA;;;BA)(A;;FA;;;AU)", false},
        {"OWNER RIGHTS narrows what the owner may", "O:" + user + "D:(A;;0x1200a9;;;OW)", false},
        {"no access list entries, owned by another", "O:SYD:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Descriptor descriptor(c.sddl);
        ASSERT_NE(descriptor.sd, nullptr) << c.sddl << ": " << GetLastError();
        bool readable = false;
        const platform::SecurityFacts facts = platform::detail::security_facts_of(descriptor.sd, readable);
        ASSERT_TRUE(readable);
        EXPECT_EQ(platform::token_may_empty(facts, limited_user()), c.may) << c.sddl;
    }
    // No user: nothing is vouched for.
    bool readable = false;
    const Descriptor open("O:SYD:(A;;FA;;;WD)");
    EXPECT_FALSE(platform::token_may_empty(platform::detail::security_facts_of(open.sd, readable), {}));
}

// Whose a folder is, judged for the right account: another profile's Temp is that profile's user's to
// empty, never the administrator's who runs --all-profiles; a token with no linked half (SYSTEM, the
// built-in Administrator, UAC off) counts its own user, not its Administrators group.
TEST(TokenMayEmpty, EachProfileForItsOwnUserAndNeverThroughAdministrators) {
    const std::string user = USER, other = OTHER;
    const std::string admin = "S-1-5-21-1004336348-1177238915-682003330-500";
    // An administrator's full token and the same without a split, as the task under SYSTEM or UAC off has it.
    const platform::TokenAccounts admin_full = {admin, {"S-1-1-0", "S-1-5-32-544", "S-1-5-32-545", "S-1-5-11"}, {}};
    const platform::TokenAccounts system_full = {"S-1-5-18", {"S-1-5-32-544", "S-1-1-0", "S-1-5-11"}, {}};
    const std::string other_temp =
        "O:" + other + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + other + ")"; // as Windows makes it
    const std::string users_temp = "O:" + user + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + ")";
    const std::string windows_temp = "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x100026;;;BU)";
    struct Case {
        const char* what;
        std::string sddl;
        platform::TokenAccounts token;
        bool may;
    };
    const Case cases[] = {
        {"another profile's Temp, for that profile's user", other_temp, platform::standard_user_of(other), true},
        {"another profile's Temp, for the administrator's limited token", other_temp, limited_user(), false},
        {"another profile's Temp, for the administrator's token without its admin groups", other_temp,
         platform::without_administrators(admin_full), false},
        {"the user's own Temp, for the user", users_temp, platform::standard_user_of(user), true},
        {"another user's folder inside the user's Temp, for the user",
         "O:" + other + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + other + ")",
         platform::standard_user_of(user), false},
        {"SYSTEM's own Temp, for SYSTEM without Administrators", "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
         platform::without_administrators(system_full), true},
        {"a folder only Administrators may empty, for SYSTEM without Administrators", "O:BAD:P(A;OICI;FA;;;BA)",
         platform::without_administrators(system_full), false},
        {"the Windows folder's Temp, for the profile's user", windows_temp, platform::standard_user_of(other), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Descriptor descriptor(c.sddl);
        ASSERT_NE(descriptor.sd, nullptr) << c.sddl;
        bool readable = false;
        const platform::SecurityFacts facts = platform::detail::security_facts_of(descriptor.sd, readable);
        ASSERT_TRUE(readable);
        EXPECT_EQ(platform::token_may_empty(facts, c.token), c.may) << c.sddl;
    }
}

// Wine's elevated process has a limited token linked to it; for lists whose owner is not the user the
// judgement agrees with AccessCheck asked for FILE_DELETE_CHILD on it.
TEST(TokenMayEmpty, AgreesWithAccessCheckOnTheLinkedToken) {
    if (!platform::process_elevated())
        GTEST_SKIP() << "not elevated: no linked token to compare with";
    const std::optional<platform::TokenAccounts> limited = platform::limited_token_groups();
    ASSERT_TRUE(limited.has_value());
    EXPECT_FALSE(limited->user.empty());
    std::string accounts = "user " + limited->user + "; enabled";
    for (const std::string& sid : limited->enabled)
        accounts += " " + sid;
    accounts += "; deny-only";
    for (const std::string& sid : limited->deny_only)
        accounts += " " + sid;
    std::printf("limited token: %s\n", accounts.c_str());
    // On Windows Administrators is deny-only there; Wine 8 leaves it enabled, so only the agreement with
    // AccessCheck on the same token is checked.
    HANDLE own = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own));
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size));
    CloseHandle(own);
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (const char* sddl :
         {"O:SYG:SYD:(A;;FA;;;BA)", "O:SYG:SYD:(A;;FA;;;BU)", "O:SYG:SYD:(A;;0x1301bf;;;AU)",
          "O:SYG:SYD:(D;;FA;;;BA)(A;;FA;;;WD)", "O:SYG:SYD:(A;;0x40;;;WD)", "O:SYG:SYD:(A;OICIIO;FA;;;WD)"}) {
        SCOPED_TRACE(sddl);
        const Descriptor descriptor(sddl);
        ASSERT_NE(descriptor.sd, nullptr);
        PRIVILEGE_SET privileges{};
        DWORD privileges_size = sizeof privileges;
        DWORD granted = 0;
        BOOL status = FALSE;
        ASSERT_TRUE(AccessCheck(descriptor.sd, linked.LinkedToken, FILE_DELETE_CHILD, &mapping, &privileges,
                                &privileges_size, &granted, &status))
            << GetLastError();
        bool readable = false;
        EXPECT_EQ(platform::token_may_empty(platform::detail::security_facts_of(descriptor.sd, readable), *limited),
                  status != FALSE);
    }
    CloseHandle(linked.LinkedToken);
}

} // namespace
