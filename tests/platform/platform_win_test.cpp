// The Win32 side on a real system (or Wine): registry, shell, and a window made by the test.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
// The shell headers need windows.h first.
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "elevation.h"
#include "platform.h"
#include "wide_text.h"

namespace {

using platform::NativeWindow;

NativeWindow handle(HWND hwnd) {
    return reinterpret_cast<NativeWindow>(hwnd);
}

TEST(WindowsPlatform, IsWindows) {
    EXPECT_TRUE(platform::is_windows());
}

TEST(WideText, RoundTripsAndReplacesInvalidBytes) {
    const std::string text = "Sampah ✓ é → 𝄞";
    const std::wstring wide = platform::detail::to_wide(text);
    EXPECT_EQ(wide, L"Sampah \u2713 \u00e9 \u2192 \U0001D11E");
    EXPECT_EQ(platform::detail::to_utf8(wide), text);
    EXPECT_EQ(platform::detail::to_wide(""), L"");
    EXPECT_EQ(platform::detail::to_utf8(L""), "");
    EXPECT_EQ(platform::detail::to_wide("a\xff"
                                        "b"),
              L"a\uFFFDb");
}

TEST(WindowsPlatform, ProcessIdentity) {
    const std::string path = platform::executable_path();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(platform::detail::to_wide(path))));
    EXPECT_EQ(std::filesystem::path(platform::detail::to_wide(path)).filename(), L"platform_tests.exe");

    const std::vector<std::string> args = platform::command_line_arguments();
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args.front().find("platform_tests"), std::string::npos) << args.front();

    EXPECT_TRUE(desktop::set_process_identity());
    EXPECT_FALSE(platform::set_app_user_model_id(""));
    platform::is_admin(); // any answer will do; it must simply come back
}

// The system's own splitter must give back exactly the arguments that went in.
TEST(WindowsElevation, ParametersSplitBackIntoTheSameArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"a", "b c"},
        {""},
        {R"(say "hi")", "x"},
        {R"(C:\dir\)", "next"},
        {R"(C:\a b\)"},
        {R"(a\"b)", R"(a\\"b)", R"(\)"},
        {R"(\\server\share\)", "sampah ✓ é"},
        {R"(")", R"("")", "a\tb"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::vector<std::string> args = {"Dustrova.exe"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const std::wstring line = L"Dustrova.exe " + platform::detail::to_wide(desktop::elevation_parameters(args));

        int count = 0;
        LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(split, nullptr);
        std::vector<std::string> back;
        for (int i = 1; i < count; ++i)
            back.push_back(platform::detail::to_utf8(split[i]));
        LocalFree(split);
        EXPECT_EQ(back, arguments) << platform::detail::to_utf8(line);
    }
}

