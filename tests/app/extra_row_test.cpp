// A row added to a copy of the table, and nothing else changed: the window shows it, the console takes its
// id, and both faces measure and tell it through the one road. Its own program, since the table in force
// is set before the locations are worked out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtGlobal>

#include "console.h"
#include "fixture.h"
#include "log_view.h"
#include "offscreen_screen.h"
#include "place_text.h"
#include "report.h"
#include "rows.h"
#include "startup.h"
#include "support.h"
#include "window_tests_main.h"

namespace {

// The program's rows and two more: a cache folder of the user's, and a folder of the Windows folder's
// that the rules refuse.
constexpr std::size_t OWN_ROWS = junk::ROWS.size();

std::array<junk::Row, OWN_ROWS + 2> make_table() {
    std::array<junk::Row, OWN_ROWS + 2> table{};
    std::copy(junk::ROWS.begin(), junk::ROWS.end(), table.begin());
    table[OWN_ROWS] = {.key = "extra_cache",
                       .id = "extra-cache",
                       .label = "Extra Cache",
                       .folders = {{{junk::FolderBase::local_appdata, {"ExtraCache"}, junk::RowOwner::user, false}}},
                       .checked_at_start = false,
                       .glyph = "folder",
                       .description = "Cache uji"};
    table[OWN_ROWS + 1] = {.key = "system_files",
                           .id = "system-files",
                           .label = "System Files",
                           .folders = {{{junk::FolderBase::windows, {"System32"}, junk::RowOwner::system, true}}},
                           .checked_at_start = false,
                           .glyph = "window",
                           .description = "Folder yang ditolak"};
    return table;
}

const std::array<junk::Row, OWN_ROWS + 2> TABLE = make_table();

std::filesystem::path extra_cache() {
    return fixture::root() / "local" / "ExtraCache";
}

using ExtraRow = WindowTest;

TEST_F(ExtraRow, TheWindowShowsItInTableOrderAndMeasuresIt) {
    fixture::write_file(extra_cache() / "a.bin", 3000);
    open();
    ASSERT_EQ(window->name_labels.count("extra_cache"), 1u);
    EXPECT_EQ(window->name_labels.at("extra_cache")->text(), "Extra Cache");
    EXPECT_FALSE(probe().check("extra_cache")->isChecked()) << "unchecked at start, as its entry says";
    // Its check box comes after Recent's in the keyboard's order.
    QWidget* after_recent = probe().check("recent")->nextInFocusChain();
    while (after_recent != nullptr && !(after_recent->focusPolicy() & Qt::TabFocus))
        after_recent = after_recent->nextInFocusChain();
    EXPECT_EQ(after_recent, probe().check("extra_cache"));

    run_to_end(window->scan_btn);
    QStringList lines;
    for (int i = 0; i < window->log->line_count(); ++i)
        lines << window->log->line_text(i);
    const int at = static_cast<int>(lines.indexOf("Scan: Extra Cache..."));
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(at + 1), "→ 2.9 KB ditemukan");
    EXPECT_EQ(window->value_labels.at("extra_cache")->text(), "2.9 KB");

    // The refused row says so, in the console's words, and its tooltip names the rule and the folder.
    const int refused = static_cast<int>(lines.indexOf("Scan: System Files..."));
    ASSERT_GE(refused, 0);
    EXPECT_TRUE(lines.value(refused + 1).startsWith("→ Lokasi tidak aman, dilewati: "))
        << lines.value(refused + 1).toStdString();
    EXPECT_TRUE(lines.value(refused + 1).contains("System32"));
    const QString tooltip = window->name_labels.at("system_files")->toolTip();
    EXPECT_TRUE(tooltip.startsWith("Lokasi tidak aman, dilewati\nSebab: ")) << tooltip.toStdString();
    EXPECT_TRUE(tooltip.contains("System32")) << tooltip.toStdString();
}

TEST(ExtraRowConsole, ItsIdIsTakenAndItsRowIsInTheJson) {
    fixture::reset();
    fixture::write_file(extra_cache() / "b.bin", 5000);
    const console::Parsed parsed = console::parse_arguments({"--scan", "--json", "--rows", "extra-cache,system-files"});
    ASSERT_EQ(parsed.error, "");
    const console::Report report = console::run_rows(parsed.options);
    const std::string json = console::json_of(report);
    EXPECT_NE(json.find(R"({"id": "extra-cache", "label": "Extra Cache", "state": "found")"), std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("bytes": 5000})"), std::string::npos) << json;
    EXPECT_NE(json.find(R"({"id": "system-files", "label": "System Files", "state": "refused", "rule": ")"),
              std::string::npos)
        << json;
    EXPECT_NE(console::usage().find("extra-cache"), std::string::npos);
    // Unchecked at start: not among the rows a plain --scan takes.
    const console::Parsed plain = console::parse_arguments({"--scan"});
    EXPECT_EQ(std::count(plain.options.keys.begin(), plain.options.keys.end(), "extra_cache"), 0);
}

} // namespace

int main(int argc, char** argv) {
    return run_window_tests(argc, argv, TABLE);
}
