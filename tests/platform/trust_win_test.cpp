// The Windows side of what the elevated program trusts: descriptors made from SDDL as Windows writes
// them, a real folder whose access lists the test sets, and the environment the toolkit reads.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <windows.h>
// The security headers need windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "elevation.h"
#include "platform.h"
#include "sddl_descriptor.h"
#include "wide_text.h"

namespace {

using testing_sddl::Descriptor;
using testing_sddl::TRUSTED_INSTALLER;

TEST(DescriptorUntrustedWriter, DescriptorsAsWindowsWritesThem) {
    const std::string ti = TRUSTED_INSTALLER;
    struct Case {
        std::string sddl;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        // Program Files as shipped.
        {"O:" + ti + "D:P(A;;FA;;;" + ti +
             ")(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)"
             "(A;;0x1200a9;;;AU)",
         std::nullopt},
        {"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", std::nullopt},
        {"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", "S-1-5-32-545"}, // Users may modify
        {"O:BAD:(A;;FA;;;BA)(A;;FA;;;WD)", "S-1-1-0"},            // Everyone
        {"O:SYD:(A;;GA;;;SY)(A;;GW;;;AU)", "S-1-5-11"},           // Authenticated Users, generic write
        {"O:BAD:(A;;FA;;;BA)(A;;0x2;;;S-1-5-21-7-7-7-1005)", "S-1-5-21-7-7-7-1005"}, // another user adds files
        {"O:BUD:(A;;FA;;;BA)", "S-1-5-32-545"},                                      // owned by Users
        {"O:BAD:(D;;FA;;;WD)(A;;FA;;;BU)", std::nullopt},                            // Everyone denied first
        {"O:BAD:(A;;FA;;;BU)(D;;FA;;;WD)", "S-1-5-32-545"},                          // denied too late
        {"O:BAD:(A;OICIIO;FA;;;BU)(A;;FA;;;SY)", std::nullopt},                      // for new children only
        {"O:BAD:(A;;FA;;;CO)(A;;FA;;;BA)", std::nullopt},                            // CREATOR OWNER on the object
        {"O:BAD:(A;;0x110;;;BU)", std::nullopt},                                     // attributes, extended attributes
        {"D:(A;;FA;;;BA)", "?"},                                                     // no owner to judge
    };
    for (const Case& c : cases) {
        const Descriptor descriptor(c.sddl);
        ASSERT_NE(descriptor.sd, nullptr) << c.sddl << ": " << GetLastError();
        EXPECT_EQ(platform::descriptor_untrusted_writer(descriptor.sd), c.expected) << c.sddl;
    }
    EXPECT_EQ(platform::descriptor_untrusted_writer(nullptr), "?");
}

// No access list, or a NULL one, lets everyone do everything; an empty one lets nobody do anything. Built
// by hand: Wine's SDDL parser turns "D:NO_ACCESS_CONTROL" into an empty list.
TEST(DescriptorUntrustedWriter, NoOrANullAccessListIsOpenToEveryone) {
    SECURITY_DESCRIPTOR sd{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    BYTE admins[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof(admins);
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, admins, FALSE));
    EXPECT_EQ(platform::descriptor_untrusted_writer(&sd), "S-1-1-0") << "no access list";
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    EXPECT_EQ(platform::descriptor_untrusted_writer(&sd), "S-1-1-0") << "a NULL access list";
    alignas(ACL) BYTE empty[sizeof(ACL)] = {};
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(empty), sizeof(empty), ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(empty), FALSE));
    EXPECT_EQ(platform::descriptor_untrusted_writer(&sd), std::nullopt) << "an empty access list";
}

// A program folder of the layout the installer writes, in the temporary folder.
class ProgramFolder : public testing::Test {
protected:
    std::filesystem::path root;

