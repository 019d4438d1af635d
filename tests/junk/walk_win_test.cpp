// The handle-relative Windows walker on trees the test builds beside itself: links to outside
// folders, folders swapped for links mid-walk, loops, files that must stay, awkward names, depth.
// Under Wine a link is a Unix symbolic link made by the host's own `ln`/`mv` (Wine has no working
// CreateSymbolicLinkW); Wine shows it as a directory reparse point in a listing, but opens what it
// points to whatever the flags, so the link itself cannot be removed there and stays.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <process.h>
#include <windows.h>
#include <winioctl.h>
#include <winternl.h>
// After windows.h.
#include <sddl.h>

#include "entry_rules.h"
#include "operations.h"
#include "place/place.h"
#include "platform/platform.h"
#include "walk/race_hook.h"
#include "walk/walk.h"
#include "walk_support.h"

namespace fs = std::filesystem;
using junk::race_hook::Point;

namespace {

bool under_wine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring long_form(const fs::path& p) {
    return L"\\\\?\\" + fs::path(p).make_preferred().native();
}

// The tree being built and its host path: paths below it are joined as text, since Wine cannot
// name a path through a link that leads out of its drives.
fs::path anchor;
std::string anchor_host;

std::string wine_unix_path(const fs::path& p);

// The host path of a Windows path under Wine.
std::string unix_path(const fs::path& p) {
    const fs::path relative = p.lexically_relative(anchor);
    if (!anchor.empty() && relative == ".")
        return anchor_host;
    if (!anchor.empty() && !relative.empty() && *relative.begin() != "..")
        return anchor_host + "/" + relative.generic_string();
    return wine_unix_path(p);
}

std::string wine_unix_path(const fs::path& p) {
    using ToUnix = char* (*)(const wchar_t*);
    const auto to_unix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!to_unix)
        return {};
    char* text = to_unix(fs::path(p).make_preferred().c_str());
    if (!text)
        return {};
    std::string result(text);
    ::HeapFree(::GetProcessHeap(), 0, text);
    return result;
}

// Runs a host shell command under Wine and waits for it; `script` holds no double quote. Wine's
// handle of a host process is signalled at once, so the end is told by a marker file.
bool host_shell(const std::string& script) {
    static std::atomic<int> counter{0};
    const fs::path marker = fs::temp_directory_path() / ("dustrova-host-" + std::to_string(::_getpid()) + "-" +
                                                         std::to_string(++counter) + ".done");
    const std::string full = "(" + script + "); touch '" + unix_path(marker) + "'";
    std::wstring line = L"sh -c \"" + std::wstring(full.begin(), full.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::DeleteFileW(marker.c_str());
    return true;
}

bool is_reparse_point(const fs::path& p) {
    const DWORD attributes = ::GetFileAttributesW(long_form(p).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A folder link at `link` to `target`.
bool make_link(const fs::path& link, const fs::path& target) {
    if (under_wine())
        host_shell("ln -s '" + unix_path(target) + "' '" + unix_path(link) + "'");
    else
        ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                              SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    return is_reparse_point(link);
}

// Moves `folder` aside and puts a link to `target` in its place; `put_back` undoes it.
void swap_for_link(const fs::path& folder, const fs::path& target) {
    const fs::path away = fs::path(folder) += ".away";
    if (under_wine()) {
        host_shell("mv -T '" + unix_path(folder) + "' '" + unix_path(away) + "' && ln -s '" + unix_path(target) +
                   "' '" + unix_path(folder) + "'");
    } else if (::MoveFileW(folder.c_str(), away.c_str())) {
        make_link(folder, target);
    }
}

void put_back(const fs::path& folder) {
    const fs::path away = fs::path(folder) += ".away";
    if (under_wine()) {
        host_shell("[ -L '" + unix_path(folder) + "' ] && rm '" + unix_path(folder) + "'; mv -T '" + unix_path(away) +
                   "' '" + unix_path(folder) + "' 2>/dev/null");
    } else {
        if (is_reparse_point(folder))
            ::RemoveDirectoryW(folder.c_str());
        ::MoveFileW(away.c_str(), folder.c_str());
    }
}

// Creates `name` inside the open folder `parent`; nullptr on failure.
HANDLE create_child(HANDLE parent, const wchar_t* name, bool folder) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name);
    text.Length = static_cast<USHORT>(std::wcslen(name) * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object{};
    object.Length = sizeof object;
    object.RootDirectory = parent;
    object.ObjectName = &text;
    HANDLE handle = nullptr;
    IO_STATUS_BLOCK io{};
    const ACCESS_MASK access = SYNCHRONIZE | (folder ? FILE_LIST_DIRECTORY | FILE_TRAVERSE : GENERIC_WRITE);
    const ULONG options = 0x20 /* synchronous */ | (folder ? 0x1 /* directory */ : 0x40 /* non-directory */);
    const NTSTATUS status = ::NtCreateFile(&handle, access, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, 2 /* create */, options, nullptr, 0);
    return status >= 0 ? handle : nullptr;
}

std::uintmax_t handles_in_use() {
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count > 0)
        return count;
    // Wine answers 0: the value of a fresh handle is the lowest free slot, so it grows with a leak.
    const HANDLE probe = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ::CloseHandle(probe);
    return reinterpret_cast<std::uintptr_t>(probe);
}

class WinTree final {
public:
    WinTree() {
        static int counter = 0;
        _root = fs::temp_directory_path() /
                ("dustrova-test-" + std::to_string(::_getpid()) + "-" + std::to_string(++counter));
        if (under_wine() && fs::exists(_root))
            host_shell("rm -rf '" + unix_path(_root) + "'");
        fs::create_directories(_root);
        _root = fs::canonical(_root);
        anchor = _root;
        anchor_host = under_wine() ? wine_unix_path(_root) : std::string();
    }
    ~WinTree() {
        // Links first (by the host under Wine, where Windows calls would reach their targets).
        if (under_wine()) {
            host_shell("chmod -R u+w '" + unix_path(_root) + "'; rm -rf '" + unix_path(_root) + "'");
            return;
        }
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(_root, ec))
            ::SetFileAttributesW(long_form(e.path()).c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(_root, ec);
    }
    WinTree(const WinTree&) = delete;
    WinTree& operator=(const WinTree&) = delete;

    fs::path operator/(const fs::path& rel) const { return _root / rel; }

    // A file of `size` written bytes, so its allocation is at least its length.
    fs::path file(const fs::path& rel, std::size_t size) const { return write_tree_file(_root, rel, size); }

private:
    fs::path _root;
};

bool intact(const fs::path& p, std::uintmax_t size) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec)) && fs::file_size(p, ec) == size;
}

