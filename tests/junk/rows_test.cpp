// The row table's shape, the lines both faces tell an outcome with, and the rule a verdict names.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browsers.h"
#include "locations.h"
#include "outcome_text.h"
#include "place/user_dirs.h"
#include "row_outcome.h"
#include "rows.h"

namespace {

using junk::RowState;

// What the rest of the program takes for granted of every row: one key and one id each, a folder or the
// recycle bins to walk, a name rule where entries are matched, rights only for the system's folders, and
// per-profile rows only where a profile has the folder.
TEST(RowTable, EveryRowIsWholeAndOnlyOnce) {
    // The sets compare text, and insert().second turns false on a repeat, so a second row with the
    // same key, id or label fails by name. They hold views into the table and copy no characters.
    std::set<std::string_view> keys, ids, labels;
    for (const junk::Row& row : junk::ROWS) {
        SCOPED_TRACE(std::string(row.key));
        EXPECT_TRUE(keys.insert(row.key).second) << "a key twice";
        EXPECT_TRUE(ids.insert(row.id).second) << "an id twice";
        EXPECT_TRUE(labels.insert(row.label).second) << "a label twice";
        // One space, comma or underscore anywhere in the id is enough to fail, so an id such as
        // "user_temp" would not pass even though it is a valid key.
        EXPECT_EQ(row.id.find_first_of(" ,_"), std::string_view::npos) << "an id a command line cannot carry";
        // A recycle-bin row has no folder of its own to list, so the folder checks further down
        // run zero times for it and its owner is checked here instead.
        if (row.walk == junk::RowWalk::recycle_bins) {
            EXPECT_TRUE(row.folder_list().empty());
            EXPECT_EQ(row.owner(), junk::RowOwner::shell);
        } else {
            EXPECT_FALSE(row.folder_list().empty());
        }
        // An equality rather than an implication: a matching row without a rule fails, and so does
        // a row that carries a rule while walking in another way.
        EXPECT_EQ(row.walk == junk::RowWalk::matching_entries, row.entry_rule != nullptr);
        for (const junk::RowFolder& folder : row.folder_list()) {
            // What is only shown is only measured, which a scan without rights does as far as it can read.
            EXPECT_EQ(folder.needs_rights, folder.owner == junk::RowOwner::system && !row.shown_only);
            // Holds in both directions. A folder searched by browser profiles needs a browser that
            // browser_of finds, and a folder searched otherwise must make browser_of return null.
            EXPECT_EQ(folder.search == junk::FolderSearch::browser_profiles,
                      junk::browser_of(folder.browser) != nullptr)
                << "a browser folder names a browser of the browser table, and only it";
            if (row.per_profile) {
                EXPECT_NE(folder.base, junk::FolderBase::windows) << "no profile holds the Windows folder";
            }
        }
        EXPECT_FALSE(row.description.empty());
        EXPECT_FALSE(row.glyph.empty());
        // Reads as "shown_only implies the other card". A row that is not shown_only may still sit
        // on that card.
        EXPECT_TRUE(!row.shown_only || row.card == junk::RowCard::other) << "what is only shown is another place";
    }
}

// Resolves the first folder of a row against a given profile directory. Rows kept in the profile
// land under it, while win_temp gives an empty text, which tells the caller that this profile has
// no such folder.
TEST(RowTable, ProfileFoldersAreTheProfilesOwn) {
    struct Case {
        const char* key;
        const char* windows;
    };
    const Case cases[] = {
        {"user_temp", "C:\\Users\\Ana\\AppData\\Local\\Temp"},
        {"thumb", "C:\\Users\\Ana\\AppData\\Local\\Microsoft\\Windows\\Explorer"},
        {"recent", "C:\\Users\\Ana\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
        {"win_temp", ""},
    };
    for (const Case& c : cases) {
        const junk::Row* row = junk::row_of(c.key);
        // ASSERT rather than EXPECT, since the next statement dereferences the row; an unknown key
        // has to end the test here.
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_EQ(junk::profile_folder_text(row->folders[0], junk::PathStyle::windows, "C:\\Users\\Ana"), c.windows)
            << c.key;
    }
}

// One state with the lines expected from each face. The vectors are compared whole, so the number
// and order of lines count as well as their words.
struct Told {
    RowState state;
    std::vector<std::string> window; // the window's log lines after "Scan: {label}..."
    std::vector<std::string> console;
};

// Drops the tone and keeps the words, so that expectations can be written as plain string lists.
// Tone is checked separately where it matters.
std::vector<std::string> texts(const std::vector<junk::OutcomeLine>& lines) {
    std::vector<std::string> out;
    for (const junk::OutcomeLine& line : lines)
        out.push_back(line.text);
    return out;
}

// The window tells every state the console knows in the console's words; a missing row and a failed
// measure keep the window's "→ 0 B ditemukan", with the reason in the row's tooltip instead.
TEST(OutcomeLines, TheWindowAndTheConsoleTellEachStateAlike) {
    // The loop gives each state 1024 bytes, hence "1.0 KB" even for missing and failed: the window
    // prints whatever size the outcome holds, while the console replaces it with the reason. A
    // moved row gives two lines, the size first and the reason second.
    const Told cases[] = {
        {RowState::found, {"→ 1.0 KB ditemukan"}, {"→ 1.0 KB ditemukan"}},
        {RowState::refused, {"→ Lokasi tidak aman, dilewati"}, {"→ Lokasi tidak aman, dilewati"}},
        {RowState::shared, {"→ Sama dengan User Temp"}, {"→ Sama dengan User Temp"}},
        {RowState::moved,
         {"→ 1.0 KB ditemukan", "→ Lokasi berubah sejak program dimulai, dilewati"},
         {"→ 1.0 KB ditemukan", "→ Lokasi berubah sejak program dimulai, dilewati"}},
        {RowState::no_rights, {"→ Perlu hak administrator, dilewati"}, {"→ Perlu hak administrator, dilewati"}},
        {RowState::missing, {"→ 1.0 KB ditemukan"}, {"→ Lokasi tidak ditemukan"}},
        {RowState::failed, {"→ 1.0 KB ditemukan"}, {"→ Gagal"}},
    };
    // The tone check at the end of this loop works both ways: a line with " ditemukan" must not be
    // a warning and a line without it must be. The moved state covers both in one outcome, and
    // shared counts as a warning too.
    for (const Told& c : cases) {
        SCOPED_TRACE(std::string(junk::state_name(c.state)));
        // Rule and folders stay unset here, so the expected lines end without a ": folder" tail.
        // The table after this loop covers the tails.
        junk::RowOutcome outcome;
        outcome.state = c.state;
        outcome.shared_with = "User Temp";
        outcome.bytes = 1024;
        EXPECT_EQ(texts(junk::outcome_lines(outcome, junk::RowAction::measure, junk::Face::window)), c.window);
        EXPECT_EQ(texts(junk::outcome_lines(outcome, junk::RowAction::measure, junk::Face::console)), c.console);
        // A problem is a warning in the window's log, whichever face.
        for (const junk::OutcomeLine& line : junk::outcome_lines(outcome, junk::RowAction::measure, junk::Face::window))
            EXPECT_EQ(line.tone == junk::Tone::warning, line.text.find(" ditemukan") == std::string::npos);
    }
    // A row left alone names its folder, and a refused one the rule and the folder the rule met.
    struct Where {
        RowState state;
        std::string_view rule;
        const char* rule_folder;
        const char* line;
    };
    namespace rule = junk::rule;
    // The folder after the colon is state_folder. A refusal adds its rule in parentheses, and
    // names rule_folder there when it is a different one: "/" is added for SYSTEM_TREE, but
    // PROTECTED, met at /var/log itself, does not repeat it. The shared line shows no folder even
    // though both are set.
    const Where wheres[] = {
        {RowState::refused, rule::SYSTEM_TREE, "/",
         "→ Lokasi tidak aman, dilewati: /var/log (di dalam folder sistem: /)"},
        {RowState::refused, rule::PROTECTED, "/var/log",
         "→ Lokasi tidak aman, dilewati: /var/log (folder yang dilindungi)"},
        {RowState::moved, rule::MOVED, "/var/log", "→ Lokasi berubah sejak program dimulai, dilewati: /var/log"},
        {RowState::no_rights, rule::NO_RIGHTS, "/var/log", "→ Perlu hak administrator, dilewati: /var/log"},
        {RowState::shared, rule::SHARED, "/var/log", "→ Sama dengan User Temp"},
    };
    for (const Where& w : wheres) {
        // Just the last line is compared, because an outcome may put a size line before its
        // reason. back() needs at least one line, so each of these states must produce some text
        // on both faces.
        junk::RowOutcome outcome;
        outcome.state = w.state;
        outcome.rule = w.rule;
        outcome.rule_folder = w.rule_folder;
        outcome.state_folder = "/var/log";
        outcome.shared_with = "User Temp";
        for (const junk::Face face : {junk::Face::window, junk::Face::console})
            EXPECT_EQ(texts(junk::outcome_lines(outcome, junk::RowAction::empty, face)).back(), w.line);
    }
    // With nothing but its bytes set, an outcome reads as a completed emptying. The action picks
    // the verb: 2048 bytes become "2.0 KB dibersihkan" here, where a measure would say
    // "ditemukan".
    junk::RowOutcome cleaned;
    cleaned.bytes = 2048;
    EXPECT_EQ(texts(junk::outcome_lines(cleaned, junk::RowAction::empty, junk::Face::window)),
              std::vector<std::string>{"→ 2.0 KB dibersihkan"});
}

// With rights, a folder of the program's that others can change refuses every row at that place, in the
// words both faces use; without rights, or where it cannot be judged, nothing changes.
TEST(OwnFolder, WithRightsAChangeableOneRefusesEveryRow) {
    using State = platform::OwnFolderVerdict::State;
    // The verdict carries a folder and an account. The folder reaches the refusal line expected
    // below; the account does not appear in it.
    const platform::OwnFolderVerdict changeable{State::changeable, {"C:\\Users\\ana\\Downloads\\Dustrova", "PC\\ana"}};
    const platform::OwnFolderVerdict unknowable{State::unknowable, {"C:\\Windows\\System32", "PC\\ana"}};
    struct Case {
        bool with_rights;
        const platform::OwnFolderVerdict* verdict;
        bool refused;
    };
    // Default-constructed, so it stands for a folder about which nothing was found; even with
    // rights it must leave the row alone.
    const platform::OwnFolderVerdict trusted;
    // Of the four combinations, one refuses: rights together with a changeable folder. Taking away
    // the rights, or changing the state, lets the row through. The cases point at the verdicts
    // above, which outlive the loop.
    for (const Case& c : {Case{true, &changeable, true}, Case{false, &changeable, false},
                          Case{true, &unknowable, false}, Case{true, &trusted, false}}) {
        junk::RowOutcome outcome;
        // Starts above zero so that the later comparison with 0 proves a refusal discards a size
        // already counted.
        outcome.bytes = 5;
        // The return value and the changed outcome must agree: true goes with the refused state,
        // and false with a state that is not refused.
        EXPECT_EQ(junk::refuse_for_own_folder(outcome, c.with_rights, *c.verdict), c.refused);
        EXPECT_EQ(outcome.state == RowState::refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(outcome.bytes, 0);
            // The outcome goes to outcome_lines just as the refusal left it, so this also proves
            // that the rule and the folder were filled in, not merely the state.
            EXPECT_EQ(texts(junk::outcome_lines(outcome, junk::RowAction::empty, junk::Face::window)),
                      std::vector<std::string>{"→ Lokasi tidak aman, dilewati: C:\\Users\\ana\\Downloads\\Dustrova "
                                               "(folder program ini dapat diubah orang lain)"});
        }
    }
}

TEST(OutcomeLines, EveryRuleHasWords) {
    namespace rule = junk::rule;
    // A key handed back unchanged counts as having no words. The list is written by hand, so a new
    // rule is covered once it is added here.
    for (std::string_view key : {rule::UNSET, rule::NOT_ABSOLUTE, rule::ABSENT, rule::DOT_PART, rule::SHARE, rule::ROOT,
                                 rule::PROTECTED, rule::HOLDS_PROTECTED, rule::SYSTEM_TREE, rule::WAY_UP,
                                 rule::SYSTEM_ATTRIBUTE, rule::USER_CANNOT_EMPTY, rule::OUTSIDE_PROFILE, rule::SHARED,
                                 rule::NO_RIGHTS, rule::MOVED, rule::FAILED, rule::WINDOWS_ONLY, rule::OWN_FOLDER})
        EXPECT_NE(junk::rule_text(key), key) << key;
}

// Which rule refused a text, and at which folder: the model names the folder where the way up met it.
TEST(Verdicts, TheTextFilterNamesItsRuleAndTheFolderItMet) {
    struct Case {
        junk::PathStyle style;
        const char* location;
        junk::PlaceState state;
        std::string_view rule;
        const char* folder;
    };
    namespace rule = junk::rule;
    using junk::PathStyle;
    using junk::PlaceState;
    // With "/" as a system tree, any absolute path lies inside one, and tree_openings makes the
    // exceptions: /tmp/mine is found although "/" is above it. The nearest tree is the one named,
    // so /usr/share/doc reports /usr and not "/".
    junk::ProtectedTable posix;
    posix.style = PathStyle::posix;
    posix.folders = {"/etc", "/home/ana"};
    posix.system_trees = {"/", "/usr"};
    posix.tree_openings = {"/tmp", "/home/ana"};
    junk::ProtectedTable windows;
    windows.style = PathStyle::windows;
    windows.folders = {"C:\\Users\\Ana\\Documents"};
    windows.system_trees = {"C:\\Windows"};
    windows.tree_openings = {"C:\\Windows\\Temp"};
    // Several rows fix which rule wins when more than one fits: /etc is PROTECTED before
    // SYSTEM_TREE, and "/" is HOLDS_PROTECTED because /etc lies below it. Unset and relative texts
    // are missing, not refused. A dot part is reported with the whole text as written, not
    // resolved to /etc.
    const Case cases[] = {
        {PathStyle::posix, "", PlaceState::missing, rule::UNSET, ""},
        {PathStyle::posix, "temp", PlaceState::missing, rule::NOT_ABSOLUTE, "temp"},
        {PathStyle::posix, "/tmp/../etc", PlaceState::refused, rule::DOT_PART, "/tmp/../etc"},
        {PathStyle::posix, "/etc", PlaceState::refused, rule::PROTECTED, "/etc"},
        {PathStyle::posix, "/home", PlaceState::refused, rule::HOLDS_PROTECTED, "/home"},
        {PathStyle::posix, "/", PlaceState::refused, rule::HOLDS_PROTECTED, "/"},
        {PathStyle::posix, "/var/log", PlaceState::refused, rule::SYSTEM_TREE, "/"},
        {PathStyle::posix, "/usr/share/doc", PlaceState::refused, rule::SYSTEM_TREE, "/usr"},
        {PathStyle::posix, "/tmp/mine", PlaceState::found, {}, ""},
        {PathStyle::windows, "\\\\server\\share\\temp", PlaceState::refused, rule::SHARE, "\\\\server\\share\\temp"},
        {PathStyle::windows, "D:\\", PlaceState::refused, rule::ROOT, "D:\\"},
        {PathStyle::windows, "C:\\Windows\\System32\\x", PlaceState::refused, rule::SYSTEM_TREE, "C:\\Windows"},
        {PathStyle::windows, "C:\\Users\\Ana\\Documents", PlaceState::refused, rule::PROTECTED,
         "C:\\Users\\Ana\\Documents"},
        {PathStyle::windows, "C:\\Windows\\Temp", PlaceState::found, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // The style is not passed separately; it travels inside the table, so the table has to
        // match the way the location is written.
        const junk::Verdict v = junk::judge_text(c.location, c.style == PathStyle::posix ? posix : windows);
        EXPECT_EQ(v.state, c.state);
        EXPECT_EQ(v.rule, c.rule);
        EXPECT_EQ(v.folder, c.folder);
    }
}

} // namespace

namespace {

// The eight defaults come first and stay in the list even when a setting moves them, so Desktop
// and Meja both appear. The settings follow in file order: a trailing slash is cut, leading blanks
// and a carriage return are tolerated, and a value equal to the home, a relative one or a foreign
// variable adds nothing.
TEST(UserFolders, DefaultsAndWhereTheUsersSettingsPutThem) {
    const std::string text = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Meja\"\n"
                             "XDG_DOCUMENTS_DIR=\"/data/dokumen/\"\n"
                             "XDG_MUSIC_DIR=\"$HOME\"\n"
                             "XDG_VIDEOS_DIR=relative\n"
                             "  XDG_PICTURES_DIR=\"$HOME/Foto\"\r\n"
                             "OTHER=\"/etc\"\n";
    const std::vector<std::string> folders = junk::user_folders("/home/ana", text);
    const std::vector<std::string> expected = {"/home/ana/Desktop",   "/home/ana/Documents", "/home/ana/Downloads",
                                               "/home/ana/Music",     "/home/ana/Pictures",  "/home/ana/Public",
                                               "/home/ana/Templates", "/home/ana/Videos",    "/home/ana/Meja",
                                               "/data/dokumen",       "/home/ana/Foto"};
    EXPECT_EQ(folders, expected);
    // Without a home the result is empty, even though the text also names the absolute
    // /data/dokumen.
    EXPECT_TRUE(junk::user_folders("", text).empty());
}

// The home's folders of keys, settings and documents are refused as Windows' registered folders are; the
// cache and a folder of the user's own in the home stay open.
TEST(UserFolders, AreRefusedAsRowFolders) {
    // HOME is the one variable with a value; any other name gives an empty string, so the result
    // does not depend on the machine running the test.
    const junk::EnvLookup env = [](const char* name) {
        return std::string(name) == "HOME" ? std::string("/home/ana") : std::string();
    };
    junk::SystemFolders system;
    system.password_home = "/home/ana";
    // Documents is moved to Dokumen, and the cases below expect both to be refused: the default
    // place keeps its protection after the move.
    system.known_folders = junk::user_folders("/home/ana", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumen\"\n");
    const junk::ProtectedTable table = junk::protected_table(junk::PathStyle::posix, env, system);
    struct Case {
        const char* location;
        junk::PlaceState state;
    };
    using junk::PlaceState;
    // Protection reaches below a folder, as .config/app/tmp shows. The last three lie in the same
    // home and are found, so the home itself does not close everything beneath it.
    const Case cases[] = {
        {"/home/ana/.ssh", PlaceState::refused},
        {"/home/ana/.gnupg", PlaceState::refused},
        {"/home/ana/.config", PlaceState::refused},
        {"/home/ana/.config/app/tmp", PlaceState::refused},
        {"/home/ana/.local/share", PlaceState::refused},
        {"/home/ana/.pki/nssdb", PlaceState::refused},
        {"/home/ana/Documents", PlaceState::refused},
        {"/home/ana/Dokumen", PlaceState::refused},
        {"/home/ana/Desktop", PlaceState::refused},
        {"/home/ana/.cache", PlaceState::found},
        {"/home/ana/.cache/thumbnails", PlaceState::found},
        {"/home/ana/tmp", PlaceState::found},
    };
    for (const Case& c : cases)
        EXPECT_EQ(junk::judge_text(c.location, table).state, c.state) << c.location;
}

} // namespace