    void SetUp() override {
        root = std::filesystem::temp_directory_path() / (L"dustrova trust " + std::to_wstring(GetCurrentProcessId()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / L"platforms");
        std::ofstream(root / L"Dustrova.exe") << "MZ";
        std::ofstream(root / L"platforms" / L"qwindows.dll") << "MZ";
    }
    void TearDown() override {
        // Give the folder back to its maker so that it can be removed.
        for (const auto& p : {root / L"platforms" / L"qwindows.dll", root / L"platforms", root / L"Dustrova.exe", root})
            set(p, "D:(A;OICI;FA;;;WD)");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    static bool set(const std::filesystem::path& path, const std::string& sddl) {
        const Descriptor descriptor(sddl);
        if (descriptor.sd == nullptr)
            return false;
        SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
        if (sddl.rfind("O:", 0) == 0)
            what |= OWNER_SECURITY_INFORMATION;
        return SetFileSecurityW(path.c_str(), what, descriptor.sd) != FALSE;
    }
    static std::string owner_of(const std::filesystem::path& path) {
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                  nullptr, &sd) != ERROR_SUCCESS)
            return {};
        LPWSTR text = nullptr;
        std::string result;
        if (ConvertSidToStringSidW(owner, &text)) {
            result = platform::detail::to_utf8(text);
            LocalFree(text);
        }
        LocalFree(sd);
        return result;
    }
    static std::string dacl_of(const std::filesystem::path& path) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr, &sd) != ERROR_SUCCESS)
            return {};
        LPWSTR text = nullptr;
        std::string result;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                                 nullptr)) {
            result = platform::detail::to_utf8(text);
            LocalFree(text);
        }
        LocalFree(sd);
        return result;
    }
    std::string utf8(const std::filesystem::path& p) const { return platform::detail::to_utf8(p.wstring()); }
};

TEST_F(ProgramFolder, AFolderTheUserMadeIsOpen) {
    // Windows makes the creator the owner, and an owner may rewrite the access list; Wine reports the
    // current user as the owner of every file it did not get an access list for.
    const auto open = platform::writable_by_others_in(utf8(root));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->path, utf8(root));
    EXPECT_FALSE(open->account.empty());
}

TEST_F(ProgramFolder, OnlyTrustedAccountsIsClosedAndOneWritableDllOpensIt) {
    const std::string closed = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
    for (const auto& p : {root / L"platforms" / L"qwindows.dll", root / L"platforms", root / L"Dustrova.exe", root})
        ASSERT_TRUE(set(p, closed)) << utf8(p) << ": " << GetLastError();
    // Windows keeps the owner a member of Administrators sets; Wine keeps the access list but reports the
    // current user as the owner whatever was set, and an owner other than the trusted accounts opens the folder.
    const bool owner_kept = owner_of(root) == "S-1-5-32-544";
    const auto closed_folder = platform::writable_by_others_in(utf8(root));
    if (owner_kept) {
        EXPECT_EQ(closed_folder, std::nullopt);
    } else {
        ASSERT_TRUE(closed_folder.has_value());
        EXPECT_EQ(closed_folder->path, utf8(root));
        EXPECT_EQ(closed_folder->account.find("Users"), std::string::npos) << closed_folder->account;
    }

    // A plugin that Users may replace opens the whole folder, named by the plugin's path and the account.
    ASSERT_TRUE(set(root / L"platforms" / L"qwindows.dll", closed + "(A;;0x1301bf;;;BU)"));
    if (!owner_kept)
        GTEST_SKIP() << "this system does not keep the owner the test set (" << owner_of(root)
                     << "), so the folder is open by its owner before its plugins count";
    const auto open = platform::writable_by_others_in(utf8(root));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->path, utf8(root / L"platforms" / L"qwindows.dll"));
    EXPECT_NE(open->account.find("Users"), std::string::npos) << open->account;

    // So does a program folder where Everyone may add a file.
    ASSERT_TRUE(set(root / L"platforms" / L"qwindows.dll", closed));
    ASSERT_TRUE(set(root, closed + "(A;;0x2;;;WD)"));
    const auto folder = platform::writable_by_others_in(utf8(root));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->path, utf8(root));
    EXPECT_EQ(folder->account, "Everyone");
}

// The access list is read from the file itself: a list that lets Users write names Users, whoever owns it.
TEST_F(ProgramFolder, TheListIsReadFromTheFile) {
    const std::string users_write = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;BU)";
    ASSERT_TRUE(set(root, users_write)) << GetLastError();
    if (dacl_of(root).find(";;;BU)") == std::string::npos)
        GTEST_SKIP() << "this system did not keep the access list the test set (" << dacl_of(root) << ")";
    const auto open = platform::writable_by_others_in(utf8(root));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->path, utf8(root));
    EXPECT_NE(open->account.find("Users"), std::string::npos) << open->account;
}

TEST_F(ProgramFolder, AMissingFolderCountsAsOpen) {
    const auto open = platform::writable_by_others_in(utf8(root / L"no such folder"));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->account, "?");
}