TEST(WindowsWalk, MeasuresAndEmptiesNestedFolders) {
    WinTree tree;
    tree.file("loc/a.bin", 1000);
    tree.file("loc/sub/b.bin", 2000);
    tree.file("loc/sub/deeper/c.bin", 4000);
    fs::create_directories(tree / "loc/empty");
    tree.file("outside/big.bin", 500000);
    EXPECT_EQ(junk::dir_size(tree / "loc"), 7000);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 7000);
    EXPECT_TRUE(fs::is_directory(tree / "loc"));
    EXPECT_TRUE(fs::is_empty(tree / "loc"));
    EXPECT_TRUE(intact(tree / "outside/big.bin", 500000));
    EXPECT_EQ(junk::dir_size(tree / "missing"), 0);
    EXPECT_EQ(junk::clean_dir(""), 0);
    EXPECT_EQ(junk::dir_size(tree / "outside/big.bin"), 0);
    EXPECT_EQ(junk::dir_size(tree / "loc/../outside"), 0) << "a path with \"..\" is refused";
    EXPECT_EQ(junk::dir_size("outside"), 0) << "a relative path is refused";
}

// A file counts what it occupies: min(length, allocation). A file longer than its allocation
// (sparse) counts its allocation; the scan and the clean agree.
TEST(WindowsWalk, SparseFileCountsItsAllocation) {
    WinTree tree;
    const fs::path sparse = tree.file("loc/sparse.bin", 10);
    {
        const HANDLE handle = ::CreateFileW(long_form(sparse).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD got = 0;
        ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = std::int64_t{1} << 30;
        ::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN);
        ::SetEndOfFile(handle);
        ::CloseHandle(handle);
    }
    ASSERT_EQ(fs::file_size(sparse), std::uintmax_t{1} << 30);
    const std::int64_t measured = junk::dir_size(tree / "loc");
    EXPECT_GT(measured, 0);
    EXPECT_LT(measured, 1 << 20);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), measured);
    EXPECT_FALSE(fs::exists(sparse));
}