// The copy is this test program itself, told to run no test and to write its (empty) report into
// a folder whose name needs quoting: the report shows that it started and got its arguments whole.
// The name stays ASCII because GoogleTest reads the copy's ANSI argv.
// Wine never prompts (IsUserAnAdmin is true there), so a refused prompt cannot be shown here.
TEST(WindowsElevation, StartsACopyThatGetsTheSameArguments) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (L"dustrova elevate " + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::filesystem::path report = folder / L"report.xml";
    const std::vector<std::string> args = {"platform_tests.exe", "--gtest_filter=NoSuchSuite.NoSuchTest",
                                           "--gtest_output=xml:" + platform::detail::to_utf8(report.wstring())};

    ASSERT_EQ(platform::run_elevated(desktop::elevation_parameters(args)), platform::Elevation::started);

    // The copy runs on its own; it is given a generous minute on a loaded machine.
    const DWORD deadline = GetTickCount() + 60'000;
    std::error_code ec;
    while (!std::filesystem::exists(report, ec) && static_cast<LONG>(deadline - GetTickCount()) > 0)
        Sleep(50);
    ASSERT_TRUE(std::filesystem::exists(report, ec)) << "no report from the elevated copy";
    std::string text;
    for (int attempt = 0; attempt < 200 && text.find("</testsuites>") == std::string::npos; ++attempt) {
        Sleep(50);
        std::ifstream in(report, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(text.find("tests=\"0\""), std::string::npos) << text;
    std::filesystem::remove_all(folder, ec);
}

class RunValue : public testing::Test {
protected:
    static constexpr const char* NAME = "Dustrova.platform_tests";
    void SetUp() override { ASSERT_TRUE(platform::delete_run_value(NAME)); }
    void TearDown() override { platform::delete_run_value(NAME); }
};

TEST_F(RunValue, RoundTrip) {
    const std::string data = R"("C:\Program Files\Dustrova ✓\Dustrova.exe")";
    EXPECT_FALSE(platform::run_value_exists(NAME));
    EXPECT_EQ(platform::read_run_value(NAME), std::nullopt);

    ASSERT_TRUE(platform::write_run_value(NAME, data));
    EXPECT_TRUE(platform::run_value_exists(NAME));
    EXPECT_EQ(platform::read_run_value(NAME), data);

    // Written again, it is replaced rather than doubled.
    // Appended piecewise: GCC 12 gives a false -Wrestrict for "\"" + std::string.
    std::string quoted_self = "\"";
    quoted_self += platform::executable_path();
    quoted_self += '"';
    ASSERT_TRUE(platform::write_run_value(NAME, quoted_self));
    EXPECT_EQ(platform::read_run_value(NAME), quoted_self);

    EXPECT_TRUE(platform::delete_run_value(NAME));
    EXPECT_FALSE(platform::run_value_exists(NAME));
    EXPECT_EQ(platform::read_run_value(NAME), std::nullopt);
    EXPECT_TRUE(platform::delete_run_value(NAME)); // already absent: still a success
}

TEST_F(RunValue, EmptyNameNeverTouchesTheKeysDefaultValue) {
    EXPECT_FALSE(platform::write_run_value("", "x"));
    EXPECT_FALSE(platform::run_value_exists(""));
    EXPECT_EQ(platform::read_run_value(""), std::nullopt);
    EXPECT_FALSE(platform::delete_run_value(""));
}

// Emptying is not tried here: it would empty the bins of the machine running the tests.
TEST(WindowsPlatform, RecycleBinQueryComesBack) {
    const std::optional<std::int64_t> size = platform::query_recycle_bin_size();
    if (size) {
        EXPECT_GE(*size, 0);
    }
}

TEST(WindowsPlatform, WorkAreaIsNotEmpty) {
    const std::optional<platform::Rect> area = platform::work_area();
    ASSERT_TRUE(area.has_value());
    EXPECT_GT(area->right - area->left, 0);
    EXPECT_GT(area->bottom - area->top, 0);
}

// A 32 × 32 icon file with one 32-bit image, enough for LoadImageW to read.
void write_icon(const std::filesystem::path& path) {
    constexpr std::uint32_t SIDE = 32;
    std::vector<std::uint8_t> image;
    auto put16 = [&image](std::uint32_t v) {
        image.push_back(static_cast<std::uint8_t>(v));
        image.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    const std::uint32_t pixels = SIDE * SIDE * 4;
    const std::uint32_t mask = SIDE * 4; // 1 bit per pixel, rows padded to 32 bits
    const std::uint32_t bitmap = 40 + pixels + mask;
    put16(0), put16(1), put16(1);                                 // icon directory: one image
    image.push_back(SIDE), image.push_back(SIDE), put16(0);       // width, height, colours, reserved
    put16(1), put16(32), put32(bitmap), put32(6 + 16);            // planes, bits, size, offset
    put32(40), put32(SIDE), put32(SIDE * 2), put16(1), put16(32); // header: height counts the mask
    put32(0), put32(pixels + mask), put32(0), put32(0), put32(0), put32(0);
    for (std::uint32_t i = 0; i < SIDE * SIDE; ++i)
        put32(0xff1fb6d9); // opaque cyan, BGRA
    image.insert(image.end(), mask, 0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

class NativeWindowTest : public testing::Test {
protected:
    static constexpr const wchar_t* CLASS = L"DustrovaPlatformTest";

    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = CLASS;
        RegisterClassW(&wc); // already registered by an earlier case is fine
        // Frameless and a tool window at first, like a toolkit window before the fix.
        _window = CreateWindowExW(WS_EX_TOOLWINDOW, CLASS, L"Dustrova", WS_POPUP | WS_VISIBLE, 40, 30, 560, 778,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(_window, nullptr);
        _folder =
            std::filesystem::temp_directory_path() / ("dustrova-platform-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(_folder);
    }

    void TearDown() override {
        for (HWND w : _more)
            DestroyWindow(w);
        if (_window != nullptr)
            DestroyWindow(_window);
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    HWND make(DWORD style, HWND parent_or_owner) {
        HWND w = CreateWindowExW(0, CLASS, L"", style, 0, 0, 100, 80, parent_or_owner, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        if (w != nullptr)
            _more.push_back(w);
        return w;
    }

    HWND _window = nullptr;
    std::vector<HWND> _more;
    std::filesystem::path _folder;
};

TEST_F(NativeWindowTest, SetAppwindowGivesATaskbarStyle) {
    ASSERT_TRUE(platform::set_appwindow(handle(_window)));
    const LONG style = GetWindowLongW(_window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_EX_APPWINDOW);
    EXPECT_FALSE(style & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(platform::set_appwindow(0));
}

TEST_F(NativeWindowTest, OuterFrameIsTheTopLevelWindowNeverTheOwner) {
    EXPECT_EQ(platform::outer_frame(handle(_window)), handle(_window));

    const HWND child = make(WS_CHILD | WS_VISIBLE, _window);
    ASSERT_NE(child, nullptr);
    const HWND grandchild = make(WS_CHILD | WS_VISIBLE, child);
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(platform::outer_frame(handle(child)), handle(_window));
    EXPECT_EQ(platform::outer_frame(handle(grandchild)), handle(_window));

    const HWND owned = make(WS_POPUP, _window);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(platform::outer_frame(handle(owned)), handle(owned));

    EXPECT_EQ(platform::outer_frame(0), 0u);
}

TEST_F(NativeWindowTest, RoundCornersSetsARoundedRegion) {
    ASSERT_TRUE(platform::round_corners(handle(_window)));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(_window, region), ERROR);
    EXPECT_TRUE(PtInRegion(region, 280, 389));
    EXPECT_TRUE(PtInRegion(region, 14, 1));    // the straight top edge
    EXPECT_TRUE(PtInRegion(region, 559, 400)); // the right edge is inside: the region is w + 1 wide
    EXPECT_FALSE(PtInRegion(region, 0, 0));    // the corners are cut away
    EXPECT_FALSE(PtInRegion(region, 559, 777));
    DeleteObject(region);

    EXPECT_FALSE(platform::round_corners(0));
}

TEST_F(NativeWindowTest, TheRegionIsMadeForTheSizeTheWindowHasNow) {
    // The window's device pixels at 100, 125, 150 and 200 %, and one shortened to fit a low screen.
    struct Case {
        int width;
        int height;
    };
    const Case cases[] = {{560, 778}, {700, 973}, {840, 1167}, {1120, 1556}, {840, 1080}, {560, 778}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(SetWindowPos(_window, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER));
        const auto rect = platform::window_rect(handle(_window));
        ASSERT_TRUE(rect.has_value());
        ASSERT_EQ(rect->right - rect->left, c.width);
        ASSERT_TRUE(platform::round_corners(handle(_window)));
        const auto box = platform::window_region_box(handle(_window));
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->left, 0);
        EXPECT_EQ(box->top, 0);
        EXPECT_EQ(box->right, c.width);
        EXPECT_EQ(box->bottom, c.height);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(_window, region), ERROR);
        EXPECT_TRUE(PtInRegion(region, c.width - 1, c.height / 2));
        EXPECT_FALSE(PtInRegion(region, c.width - 1, c.height - 1));
        // The corner's curve grows with the window: 5 % of its width, at least 28 and at most 64.
        const int radius = platform::round_corner_diameter(c.width, c.height) / 2;
        EXPECT_FALSE(PtInRegion(region, radius / 4, radius / 4));
        EXPECT_TRUE(PtInRegion(region, radius / 2 + 1, radius / 2 + 1));
        DeleteObject(region);
    }
    EXPECT_EQ(platform::window_rect(0), std::nullopt);
    EXPECT_EQ(platform::window_region_box(0), std::nullopt);
}

TEST(WindowsPlatform, ResizeMessagesAreThoseThatChangeTheWindowsDevicePixels) {
    struct Case {
        UINT message;
        WPARAM wparam;
        bool resize;
    };
    const Case cases[] = {
        {WM_SIZE, SIZE_RESTORED, true},
        {WM_SIZE, SIZE_MAXIMIZED, true},
        {WM_SIZE, SIZE_MINIMIZED, false},
        {WM_DPICHANGED, 0x00900090, true},
        {WM_MOVE, 0, false},
        {WM_WINDOWPOSCHANGED, 0, false},
        {WM_PAINT, 0, false},
    };
    for (const Case& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.wparam;
        EXPECT_EQ(platform::is_resize_message(&msg), c.resize) << c.message << " " << c.wparam;
    }
    EXPECT_FALSE(platform::is_resize_message(nullptr));
}

TEST_F(NativeWindowTest, SetWindowIcon) {
    EXPECT_FALSE(platform::set_window_icon(handle(_window), (_folder / "missing.ico").string()));
    EXPECT_EQ(SendMessageW(_window, WM_GETICON, ICON_BIG, 0), 0);

    const std::filesystem::path icon = _folder / "Dustrova.ico";
    write_icon(icon);
    ASSERT_TRUE(platform::set_window_icon(handle(_window), platform::detail::to_utf8(icon.wstring())));
    EXPECT_NE(SendMessageW(_window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(_window, WM_GETICON, ICON_SMALL, 0), 0);

    EXPECT_FALSE(platform::set_window_icon(0, platform::detail::to_utf8(icon.wstring())));
}

// The user's setting as the system holds it, changed for this session only (not written to the profile)
// and put back.
TEST(KeyboardCues, FollowTheSystemSetting) {
    BOOL before = FALSE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &before, 0));
    for (const BOOL always : {TRUE, FALSE}) {
        ASSERT_TRUE(
            SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(static_cast<INT_PTR>(always)), 0));
        EXPECT_EQ(platform::keyboard_cues_always(), always == TRUE);
    }
    SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(static_cast<INT_PTR>(before)), 0);
}

TEST_F(NativeWindowTest, MinimizeWindow) {
    ASSERT_FALSE(IsIconic(_window));
    EXPECT_TRUE(platform::minimize_window(handle(_window)));
    EXPECT_TRUE(IsIconic(_window));
    EXPECT_FALSE(platform::minimize_window(0));
}

} // namespace

namespace {

// A name of this test run's own, so parallel runs and a real Dustrova never meet it.
std::string instance_name(const char* what) {
    return "Dustrova.platform_tests." + std::string(what) + "." + std::to_string(GetCurrentProcessId());
}

template <class Done> bool wait_for(Done done) {
    for (int i = 0; i < 2000 && !done(); ++i)
        Sleep(5);
    return done();
}

TEST(SessionInstance, TheFirstClaimHearsEachLaterStartUntilItLetsGo) {
    const std::string name = instance_name("claim");
    std::atomic<int> shown{0};
    EXPECT_FALSE(platform::signal_session_instance(name)) << "nobody holds it yet";
    ASSERT_EQ(platform::claim_session_instance(name, [&] { ++shown; }), platform::SessionClaim::first);
    EXPECT_EQ(platform::claim_session_instance(name, [] {}), platform::SessionClaim::first) << "the first claim stays";
    EXPECT_TRUE(platform::signal_session_instance(name));
    ASSERT_TRUE(wait_for([&] { return shown == 1; })) << "the holder was asked to show itself";
    EXPECT_TRUE(platform::signal_session_instance(name));
    ASSERT_TRUE(wait_for([&] { return shown == 2; })) << "and again by the next start";
    EXPECT_FALSE(platform::signal_session_instance(instance_name("other"))) << "another name is nobody's";

    platform::release_session_instance();
    EXPECT_FALSE(platform::signal_session_instance(name)) << "let go: the name is free";
    Sleep(50);
    EXPECT_EQ(shown, 2) << "nothing heard after the release";
    platform::release_session_instance(); // a second release does nothing

    // The name can be claimed again, as a copy whose prompt was refused does.
    std::atomic<int> again{0};
    ASSERT_EQ(platform::claim_session_instance(name, [&] { ++again; }), platform::SessionClaim::first);
    EXPECT_TRUE(platform::signal_session_instance(name));
    EXPECT_TRUE(wait_for([&] { return again == 1; }));
    platform::release_session_instance();
}

TEST(SessionInstance, AClaimOnANameAlreadyHeldAsksTheHolderToShowItself) {
    const std::string name = instance_name("held");
    // The holder, as another copy of the program would have made it.
    const std::wstring path = L"Local\\" + platform::detail::to_wide(name);
    const HANDLE holder = CreateEventW(nullptr, FALSE, FALSE, path.c_str());
    ASSERT_NE(holder, nullptr);
    bool called = false;
    EXPECT_EQ(platform::claim_session_instance(name, [&] { called = true; }), platform::SessionClaim::running);
    EXPECT_EQ(WaitForSingleObject(holder, 5000), WAIT_OBJECT_0) << "the holder was signalled";
    EXPECT_TRUE(platform::signal_session_instance(name));
    EXPECT_EQ(WaitForSingleObject(holder, 5000), WAIT_OBJECT_0);
    CloseHandle(holder);
    EXPECT_FALSE(called);
    EXPECT_EQ(platform::claim_session_instance("", [] {}), platform::SessionClaim::failed);
    EXPECT_FALSE(platform::signal_session_instance(""));
}

// Any program of the user's can take the name first: as another type of object, or as an event whose list
// refuses the user. Neither is a copy of the program's; the start runs as the only copy.
TEST(SessionInstance, ANameTakenByWhatCannotBeSignalledNeverStopsAStart) {
    struct Case {
        const char* what;
        std::function<HANDLE(const std::wstring&, SECURITY_ATTRIBUTES*)> make;
        const wchar_t* sddl; // the squatter's list; null for the default one
    };
    const Case cases[] = {
        {"a mutex under the name",
         [](const std::wstring& path, SECURITY_ATTRIBUTES* sa) { return CreateMutexW(sa, FALSE, path.c_str()); },
         nullptr},
        {"a file mapping under the name",
         [](const std::wstring& path, SECURITY_ATTRIBUTES* sa) {
             return CreateFileMappingW(INVALID_HANDLE_VALUE, sa, PAGE_READWRITE, 0, 4096, path.c_str());
         },
         nullptr},
        {"an event that refuses everyone",
         [](const std::wstring& path, SECURITY_ATTRIBUTES* sa) { return CreateEventW(sa, FALSE, FALSE, path.c_str()); },
         L"D:P(D;;GA;;;WD)"},
        {"an event for SYSTEM alone",
         [](const std::wstring& path, SECURITY_ATTRIBUTES* sa) { return CreateEventW(sa, FALSE, FALSE, path.c_str()); },
         L"D:P(A;;GA;;;SY)"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = instance_name(("squatted" + std::to_string(index++)).c_str());
        const std::wstring path = L"Local\\" + platform::detail::to_wide(name);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (c.sddl != nullptr) {
            ASSERT_TRUE(
                ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &descriptor, nullptr));
        }
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
        const HANDLE squatter = c.make(path, descriptor != nullptr ? &attributes : nullptr);
        if (descriptor != nullptr)
            LocalFree(descriptor);
        ASSERT_NE(squatter, nullptr);
        if (c.sddl != nullptr) {
            const HANDLE opened = OpenEventW(EVENT_MODIFY_STATE, FALSE, path.c_str());
            if (opened != nullptr) {
                CloseHandle(opened);
                CloseHandle(squatter);
                // Wine's server may grant what the list refuses to an administrator's token.
                GTEST_SKIP() << "this system lets the process open an event whose list refuses it";
            }
        }
        EXPECT_FALSE(platform::signal_session_instance(name)) << "no copy holds it";
        bool called = false;
        EXPECT_EQ(platform::claim_session_instance(name, [&] { called = true; }), platform::SessionClaim::failed)
            << "the start runs on as the only copy";
        platform::release_session_instance(); // nothing was claimed: nothing to give up
        CloseHandle(squatter);
        EXPECT_FALSE(called);
    }
}

TEST(SessionInstance, OthersMayOnlySignalTheClaim) {
    const std::string name = instance_name("rights");
    ASSERT_EQ(platform::claim_session_instance(name, [] {}), platform::SessionClaim::first);
    const std::wstring path = L"Local\\" + platform::detail::to_wide(name);
    const HANDLE event = OpenEventW(READ_CONTROL, FALSE, path.c_str());
    ASSERT_NE(event, nullptr);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetSecurityInfo(event, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              ERROR_SUCCESS);
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    const std::string sddl = platform::detail::to_utf8(text);
    LocalFree(text);
    LocalFree(descriptor);
    CloseHandle(event);
    platform::release_session_instance();
    // Interactive users: set it and wait on it, nothing more; the list is protected from inheritance.
    EXPECT_NE(sddl.find("D:P"), std::string::npos) << sddl;
    EXPECT_NE(sddl.find(";;0x100002;;;IU)"), std::string::npos) << sddl;
    EXPECT_EQ(sddl.find("WD)"), std::string::npos) << "nothing for Everyone: " << sddl;
    // Accounts named by their SID (the user) may only signal it too.
    std::size_t named = 0, signal_only = 0;
    for (std::size_t at = sddl.find(";;;S-"); at != std::string::npos; at = sddl.find(";;;S-", at + 1)) {
        ++named;
        signal_only += sddl.compare(at - 10, 10, ";;0x100002") == 0;
    }
    EXPECT_EQ(named, signal_only) << sddl;
}

// The pending renames as the system's key holds them: written there as an installer would (the value is
// put back as it was afterwards), read back through the program's own road.
TEST(PendingRenames, ReadFromTheSystemsKey) {
    constexpr wchar_t KEY[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    constexpr wchar_t VALUE[] = L"PendingFileRenameOperations";
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        GTEST_SKIP() << "the Session Manager key cannot be written without rights";
    DWORD type = 0, bytes = 0;
    const bool had = ::RegQueryValueExW(key, VALUE, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
    std::vector<BYTE> before(bytes);
    if (had)
        ::RegQueryValueExW(key, VALUE, nullptr, &type, before.data(), &bytes);
    // A delete (empty target), then a replace whose target asks to replace what is there.
    const std::wstring data = std::wstring(L"\\??\\C:\\users\\Public\\Temp\\old.dll") + L'\0' + L'\0' +
                              L"\\??\\C:\\users\\Public\\Temp\\new.sys" + L'\0' +
                              L"!\\??\\C:\\windows\\system32\\drivers\\x.sys" + L'\0' + L'\0';
    ASSERT_EQ(::RegSetValueExW(key, VALUE, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::vector<std::string> paths = platform::pending_rename_paths();
    if (had)
        ::RegSetValueExW(key, VALUE, 0, type, before.data(), bytes);
    else
        ::RegDeleteValueW(key, VALUE);
    ::RegCloseKey(key);
    const std::vector<std::string> expected = {"C:\\users\\Public\\Temp\\old.dll", "C:\\users\\Public\\Temp\\new.sys",
                                               "C:\\windows\\system32\\drivers\\x.sys"};
    EXPECT_EQ(paths, expected);
}

} // namespace