TEST(ToolkitEnvironment, RemovedFromEveryCopyQtReads) {
    const char* names[] = {"QT_DUSTROVA_PLANTED", "qml2_dustrova_planted"};
    for (const char* name : names) {
        const std::wstring wide = platform::detail::to_wide(name);
        // One set through the C runtime (both its copies and the process block), one behind its back.
        if (name[0] == 'Q') {
            ASSERT_EQ(_wputenv_s(wide.c_str(), L"C:\\planted"), 0);
        } else {
            ASSERT_TRUE(SetEnvironmentVariableW(wide.c_str(), L"C:\\planted"));
        }
        const auto listed = platform::environment_names();
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
        EXPECT_EQ(desktop::toolkit_variables({name}).size(), 1u);

        EXPECT_TRUE(platform::remove_environment_variable(name)) << name;
        EXPECT_EQ(std::getenv(name), nullptr) << name;
        EXPECT_EQ(_wgetenv(wide.c_str()), nullptr) << name;
        EXPECT_EQ(GetEnvironmentVariableW(wide.c_str(), nullptr, 0), 0u) << name;
        EXPECT_EQ(platform::environment_variable(name), std::nullopt) << name;
    }
    EXPECT_FALSE(platform::remove_environment_variable(""));
    EXPECT_FALSE(platform::remove_environment_variable("A=B"));
}

// The program a task would run is the file this process runs from, known by what the system says of it and not
// by the text that named it: a byte-for-byte copy of the running program is another file.
TEST_F(ProgramFolder, AProgramFileIsJudgedByIdentityAndWhereItReallyLies) {
    using Rule = platform::ProgramFileVerdict::Rule;
    wchar_t running[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, running, MAX_PATH), 0u);
    const std::filesystem::path copy = root / L"Dustrova.com";
    ASSERT_TRUE(std::filesystem::copy_file(running, copy));
    const std::filesystem::path dotted = root / L"platforms" / L".." / L"Dustrova.com";

    const platform::ProgramFileVerdict self = platform::judge_program_file(utf8(running), true);
    EXPECT_NE(self.rule, Rule::not_the_same) << "the running program is itself";
    EXPECT_NE(self.rule, Rule::not_opened);
    EXPECT_EQ(_wcsicmp(platform::detail::to_wide(self.final_path).c_str(), running), 0) << self.final_path;

    struct Case {
        std::filesystem::path asked;
        bool running_image;
        Rule rule;
    };
    const Case cases[] = {
        {copy, true, Rule::not_the_same},  // the same bytes, another file
        {copy, false, Rule::changeable},   // a file of its own, in a folder the user made
        {dotted, false, Rule::changeable}, // named through "..": the final path is the folder's own
        {root / L"missing.com", false, Rule::not_opened},
    };
    for (const Case& c : cases) {
        const platform::ProgramFileVerdict verdict = platform::judge_program_file(utf8(c.asked), c.running_image);
        EXPECT_EQ(verdict.rule, c.rule) << utf8(c.asked);
        if (c.rule == Rule::changeable) {
            EXPECT_EQ(_wcsicmp(platform::detail::to_wide(verdict.final_path).c_str(), copy.c_str()), 0)
                << verdict.final_path;
            EXPECT_EQ(_wcsicmp(platform::detail::to_wide(verdict.where.path).c_str(), root.c_str()), 0)
                << "the folder the user made opens it: " << verdict.where.path;
        }
    }
}

// Wine keeps no access lists, so System32 reads as the user's own there and the program's folder cannot be
// judged; on Windows System32 is the system's, and a test program's folder in a build tree is the user's.
TEST(OwnFolder, JudgedOnceAndCalibratedOnSystem32) {
    using State = platform::OwnFolderVerdict::State;
    const platform::OwnFolderVerdict& verdict = platform::own_folder_verdict();
    EXPECT_EQ(&verdict, &platform::own_folder_verdict()) << "judged once";
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
        EXPECT_EQ(verdict.state, State::unknowable);
        EXPECT_FALSE(verdict.where.path.empty());
    } else {
        EXPECT_NE(verdict.state, State::unknowable) << verdict.where.path << " " << verdict.where.account;
    }
}

TEST(WindowsRights, TokenAnswersComeBack) {
    // Wine's user is an administrator with an elevated token; a real Windows may say either.
    platform::process_elevated();
    EXPECT_TRUE(platform::restrict_library_search());
    // The system's own libraries still load by name afterwards.
    HMODULE version = LoadLibraryW(L"version.dll");
    EXPECT_NE(version, nullptr);
    if (version != nullptr)
        FreeLibrary(version);
}

} // namespace