// A link to an outside folder, directly inside and three levels down: never entered, counted 0,
// the outside files survive.
TEST(WindowsWalk, LinksToOutsideFoldersAreNeverEntered) {
    for (const char* where : {"link", "a/b/c/link"}) {
        SCOPED_TRACE(where);
        WinTree tree;
        tree.file("outside/victim.bin", 3005);
        tree.file("loc/own.bin", 100);
        tree.file("loc/a/b/c/own.bin", 200);
        const fs::path link = tree / "loc" / where;
        if (!make_link(link, tree / "outside"))
            GTEST_SKIP() << "no folder link could be made here";
        EXPECT_EQ(junk::dir_size(tree / "loc"), 300);
        EXPECT_EQ(junk::clean_dir(tree / "loc"), 300);
        EXPECT_TRUE(intact(tree / "outside/victim.bin", 3005));
        EXPECT_FALSE(fs::exists(tree / "loc/own.bin"));
        EXPECT_FALSE(fs::exists(tree / "loc/a/b/c/own.bin"));
        if (under_wine()) {
            // Wine opens a Unix link's target even with FILE_OPEN_REPARSE_POINT; the walker acts only
            // on a handle that is the reparse point itself, so the link and the folders above it stay.
            EXPECT_TRUE(is_reparse_point(link));
        } else {
            EXPECT_FALSE(is_reparse_point(link));
            EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
        }
    }
}

TEST(WindowsWalk, TwoLinksBackToTheLocationEnd) {
    WinTree tree;
    tree.file("loc/one.bin", 1000);
    tree.file("loc/sub/two.bin", 2000);
    if (!make_link(tree / "loc/back", tree / "loc") || !make_link(tree / "loc/sub/up", tree / "loc"))
        GTEST_SKIP() << "no folder link could be made here";
    EXPECT_EQ(junk::dir_size(tree / "loc"), 3000);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 3000);
    EXPECT_FALSE(fs::exists(tree / "loc/one.bin"));
    EXPECT_FALSE(fs::exists(tree / "loc/sub/two.bin"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(tree / "loc")));
}

struct Swap {
    Point point;
    std::string name; // the hook's name that triggers the swap
    fs::path folder;  // swapped for a link to `target`
    fs::path target;
    std::atomic<int> done{0};
};

void swap_at_hook(Point point, int, const char* name, void* context) {
    auto* swap = static_cast<Swap*>(context);
    if (point == swap->point && swap->name == name && swap->done.fetch_add(1) == 0)
        swap_for_link(swap->folder, swap->target);
}

// The location itself, or a folder on its path, swapped for a link after start.
TEST(WindowsWalk, LocationSwappedForALinkMeasuresAndEmptiesZero) {
    for (const char* swapped : {"mid/loc", "mid"}) {
        SCOPED_TRACE(swapped);
        WinTree tree;
        tree.file("mid/loc/own.bin", 100);
        tree.file("victim/loc/victim.bin", 7000);
        const fs::path location = tree / "mid/loc";
        for (const bool clean : {false, true}) {
            Swap swap{Point::open_location, fs::path(location).make_preferred().string(), tree / swapped,
                      std::string(swapped) == "mid" ? tree / "victim" : tree / "victim/loc"};
            junk::race_hook::set_hook(swap_at_hook, &swap);
            const std::int64_t bytes = clean ? junk::clean_dir(location) : junk::dir_size(location);
            junk::race_hook::set_hook(nullptr, nullptr);
            if (!is_reparse_point(tree / swapped))
                GTEST_SKIP() << "no folder link could be made here";
            EXPECT_EQ(bytes, 0);
            put_back(tree / swapped);
            EXPECT_TRUE(intact(tree / "victim/loc/victim.bin", 7000));
        }
        EXPECT_TRUE(intact(location / "own.bin", 100));
    }
}

// A child and a grandchild swapped for a link to a victim folder just before the walk enters it.
TEST(WindowsWalk, FolderSwappedForALinkBeforeEnteringIsNotEntered) {
    struct Case {
        const char* folder;
        std::int64_t freed; // the files outside the swapped folder
    };
    for (const Case& c : {Case{"loc/a", 100}, Case{"loc/a/b", 300}}) {
        SCOPED_TRACE(c.folder);
        WinTree tree;
        for (int run = 0; run < 5; ++run) {
            tree.file("victim/v1.bin", 7000);
            tree.file("victim/deep/v2.bin", 500);
            tree.file("loc/top.bin", 100);
            tree.file("loc/a/mid.bin", 200);
            tree.file("loc/a/b/low.bin", 400);
            const fs::path folder = tree / c.folder;
            Swap swap{Point::descend, folder.filename().string(), folder, tree / "victim"};
            junk::race_hook::set_hook(swap_at_hook, &swap);
            const std::int64_t freed = junk::clean_dir(tree / "loc");
            junk::race_hook::set_hook(nullptr, nullptr);
            if (!is_reparse_point(folder))
                GTEST_SKIP() << "no folder link could be made here";
            EXPECT_EQ(freed, c.freed);
            EXPECT_TRUE(intact(tree / "victim/v1.bin", 7000));
            EXPECT_TRUE(intact(tree / "victim/deep/v2.bin", 500));
            put_back(folder);
            EXPECT_EQ(junk::clean_dir(tree / "loc"), 700 - c.freed); // what the swap kept away
        }
    }
}

