// Requests the program hands to Windows, checked where they leave it: Wine has neither Settings nor
// Windows' cleanup, so the request is what a test can see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform.h"

namespace {

TEST(PreviousInstallation, OpensWindowsOwnStoragePage) {
    std::vector<platform::ShellRequest> sent;
    // The sender captures `sent` by reference, so it must not outlive this test. Returning true
    // stands for a request that Windows accepted.
    platform::set_shell_request_sender([&](const platform::ShellRequest& request) {
        sent.push_back(request);
        return true;
    });
    const bool opened = platform::open_previous_installation_cleanup();
    // Reset before the assertions, because a failing ASSERT_EQ leaves the test at once and would
    // keep a sender with a dangling reference.
    platform::set_shell_request_sender({});
    EXPECT_TRUE(opened);
    // Must be an ASSERT: with nothing sent, sent[0] below would read past the end.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].verb, "open");
    EXPECT_EQ(sent[0].target, "ms-settings:storagesense");
}

TEST(PreviousInstallation, ASenderThatFailsIsTold) {
    platform::set_shell_request_sender([](const platform::ShellRequest&) { return false; });
    EXPECT_FALSE(platform::open_previous_installation_cleanup());
    platform::set_shell_request_sender({});
}

struct RenameCase {
    const char* what;
    std::vector<std::string> strings;
    std::vector<std::string> paths;
};

TEST(PendingRenames, EveryNamedFileOnceAsAWin32Path) {
    const RenameCase cases[] = {
        {"a delete: the target is empty", {"\\??\\C:\\Windows\\Temp\\old.dll", ""}, {"C:\\Windows\\Temp\\old.dll"}},
        {"a replace: source and target, the target asking to replace",
         {"\\??\\C:\\Users\\a\\AppData\\Local\\Temp\\new.sys", "!\\??\\C:\\Windows\\System32\\x.sys"},
         {"C:\\Users\\a\\AppData\\Local\\Temp\\new.sys", "C:\\Windows\\System32\\x.sys"}},
        {"several pairs, the value's closing empty string too",
         {"\\??\\C:\\a", "", "\\??\\C:\\b", "\\??\\C:\\c", "", ""},
         {"C:\\a", "C:\\b", "C:\\c"}},
        {"a share", {"\\??\\UNC\\server\\share\\f", ""}, {"\\\\server\\share\\f"}},
        {"no prefix at all", {"C:\\plain", ""}, {"C:\\plain"}},
        {"nothing", {}, {}},
    };
    for (const RenameCase& c : cases)
        EXPECT_EQ(platform::parse_pending_renames(c.strings), c.paths) << c.what;
}

} // namespace
