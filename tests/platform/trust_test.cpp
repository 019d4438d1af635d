// What the elevated program trusts: who may write its folder, the toolkit's variables, and when it asks
// for rights. Pure judgements, the same on every system.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elevation.h"
#include "platform.h"

namespace {

using platform::AccessEntry;
using Kind = platform::AccessEntry::Kind;

constexpr const char* ADMINS = "S-1-5-32-544";
constexpr const char* SYSTEM = "S-1-5-18";
constexpr const char* INSTALLER = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// The accounts from here to ME are ones the tables expect to be reported when they hold a changing
// right on the folder itself, except CREATOR_OWNER.
constexpr const char* USERS = "S-1-5-32-545";
constexpr const char* AUTHENTICATED = "S-1-5-11";
constexpr const char* EVERYONE = "S-1-1-0";
// A placeholder that Windows replaces with the creator's SID when an entry is inherited; no user
// is logged on under it, so a grant to it on the object itself gives nobody anything.
constexpr const char* CREATOR_OWNER = "S-1-3-0";
constexpr const char* ME = "S-1-5-21-1-2-3-1001";

// Rights as Windows writes them in folder access lists.
constexpr std::uint32_t FULL = 0x001F01FF;
// Shares no bit with the changing rights below: the low part 0x00A9 is read data, read extended
// attributes, execute and read attributes, and 0x00120000 is READ_CONTROL with SYNCHRONIZE.
constexpr std::uint32_t READ_EXECUTE = 0x001200A9;
// Contains ADD_FILE, ADD_FOLDER and DELETE but not DELETE_CHILD, WRITE_DAC or WRITE_OWNER. It
// therefore counts for a folder on the way only through its DELETE bit, 0x00010000.
constexpr std::uint32_t MODIFY = 0x001301BF;
constexpr std::uint32_t ADD_FILE = 0x0002;
constexpr std::uint32_t ADD_FOLDER = 0x0004;
constexpr std::uint32_t DELETE_CHILD = 0x0040;
// This name and several of its neighbours are macros in the Windows headers, so including
// windows.h in this file would break these definitions.
constexpr std::uint32_t DELETE = 0x00010000;
constexpr std::uint32_t WRITE_DAC = 0x00040000;
constexpr std::uint32_t WRITE_OWNER = 0x00080000;
// Generic rights have bits of their own at the top of the mask and overlap none of the specific
// rights above, so a test for ADD_FILE alone would miss them.
constexpr std::uint32_t GENERIC_ALL = 0x10000000;
constexpr std::uint32_t GENERIC_WRITE = 0x40000000;
constexpr std::uint32_t WRITE_ATTRIBUTES = 0x0100;
constexpr std::uint32_t WRITE_EA = 0x0010;

// With `inherit_only` left false the entry applies to the folder itself; true makes it a template
// for children created later.
AccessEntry allow(const char* sid, std::uint32_t mask, bool inherit_only = false) {
    return {Kind::allow, sid, mask, inherit_only};
}
// Denials here always apply to the object itself. Their place in the list matters, since access
// lists are read from first to last.
AccessEntry deny(const char* sid, std::uint32_t mask) {
    return {Kind::deny, sid, mask, false};
}

// Program Files as Windows ships it: the trusted accounts in full, everyone else reads.
std::vector<AccessEntry> program_files() {
    // Most cases append a single entry to this list, so it must yield no writer by itself.
    // Otherwise the appended entry would no longer be what decides the result.
    return {allow(INSTALLER, FULL),
            allow(SYSTEM, FULL),
            allow(ADMINS, FULL),
            allow(USERS, READ_EXECUTE),
            allow(CREATOR_OWNER, GENERIC_ALL, true),
            allow(AUTHENTICATED, READ_EXECUTE)};
}

// untrusted_writer names the SID that could change the folder, either as its owner or through an
// entry in its access list, and gives nullopt when there is none. Each row varies one fact, so a
// failure points at the rule that broke.
TEST(UntrustedWriter, AccessListsAndOwners) {
    struct Case {
        const char* name;
        std::string owner;
        // Needed beside `entries` because an empty vector alone is ambiguous: with true it grants
        // nobody anything, with false there is no list and everyone has full access.
        bool has_dacl;
        std::vector<AccessEntry> entries;
        // The SID to be named, or "?" where the owner or the account of an entry could not be
        // determined. An unknown owner must be reported, not passed over.
        std::optional<std::string> expected;
    };
    // Takes the list by value and appends at the end, so the extra entry is read after all those
    // of the base list.
    auto with = [](std::vector<AccessEntry> list, AccessEntry extra) {
        list.push_back(std::move(extra));
        return list;
    };
    // Rights are weighed bit by bit. In the partial denial, Users are denied 0x0002 and then
    // allowed 0x0006; 0x0004 (ADD_FOLDER) remains, which is enough to name them. A denial of the
    // whole of MODIFY ahead of the same grant leaves nothing, so that row expects nullopt.
    const Case cases[] = {
        {"Program Files as shipped", ADMINS, true, program_files(), std::nullopt},
        {"owned by TrustedInstaller", INSTALLER, true, program_files(), std::nullopt},
        {"owned by SYSTEM", SYSTEM, true, program_files(), std::nullopt},
        {"empty access list: nobody may do anything", ADMINS, true, {}, std::nullopt},
        {"NULL access list: everyone may do everything", ADMINS, false, {}, "S-1-1-0"},
        // The owner may always rewrite the access list.
        {"owned by another user", "S-1-5-21-9-9-9-1002", true, program_files(), "S-1-5-21-9-9-9-1002"},
        {"owned by the current user", ME, true, program_files(), ME},
        {"owner unknown", "", true, program_files(), "?"},
        // The current user's unelevated programs are exactly what must not plant code.
        {"the current user may modify", ADMINS, true, with(program_files(), allow(ME, MODIFY)), ME},
        {"Users may modify", ADMINS, true, with(program_files(), allow(USERS, MODIFY)), USERS},
        {"Authenticated Users may add files", ADMINS, true, with(program_files(), allow(AUTHENTICATED, ADD_FILE)),
         AUTHENTICATED},
        {"Everyone may add folders", ADMINS, true, with(program_files(), allow(EVERYONE, ADD_FOLDER)), EVERYONE},
        {"Users may delete children", ADMINS, true, with(program_files(), allow(USERS, DELETE_CHILD)), USERS},
        {"Users may delete the object", ADMINS, true, with(program_files(), allow(USERS, DELETE)), USERS},
        {"Users may change the access list", ADMINS, true, with(program_files(), allow(USERS, WRITE_DAC)), USERS},
        {"Users may take ownership", ADMINS, true, with(program_files(), allow(USERS, WRITE_OWNER)), USERS},
        {"Users hold GENERIC_ALL", ADMINS, true, with(program_files(), allow(USERS, GENERIC_ALL)), USERS},
        {"Users hold GENERIC_WRITE", ADMINS, true, with(program_files(), allow(USERS, GENERIC_WRITE)), USERS},
        // Attributes and extended attributes cannot put code anywhere.
        {"Users may write attributes only", ADMINS, true,
         with(program_files(), allow(USERS, WRITE_ATTRIBUTES | WRITE_EA)), std::nullopt},
        // Inherit-only entries govern what is created inside later, by someone allowed to create.
        {"Users may write new children only", ADMINS, true, with(program_files(), allow(USERS, MODIFY, true)),
         std::nullopt},
        {"CREATOR OWNER on the object itself", ADMINS, true, with(program_files(), allow(CREATOR_OWNER, FULL)),
         std::nullopt},
        {"OWNER RIGHTS with a trusted owner", ADMINS, true, with(program_files(), allow("S-1-3-4", FULL)),
         std::nullopt},
        {"another user's account", ADMINS, true, with(program_files(), allow("S-1-5-21-9-9-9-1002", ADD_FILE)),
         "S-1-5-21-9-9-9-1002"},
        {"Power Users may modify", ADMINS, true, with(program_files(), allow("S-1-5-32-547", MODIFY)), "S-1-5-32-547"},
        {"app packages may write", ADMINS, true, with(program_files(), allow("S-1-15-2-1", ADD_FILE)), "S-1-15-2-1"},
        // Denials count only before the grant, and only for the same account or Everyone.
        {"Users denied writing before the grant",
         ADMINS,
         true,
         {deny(USERS, MODIFY), allow(ADMINS, FULL), allow(USERS, MODIFY)},
         std::nullopt},
        {"Everyone denied writing before the grant",
         ADMINS,
         true,
         {deny(EVERYONE, FULL), allow(ADMINS, FULL), allow(USERS, MODIFY)},
         std::nullopt},
        {"a denial after the grant comes too late", ADMINS, true, {allow(USERS, MODIFY), deny(USERS, MODIFY)}, USERS},
        {"a denial to another account does not hold",
         ADMINS,
         true,
         {deny(AUTHENTICATED, MODIFY), allow(USERS, MODIFY)},
         USERS},
        {"a partial denial leaves the rest",
         ADMINS,
         true,
         {deny(USERS, ADD_FILE), allow(USERS, ADD_FILE | ADD_FOLDER)},
         USERS},
        {"an entry of an unknown kind is taken at its word",
         ADMINS,
         true,
         {allow(ADMINS, FULL), AccessEntry{Kind::other, "?", ADD_FILE, false}},
         "?"},
        {"trusted accounts alone, in any order",
         ADMINS,
         true,
         {allow(ADMINS, FULL), allow(SYSTEM, GENERIC_ALL), allow(INSTALLER, FULL), allow(USERS, READ_EXECUTE)},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const platform::SecurityFacts facts{c.owner, c.has_dacl, c.entries};
        EXPECT_EQ(platform::untrusted_writer(facts), c.expected) << c.name;
    }
}

// A folder on the way to the program: what counts is taking what is there out of the way, not adding beside it.
TEST(UntrustedPathWriter, OnlyRemovingRenamingOrTakingRightsOpensTheWay) {
    // A drive's root as Windows makes it: Authenticated Users may add folders there, and their entry for
    // new children is inherit-only.
    const std::vector<AccessEntry> drive_root = {allow(AUTHENTICATED, MODIFY, true),
                                                 allow(AUTHENTICATED, ADD_FOLDER),
                                                 allow(SYSTEM, FULL),
                                                 allow(ADMINS, GENERIC_ALL, true),
                                                 allow(ADMINS, FULL),
                                                 allow(USERS, READ_EXECUTE)};
    // Each row puts the same facts to both judgements, so the table shows where the looser rule
    // for parent folders departs from the one for the program's own folder.
    struct Case {
        const char* name;
        std::string owner;
        std::vector<AccessEntry> entries;
        // Adding files or folders does not count here; deleting, deleting children, changing the
        // access list, taking ownership and owning the folder do.
        std::optional<std::string> on_the_way;
        std::optional<std::string> as_the_program_folder;
    };
    auto with = [](std::vector<AccessEntry> list, AccessEntry extra) {
        list.push_back(std::move(extra));
        return list;
    };
    // For the drive root, the inherit-only MODIFY entry is passed over by both. The plain
    // ADD_FOLDER entry then names Authenticated Users for the program folder but not on the way.
    // With deletion denied to Everyone first, MODIFY keeps its adding rights but loses DELETE,
    // which gives the same split.
    const Case cases[] = {
        {"a drive's root as shipped", INSTALLER, drive_root, std::nullopt, AUTHENTICATED},
        {"Program Files as shipped", INSTALLER, program_files(), std::nullopt, std::nullopt},
        {"Users may add files", ADMINS, with(program_files(), allow(USERS, ADD_FILE)), std::nullopt, USERS},
        {"Users may delete children", ADMINS, with(program_files(), allow(USERS, DELETE_CHILD)), USERS, USERS},
        {"Users may delete (so rename) the folder", ADMINS, with(program_files(), allow(USERS, DELETE)), USERS, USERS},
        {"Users may change the access list", ADMINS, with(program_files(), allow(USERS, WRITE_DAC)), USERS, USERS},
        {"Users may take ownership", ADMINS, with(program_files(), allow(USERS, WRITE_OWNER)), USERS, USERS},
        {"Users hold GENERIC_ALL", ADMINS, with(program_files(), allow(USERS, GENERIC_ALL)), USERS, USERS},
        {"Users may modify", ADMINS, with(program_files(), allow(USERS, MODIFY)), USERS, USERS},
        {"Everyone denied deleting first",
         ADMINS,
         {deny(EVERYONE, DELETE_CHILD | DELETE), allow(USERS, MODIFY)},
         std::nullopt,
         USERS},
        {"owned by the current user", ME, program_files(), ME, ME},
    };
    for (const Case& c : cases) {
        // The access list is always present in these rows; the case without one is checked after
        // the loop.
        const platform::SecurityFacts facts{c.owner, true, c.entries};
        EXPECT_EQ(platform::untrusted_path_writer(facts), c.on_the_way) << c.name;
        EXPECT_EQ(platform::untrusted_writer(facts), c.as_the_program_folder) << c.name;
    }
    EXPECT_EQ(platform::untrusted_path_writer({ADMINS, false, {}}), EVERYONE) << "a NULL access list";
}

// With rights, a folder others can change stops everything, in one line that names the place and who.
TEST(OwnFolderRefusal, OnlyWithRightsAndOnlyForAFolderOthersCanChange) {
    using State = platform::OwnFolderVerdict::State;
    // The second field holds a readable account name here, not a SID, because it goes into the
    // message unchanged.
    const platform::WritableByOthers place{"C:\\Users\\ana\\Downloads\\Dustrova", "PC\\ana"};
    // An empty `expected` means no refusal, so the program may go on.
    struct Case {
        bool with_rights;
        State state;
        platform::WritableByOthers where;
        std::string expected;
    };
    // The second field of the place also chooses the wording: "link" gives the sentence about a
    // link or junction, "?" the one saying the place could not be examined, and another value is
    // printed as the account that can change it. The last row names an account and still expects
    // no text, so the state decides before the place does.
    const Case cases[] = {
        {true, State::changeable, place,
         "Dengan hak administrator salinan ini tidak membersihkan apa pun: C:\\Users\\ana\\Downloads\\Dustrova "
         "dapat diubah oleh PC\\ana."},
        {true,
         State::changeable,
         {"C:\\Tools\\Dustrova", "link"},
         "Dengan hak administrator salinan ini tidak membersihkan apa pun: C:\\Tools\\Dustrova adalah tautan (link "
         "atau junction)."},
        {true,
         State::changeable,
         {"C:\\Tools\\Dustrova\\Dustrova.com", "?"},
         "Dengan hak administrator salinan ini tidak membersihkan apa pun: C:\\Tools\\Dustrova\\Dustrova.com tidak "
         "dapat diperiksa."},
        {false, State::changeable, place, ""}, // without rights it can only do what the user may anyway
        {true, State::trusted, {}, ""},
        {true, State::unknowable, {"C:\\windows\\system32", "PC\\ana"}, ""}, // Wine: no access lists to go by
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::own_folder_refusal(c.with_rights, {c.state, c.where}), c.expected) << c.where.path;
    // The call without arguments gets no facts from the test, so its result is fixed only off
    // Windows.
    if (!platform::is_windows()) {
        EXPECT_EQ(desktop::own_folder_refusal(), "") << "nothing to judge off Windows";
    }
}

// Names are matched from their start and without regard to case: XQT_PLUGIN_PATH contains a
// matching part but is left alone, while QTDIR counts without an underscore. "Q" and the empty
// string check names shorter than a prefix.
TEST(ToolkitVariables, PicksWhatSteersQtInAnyLetterCase) {
    struct Case {
        const char* name;
        bool picked;
    };
    const Case cases[] = {
        {"QT_QPA_PLATFORM", true},
        {"QT_QPA_PLATFORM_PLUGIN_PATH", true},
        {"QT_PLUGIN_PATH", true},
        {"QT_DEBUG_PLUGINS", true},
        {"QT_STYLE_OVERRIDE", true},
        {"QT_SCALE_FACTOR", true},
        {"qt_plugin_path", true}, // Windows finds variables whatever their case
        {"Qt_Qpa_Platform", true},
        {"QTDIR", true},
        {"QML2_IMPORT_PATH", true},
        {"QML_IMPORT_PATH", true},
        {"QSG_RHI_BACKEND", true},
        {"QV4_FORCE_INTERPRETER", true},
        {"PATH", false},
        {"TEMP", false},
        {"LOCALAPPDATA", false},
        {"Q", false},
        {"", false},
        {"XQT_PLUGIN_PATH", false},
        {"=C:", false}, // the hidden per-drive folder entries
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::toolkit_variable(c.name), c.picked) << c.name;

    const std::vector<std::string> environment = {"PATH", "QT_PLUGIN_PATH",  "TEMP", "qt_qpa_platform",
                                                  "=C:",  "QML2_IMPORT_PATH"};
    // The result keeps the order and the spelling of the environment, so "qt_qpa_platform" must
    // come back in lower case.
    EXPECT_EQ(desktop::toolkit_variables(environment),
              (std::vector<std::string>{"QT_PLUGIN_PATH", "qt_qpa_platform", "QML2_IMPORT_PATH"}));
    EXPECT_TRUE(desktop::toolkit_variables({}).empty());
}

// The rows fix an order of precedence: being off Windows comes first, then having rights, then
// being the copy, then the open folder. Only when none of these holds does the start ask for
// rights. Putting the folder before the copy would change the row {true, false, true, true}.
TEST(StartStep, AsksForRightsAtMostOnceAndNeverFromAnOpenFolder) {
    using desktop::StartStep;
    struct Case {
        // Four bools in the order of start_step's parameters; swapping two of them would still
        // compile.
        bool windows, admin, copy, folder_open;
        StartStep expected;
    };
    const Case cases[] = {
        {false, false, false, false, StartStep::run}, // off Windows nothing is asked
        {false, true, true, true, StartStep::run},
        {true, true, false, false, StartStep::run}, // with rights: no question
        {true, true, true, true, StartStep::run},
        {true, false, false, false, StartStep::elevate},
        {true, false, true, false, StartStep::run_copy_without}, // the copy never asks again
        {true, false, true, true, StartStep::run_copy_without},
        {true, false, false, true, StartStep::run_folder_open},
    };
    // A failing row prints its flags as digits, for example 1011 for Windows, no rights, the copy
    // and an open folder.
    for (const Case& c : cases)
        EXPECT_EQ(desktop::start_step(c.windows, c.admin, c.copy, c.folder_open), c.expected)
            << c.windows << c.admin << c.copy << c.folder_open;
}

// The marker counts only at index 1 and only as a whole. Alone at index 0 it stands in the program
// name's place, at index 2 it is an ordinary argument, and with "x" appended it no longer matches.
TEST(ElevatedCopy, KnownByItsFirstArgumentOnly) {
    const std::string marker = desktop::ELEVATED_COPY_ARGUMENT;
    EXPECT_TRUE(desktop::is_elevated_copy({"Dustrova.exe", marker}));
    EXPECT_TRUE(desktop::is_elevated_copy({"Dustrova.exe", marker, "x"}));
    EXPECT_FALSE(desktop::is_elevated_copy({"Dustrova.exe"}));
    EXPECT_FALSE(desktop::is_elevated_copy({}));
    EXPECT_FALSE(desktop::is_elevated_copy({marker}));
    EXPECT_FALSE(desktop::is_elevated_copy({"Dustrova.exe", "x", marker}));
    EXPECT_FALSE(desktop::is_elevated_copy({"Dustrova.exe", marker + "x"}));
}

// Off Windows the start changes nothing: no rights steps, no note, no hand-over.
TEST(StartWithRights, InertOffWindows) {
    if (platform::is_windows())
        GTEST_SKIP() << "on Windows the start asks the system; the Wine run shows it end to end";
    // argv holds pointers to writable char, so the name is an array and not a string literal; the
    // closing null follows the convention of main.
    char name[] = "Dustrova";
    char* argv[] = {name, nullptr};
    const desktop::Start start = desktop::start_with_rights(1, argv);
    EXPECT_FALSE(start.handed_over);
    EXPECT_FALSE(start.locked_down);
    EXPECT_TRUE(start.note.empty());
}

} // namespace

namespace {

// Every step of the lock-down must hold: a variable that would not go, one that came back, or a DLL
// search that could not be restricted fails it; a whole one passes.
TEST(LockDown, AnyFailedStepFailsIt) {
    struct Case {
        const char* what;
        // `stays` models a removal that reports success while the variable remains, which the
        // return value alone cannot reveal.
        bool remove_works, stays, restrict_works, passes;
    };
    const Case cases[] = {
        {"every step works", true, false, true, true},
        {"a variable cannot be removed", false, false, true, false},
        {"a variable is still there after", true, true, true, false},
        {"the DLL search cannot be restricted", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names = {"PATH", "QT_PLUGIN_PATH", "qt_qpa_platform", "TEMP"};
        std::vector<std::string> removed;
        desktop::LockDownSteps steps;
        // Returns a copy of the names as they are now, so a second call shows what removal really
        // achieved, and erasing from `names` cannot disturb a list that is being walked.
        steps.environment_names = [&] { return names; };
        steps.remove_variable = [&](const std::string& name) {
            // Recorded before the outcome is decided, so failed attempts count as well.
            removed.push_back(name);
            if (c.remove_works && !c.stays)
                std::erase(names, name);
            return c.remove_works;
        };
        steps.restrict_library_search = [&] { return c.restrict_works; };
        EXPECT_EQ(desktop::lock_down(steps), c.passes);
        // Holds in every row, the failing ones included: a removal that fails must not keep the
        // next variable from being tried, no name is tried twice, and PATH and TEMP are never
        // touched.
        EXPECT_EQ(removed, (std::vector<std::string>{"QT_PLUGIN_PATH", "qt_qpa_platform"}));
    }
}

// With rights (as under Wine, where every user is an administrator) a failed lock-down stops the start.
TEST(LockDown, AFailedOneStopsTheElevatedStart) {
    // Either sign of rights is enough to run the test; without both, start_with_rights would not
    // take the elevated path being checked.
    if (!platform::is_windows() || !(platform::is_admin() || platform::process_elevated()))
        GTEST_SKIP() << "the elevated start runs on Windows with rights only";
    char name[] = "Dustrova";
    char* argv[] = {name, nullptr};
    desktop::LockDownSteps failing;
    // Only this step is replaced, so the stop expected below comes from the library search.
    failing.restrict_library_search = [] { return false; };
    const desktop::Start stopped = desktop::start_with_rights(1, argv, true, {}, failing);
    EXPECT_TRUE(stopped.stop);
    EXPECT_FALSE(stopped.handed_over);
    // The same start without the failing step must go through, which shows that the stop above is
    // not the usual result in this environment.
    const desktop::Start whole = desktop::start_with_rights(1, argv);
    EXPECT_FALSE(whole.stop);
    EXPECT_TRUE(whole.locked_down);
}

} // namespace