// An attacker swaps the child and the grandchild back and forth while cleans run.
TEST(WindowsWalk, AttackerSwappingDuringCleansNeverReachesTheVictim) {
    WinTree tree;
    tree.file("victim/v1.bin", 7000);
    tree.file("victim/deep/v2.bin", 500);
    if (!make_link(tree / "probe", tree / "victim"))
        GTEST_SKIP() << "no folder link could be made here";
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
        for (int i = 0; !stop.load(); ++i) {
            const fs::path folder = tree / (i % 2 ? "loc/a/b" : "loc/a");
            swap_for_link(folder, tree / "victim");
            put_back(folder);
        }
    });
    for (int run = 0; run < 40; ++run) {
        std::error_code ec;
        fs::create_directories(tree / "loc/a/b", ec);
        std::ofstream(tree / "loc/a/b/low.bin") << "low";
        junk::clean_dir(tree / "loc");
    }
    stop = true;
    attacker.join();
    EXPECT_TRUE(intact(tree / "victim/v1.bin", 7000));
    EXPECT_TRUE(intact(tree / "victim/deep/v2.bin", 500));
}

// A read-only file and a file held open without delete sharing stay, count 0, and keep their
// folder; everything else goes.
TEST(WindowsWalk, FilesThatCannotGoStayAndCountZero) {
    WinTree tree;
    tree.file("loc/sub/big.bin", 95000);
    const fs::path read_only = tree.file("loc/sub/read_only.bin", 5000);
    const fs::path held = tree.file("loc/held/held.bin", 3000);
    tree.file("loc/held/free.bin", 1000);
    ASSERT_TRUE(::SetFileAttributesW(long_form(read_only).c_str(), FILE_ATTRIBUTE_READONLY));
    const HANDLE holder = ::CreateFileW(long_form(held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(junk::dir_size(tree / "loc"), 104000);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 96000);
    ::CloseHandle(holder);
    EXPECT_TRUE(intact(read_only, 5000));
    EXPECT_TRUE(::GetFileAttributesW(long_form(read_only).c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(intact(held, 3000));
    EXPECT_FALSE(fs::exists(tree / "loc/sub/big.bin"));
    EXPECT_FALSE(fs::exists(tree / "loc/held/free.bin"));
}

TEST(WindowsWalk, HardLinkedFileCountsZeroAndItsDataStays) {
    WinTree tree;
    const fs::path shared = tree.file("loc/shared.bin", 10000);
    tree.file("loc/own.bin", 300);
    fs::create_directories(tree / "outside");
    ASSERT_TRUE(::CreateHardLinkW(long_form(tree / "outside/name.bin").c_str(), long_form(shared).c_str(), nullptr));
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 300);
    EXPECT_FALSE(fs::exists(shared));
    std::ifstream in(tree / "outside/name.bin", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(data, std::string(10000, 'x'));
}

// What a scan predicts for a file with several names: the listing carries no link count, so a scan
// counts a file once per location by its file index; a clean counts it once, when its last name
// goes, and 0 while a name elsewhere keeps its data. Rows are measured and emptied one after another.
TEST(WindowsWalk, HardLinkedNamesScanOncePerRowCleanOnce) {
    struct Case {
        const char* what;
        std::vector<const char*> names;                   // the file's first name, then its other names
        std::int64_t scanned, scanned_by_one_scan, freed; // over both rows
    };
    constexpr std::int64_t SIZE = 6000;
    const Case cases[] = {
        {"three names in one row", {"row1/a.bin", "row1/b.bin", "row1/sub/c.bin"}, SIZE, SIZE, SIZE},
        {"a name in each row", {"row1/a.bin", "row2/b.bin"}, 2 * SIZE, SIZE, SIZE},
        {"a name outside both rows", {"row1/a.bin", "outside/b.bin"}, SIZE, SIZE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinTree tree;
        const fs::path first = tree.file(c.names[0], SIZE);
        for (std::size_t i = 1; i < c.names.size(); ++i) {
            fs::create_directories((tree / c.names[i]).parent_path());
            ASSERT_TRUE(::CreateHardLinkW(long_form(tree / c.names[i]).c_str(), long_form(first).c_str(), nullptr));
        }
        fs::create_directories(tree / "row2");
        EXPECT_EQ(junk::dir_size(tree / "row1") + junk::dir_size(tree / "row2"), c.scanned);
        // The walks of one scan share a book of the files counted, so a name in each row counts once.
        junk::NameBook book;
        std::int64_t one_scan = 0;
        for (const char* row : {"row1", "row2"}) {
            const junk::OpenPlace place = junk::OpenPlace::open_location(tree / row);
            ASSERT_TRUE(place.is_open());
            bool moved = true;
            one_scan += junk::dir_size(tree / row, junk::Pin{place.id(), {}}, &book, &moved);
            EXPECT_FALSE(moved);
        }
        EXPECT_EQ(one_scan, c.scanned_by_one_scan);
        EXPECT_EQ(junk::clean_dir(tree / "row1") + junk::clean_dir(tree / "row2"), c.freed);
    }
}

TEST(WindowsWalk, FoldersOfOtherRowsAreLeftWhole) {
    WinTree tree;
    tree.file("loc/own.bin", 100);
    tree.file("loc/Recent/entry.lnk", 2000);
    tree.file("loc/sub/Other/x.bin", 4000);
    const junk::Skip skip{tree / "loc/Recent", tree / "loc/sub/Other", tree / "missing"};
    EXPECT_EQ(junk::dir_size(tree / "loc", skip), 100);
    EXPECT_EQ(junk::clean_dir(tree / "loc", skip), 100);
    EXPECT_TRUE(intact(tree / "loc/Recent/entry.lnk", 2000));
    EXPECT_TRUE(intact(tree / "loc/sub/Other/x.bin", 4000));
    EXPECT_FALSE(fs::exists(tree / "loc/own.bin"));
}

TEST(WindowsWalk, ProgressRisesToTheFreedTotal) {
    WinTree tree;
    for (int i = 0; i < 300; ++i)
        tree.file("loc/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".bin", 1000);
    std::vector<std::int64_t> seen;
    const junk::Progress progress{
        [](void* context, std::int64_t freed) { static_cast<std::vector<std::int64_t>*>(context)->push_back(freed); },
        &seen};
    const std::int64_t freed = junk::clean_dir(tree / "loc", {}, progress);
    EXPECT_EQ(freed, 300000);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), freed);
}

// Names the Win32 path rules would alter or refuse are handled through handles like any other.
TEST(WindowsWalk, AwkwardNamesAllGo) {
    WinTree tree;
    std::vector<std::wstring> names = {L"trailing dot.", L"trailing space ", L"CON", L"nul.txt", L"a..", L"aux"};
    names.push_back(std::wstring(300, L'n')); // past 255 UTF-16 units: only where the file system allows it
    fs::create_directories(tree / "loc");
    int made = 0;
    for (const std::wstring& name : names) {
        const std::wstring folder = long_form(tree / "loc") + L"\\" + name;
        if (!::CreateDirectoryW(folder.c_str(), nullptr))
            continue;
        const HANDLE file =
            ::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        ::WriteFile(file, "0123456789", 10, &wrote, nullptr);
        ::CloseHandle(file);
        ++made;
    }
    ASSERT_GE(made, 6);
    EXPECT_EQ(junk::dir_size(tree / "loc"), 10 * made);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 10 * made);
    EXPECT_TRUE(fs::is_empty(tree / "loc"));
}

// Far deeper than the handles the walker keeps and than any path the Win32 calls accept. Wine turns
// every relative open into a host path and fails past the host's 4096 bytes, so there the tree is
// as deep as that allows.
TEST(WindowsWalk, TreeFiveThousandDeepAllGoes) {
    WinTree tree;
    const int DEPTH = under_wine() ? 300 : 5000;
    fs::create_directories(tree / "loc");
    // Made handle-relative, as the walker goes: no path of the Win32 calls reaches that deep.
    HANDLE folder =
        ::CreateFileW(long_form(tree / "loc").c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    int made = 0;
    for (; made < DEPTH; ++made) {
        const HANDLE sub = create_child(folder, L"d", true);
        const HANDLE file = sub ? create_child(sub, L"f", false) : nullptr;
        DWORD wrote = 0;
        const bool written = file && ::WriteFile(file, "1234567", 7, &wrote, nullptr) && wrote == 7;
        if (file)
            ::CloseHandle(file);
        ::CloseHandle(folder);
        folder = sub;
        if (!written)
            break;
    }
    if (folder)
        ::CloseHandle(folder);
    ASSERT_EQ(made, DEPTH);
    const std::uintmax_t before = handles_in_use();
    EXPECT_EQ(junk::dir_size(tree / "loc"), 7 * DEPTH);
    EXPECT_EQ(junk::clean_dir(tree / "loc"), 7 * DEPTH);
    EXPECT_TRUE(fs::is_empty(tree / "loc"));
    EXPECT_EQ(handles_in_use(), before);
}

// A folder another program holds open without delete sharing can be walked but not opened for
// removal. Deeper than the handles the walker keeps open, the walk finds it again from a checkpoint
// after each deep sub-folder: it must do so with the access it first had, or its later sub-folders
// are skipped. Each case holds the folder at another depth; every file below it goes.
TEST(WindowsWalk, HeldFolderFoundAgainDeepDownKeepsItsLaterSubFolders) {
    constexpr int CHAIN = 40; // well past the sixteen folders the walker keeps open
    for (const char* held_rel : {"loc/a", "loc/a/b/c", "loc/x/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/h"}) {
        SCOPED_TRACE(held_rel);
        WinTree tree;
        const fs::path held = tree / held_rel;
        std::int64_t total = 0;
        for (const char* sub : {"one", "two", "three"}) {
            // Each sub-folder is a chain deep enough to close `held`, with a file at its bottom.
            fs::path bottom = held / sub;
            for (int i = 0; i < CHAIN; ++i)
                bottom /= "d";
            fs::create_directories(bottom);
            std::wstring path = long_form(held / sub);
            for (int i = 0; i < CHAIN; ++i)
                path += L"\\d";
            const HANDLE file =
                ::CreateFileW((path + L"\\f.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD wrote = 0;
            ::WriteFile(file, "0123456789", 10, &wrote, nullptr);
            ::CloseHandle(file);
            total += 10;
        }
        tree.file(fs::path(held_rel) / "own.bin", 1000);
        total += 1000;
        const HANDLE holder =
            ::CreateFileW(long_form(held).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_EQ(junk::dir_size(tree / "loc"), total);
        EXPECT_EQ(junk::clean_dir(tree / "loc"), total);
        ::CloseHandle(holder);
        EXPECT_TRUE(fs::is_directory(held)) << "a held folder stays";
        EXPECT_TRUE(fs::is_empty(held));
    }
}

// An opportunistic lock another program holds on a file must not stall a clean: the open completes
// at once (the lock's break is started, not waited for) and the walk goes on.
TEST(WindowsWalk, OplockedFileDoesNotStallAClean) {
    WinTree tree;
    const fs::path locked = tree.file("loc/locked.bin", 100);
    tree.file("loc/sub/other.bin", 200);
    const HANDLE holder =
        ::CreateFileW(long_form(locked).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const bool granted =
        !::DeviceIoControl(holder, FSCTL_REQUEST_BATCH_OPLOCK, nullptr, 0, nullptr, 0, nullptr, &overlapped) &&
        ::GetLastError() == ERROR_IO_PENDING;
    if (!granted) {
        ::CloseHandle(holder);
        ::CloseHandle(overlapped.hEvent);
        GTEST_SKIP() << "the file system grants no batch oplock here (Wine has none)";
    }
    std::atomic<bool> done{false};
    std::int64_t freed = -1;
    std::thread clean([&] {
        freed = junk::clean_dir(tree / "loc");
        done = true;
    });
    // The holder never acknowledges the break: an open that waited for it would wait past this bound.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool finished = done;
    ::CloseHandle(holder); // releases the walk if it did wait
    clean.join();
    ::CloseHandle(overlapped.hEvent);
    EXPECT_TRUE(finished);
    EXPECT_GE(freed, 200);
    EXPECT_FALSE(fs::exists(tree / "loc/sub/other.bin"));
}

TEST(WindowsWalk, NoHandleLeakOverAThousandCleans) {
    WinTree tree;
    tree.file("loc/a.bin", 10);
    const std::wstring sub = long_form(tree / "loc/sub");
    const std::uintmax_t before = handles_in_use();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr));
        const HANDLE file =
            ::CreateFileW((sub + L"\\b.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        ::WriteFile(file, "01234567890123456789", 20, &wrote, nullptr);
        ::CloseHandle(file);
        if (i % 100 == 0) {
            ASSERT_EQ(junk::dir_size(tree / "loc"), i == 0 ? 30 : 20);
        }
        ASSERT_EQ(junk::clean_dir(tree / "loc"), i == 0 ? 30 : 20);
    }
    EXPECT_EQ(handles_in_use(), before);
}

TEST(WindowsWalk, ThumbnailCacheFiles) {
    WinTree tree;
    tree.file("Explorer/thumbcache_256.db", 300);
    tree.file("Explorer/THUMBCACHE_1024.DB", 4000);
    tree.file("Explorer/iconcache_32.db", 50000);
    tree.file("Explorer/thumbcache_256.db.bak", 600000);
    fs::create_directories(tree / "Explorer/thumbcache_dir.db");
    EXPECT_EQ(junk::thumbnail_size(tree / "Explorer"), 4300);
    EXPECT_EQ(junk::clean_thumbnails(tree / "Explorer"), 4300);
    EXPECT_TRUE(fs::exists(tree / "Explorer/iconcache_32.db"));
    EXPECT_TRUE(fs::exists(tree / "Explorer/thumbcache_256.db.bak"));
    EXPECT_TRUE(fs::is_directory(tree / "Explorer/thumbcache_dir.db"));
    EXPECT_EQ(junk::thumbnail_size(tree / "missing"), 0);
}

// With a user to judge for, the location and each folder entered below it must be theirs to empty: the
// test's own folders are its user's (the user's Temp as Windows makes it names that user; Wine reads every
// file as the current user's), never a made-up other user's. What is left stays whole and a clean counts
// its files as kept without right; a scan does not count them, as the clean frees none of them.
TEST(WindowsWalk, FoldersNotTheUsersAreLeftWholeAndTheirFilesKept) {
    const std::string own = platform::process_user_sid();
    ASSERT_FALSE(own.empty());
    const platform::TokenAccounts mine = platform::standard_user_of(own);
    const platform::TokenAccounts other = platform::standard_user_of("S-1-5-21-1004336348-1177238915-682003330-1013");
    struct Case {
        const char* who;
        const platform::TokenAccounts* user;
        std::int64_t measured, freed, kept_files, kept_bytes;
    };
    const Case cases[] = {
        {"no judgement", nullptr, 7000, 7000, 0, 0},
        {"the test's own user", &mine, 7000, 7000, 0, 0},
        {"another user", &other, 0, 0, 3, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        WinTree tree;
        tree.file("loc/a.bin", 1000);
        tree.file("loc/sub/b.bin", 2000);
        tree.file("loc/sub/deeper/c.bin", 4000);
        fs::create_directories(tree / "loc/empty");
        const junk::WalkOptions options{.user = c.user};
        EXPECT_EQ(junk::measure_folder(tree / "loc", options).bytes, c.measured);
        const junk::WalkResult result = junk::empty_folder(tree / "loc", options);
        EXPECT_EQ(result.bytes, c.freed);
        EXPECT_EQ(result.no_right.files, c.kept_files);
        EXPECT_EQ(result.no_right.bytes, c.kept_bytes);
        EXPECT_EQ(result.kept_files, c.kept_files);
        const bool left = c.kept_files != 0;
        EXPECT_EQ(intact(tree / "loc/a.bin", 1000), left) << "the location is judged again by the walk";
        EXPECT_EQ(intact(tree / "loc/sub/b.bin", 2000), left);
        EXPECT_EQ(intact(tree / "loc/sub/deeper/c.bin", 4000), left);
        EXPECT_EQ(fs::exists(tree / "loc/empty"), left) << "an empty folder not the user's stays too";
    }
}

// Sets the access list of `path` from SDDL; false when the system did not take it.
bool set_list(const fs::path& path, const std::string& sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return false;
    const bool set = ::SetFileSecurityW(long_form(path).c_str(), DACL_SECURITY_INFORMATION, sd);
    ::LocalFree(sd);
    return set;
}

// A folder inside the location whose list grants the user nothing is left whole, while the location's own
// files and its other folders go: the list is read for every folder entered, not only the location's. One
// thread walks them in listing order, so a verdict taken again for the same list is seen to change with
// the list.
TEST(WindowsWalk, AFolderInsideNotTheUsersIsLeftWhole) {
    const std::string own = platform::process_user_sid();
    const std::string other_sid = "S-1-5-21-1004336348-1177238915-682003330-1013";
    const platform::TokenAccounts other = platform::standard_user_of(other_sid);
    WinTree tree;
    tree.file("loc/a.bin", 1000);
    tree.file("loc/theirs/b.bin", 2000);
    tree.file("loc/theirs/deeper/c.bin", 4000);
    tree.file("loc/mine/d.bin", 8000);
    tree.file("loc/yours/e.bin", 16000);
    // The location and "mine" are the other user's to empty by an entry of theirs; "theirs" names only the
    // test's own user and SYSTEM, and is protected from what the location hands down.
    ASSERT_TRUE(set_list(tree / "loc", "D:(A;OICI;FA;;;" + other_sid + ")(A;OICI;FA;;;" + own + ")(A;OICI;FA;;;SY)"));
    ASSERT_TRUE(set_list(tree / "loc/mine", "D:(A;OICI;FA;;;" + other_sid + ")(A;OICI;FA;;;" + own + ")"));
    ASSERT_TRUE(set_list(tree / "loc/theirs", "D:P(A;OICI;FA;;;" + own + ")(A;OICI;FA;;;SY)"));
    ASSERT_TRUE(set_list(tree / "loc/yours", "D:(A;OICI;FA;;;" + other_sid + ")(A;OICI;FA;;;" + own + ")"));
    {
        const HANDLE loc =
            ::CreateFileW(long_form(tree / "loc").c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(loc, INVALID_HANDLE_VALUE);
        const bool kept_list = platform::handle_may_be_emptied_by(loc, other);
        ::CloseHandle(loc);
        if (!kept_list)
            GTEST_SKIP() << "this file system keeps no access list set on a folder (Wine keeps none)";
    }
    const junk::WalkOptions options{.user = &other};
    junk::race_hook::set_max_threads(1);
    EXPECT_EQ(junk::measure_folder(tree / "loc", options).bytes, 25000);
    const junk::WalkResult result = junk::empty_folder(tree / "loc", options);
    junk::race_hook::set_max_threads(0);
    EXPECT_EQ(result.bytes, 25000);
    EXPECT_EQ(result.no_right.files, 2);
    EXPECT_EQ(result.no_right.bytes, 6000);
    EXPECT_FALSE(fs::exists(tree / "loc/a.bin"));
    EXPECT_FALSE(fs::exists(tree / "loc/mine"));
    EXPECT_FALSE(fs::exists(tree / "loc/yours"));
    EXPECT_TRUE(intact(tree / "loc/theirs/b.bin", 2000));
    EXPECT_TRUE(intact(tree / "loc/theirs/deeper/c.bin", 4000));
}

// The walk of the Windows folder's memory dump: that regular file alone, never another dump, a folder or a link
// of its name, nor anything they hold. A folder and a file of one name cannot stand side by side here, so the
// folder and the link are in a second fixture folder.
TEST(WindowsWalk, RegularFilesAloneOfTheNamesARuleTakes) {
    WinTree tree;
    tree.file("win/MEMORY.DMP", 9000);
    for (const char* name : {"win/OTHER.DMP", "win/MEMORY.DMP.bak", "win/MEMORY1.DMP", "other/memory.dmp/inside.dmp",
                             "outside/target.dmp"})
        tree.file(name, 100);
    fs::create_directories(tree / "win2");
    const bool linked = make_link(tree / "win2" / "Memory.Dmp", tree / "outside");
    const junk::WalkOptions options{.top_name_rule = junk::is_memory_dump_name, .top_files_only = true};
    for (const char* folder : {"win", "other", "win2"}) {
        SCOPED_TRACE(folder);
        const std::int64_t expected = std::string_view(folder) == "win" ? 9000 : 0;
        EXPECT_EQ(junk::measure_folder(tree / folder, options).bytes, expected);
        EXPECT_EQ(junk::empty_folder(tree / folder, options).bytes, expected);
    }
    EXPECT_FALSE(fs::exists(tree / "win/MEMORY.DMP"));
    for (const char* name : {"win/OTHER.DMP", "win/MEMORY.DMP.bak", "win/MEMORY1.DMP", "other/memory.dmp/inside.dmp",
                             "outside/target.dmp"})
        EXPECT_TRUE(intact(tree / name, 100)) << name;
    if (linked) {
        EXPECT_TRUE(is_reparse_point(tree / "win2" / "Memory.Dmp"));
    }
}

} // namespace
