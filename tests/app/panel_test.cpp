// The main panel: its initial state, tiers, check boxes, total, log and the room left for a title bar.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "appearance.h"
#include "chrome/geometry.h"
#include "log_view.h"
#include "palette.h"
#include "progress_bar.h"
#include "row_outcome.h"
#include "rows.h"
#include "size_text.h"
#include "support.h"

using namespace ui;

namespace {

QString text(const QLabel* label) {
    return label->text();
}
// Expected sizes go through the same junk::human_size, so these comparisons check which number is
// shown, while literals such as "1.5 KB" and "200.0 MB" below pin the format itself.
QString size_text(double bytes) {
    return QString::fromStdString(junk::human_size(bytes));
}

} // namespace

TEST(Tier, PicksColoursByTheFirstConditionThatHolds) {
    struct Case {
        std::int64_t size;
        const char* value;
        const char* icon;
    };
    // Both limits are probed from each side: 20 × 1024 × 1024 = 20971520 is already yellow and one
    // byte less is still teal, and 200 × 1024 × 1024 = 209715200 is already orange. A negative
    // size shares the empty tier. The last case is cast before the shift because shifting a plain
    // int by 50 is undefined.
    const Case cases[] = {
        {-1, EMPTY, EMPTY},
        {0, EMPTY, EMPTY},
        {1, TEAL, DOT_GREEN},
        {20971519, TEAL, DOT_GREEN},
        {20971520, YELLOW, DOT_YELLOW},
        {209715199, YELLOW, DOT_YELLOW},
        {209715200, ORANGE, DOT_ORANGE},
        {std::int64_t{1} << 50, ORANGE, DOT_ORANGE},
    };
    for (const auto& c : cases) {
        const Tier tier = _tier(c.size);
        // Tier holds C strings, so the characters are compared; a plain EXPECT_EQ would compare
        // pointers.
        EXPECT_STREQ(tier.value, c.value) << c.size;
        EXPECT_STREQ(tier.icon, c.icon) << c.size;
    }
}

class Panel : public WindowTest {};

TEST_F(Panel, StartsWithPlaceholdersAndTheHint) {
    open();
    EXPECT_EQ(window->windowTitle(), "Dustrova");
    // 560 × 778 wherever the work area holds it; a lower one (Wine's 1024 × 768 desktop) takes the log's
    // height off, which the chrome tests check as a table.
    const chrome::WorkArea area = chrome::work_area(window.data());
    EXPECT_EQ(window->width(), 560);
    EXPECT_EQ(window->height(), std::min(778, area.height));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    for (const junk::Row* row : summary_rows()) {
        const junk::Row& item = *row;
        const std::string key(item.key);
        SCOPED_TRACE(key);
        // A row only shown has no box to check.
        if (!item.shown_only) {
            EXPECT_EQ(probe().check(key)->isChecked(), item.checked_at_start);
        }
        // The label is converted with its explicit length, so the result does not depend on a
        // terminating null.
        EXPECT_EQ(text(window->name_labels.at(key)), QString::fromUtf8(item.label.data(), item.label.size()));
        // The unchecked recycle row looks like the others until its first update.
        EXPECT_EQ(text_colour(window->name_labels.at(key)), TEXT);
        EXPECT_EQ(text(window->value_labels.at(key)), "—");
        EXPECT_EQ(text_colour(window->value_labels.at(key)), TEXT_MUTED);
        EXPECT_EQ(text(window->dot_labels.at(key)), "●");
        EXPECT_EQ(text_colour(window->dot_labels.at(key)), DOT_INIT);
        // The stored size is already 0 while the row still shows the dash; the dash means "not
        // measured yet", not "empty".
        EXPECT_EQ(probe().sizes().at(key), 0);
    }
    EXPECT_FALSE(probe().check("recycle")->isChecked());
    EXPECT_EQ(text(window->total_value), "—");
    EXPECT_EQ(text_colour(window->total_value), EMPTY);
    EXPECT_EQ(text(window->status_label), "");
    EXPECT_EQ(text(window->last_scan_label), "Belum ada scan");
    EXPECT_EQ(window->progress->value(), 0.0);
    EXPECT_EQ(window->scan_btn->text(), "SCAN");
    EXPECT_EQ(window->clean_btn->text(), "BERSIHKAN");
    ASSERT_EQ(window->log->line_count(), 1);
    EXPECT_EQ(window->log->line_text(0), "Tekan SCAN untuk memulai.");
    EXPECT_EQ(window->log->line_colour(0), LOG_CYAN);
}

TEST_F(Panel, SizesAndLogAreMonospaced) {
    open();
    // QFontInfo describes the font that was really matched, not the one asked for, so a
    // proportional substitute for a missing family fails here.
    EXPECT_TRUE(QFontInfo(window->value_labels.at("user_temp")->font()).fixedPitch());
    EXPECT_TRUE(QFontInfo(window->total_value->font()).fixedPitch());
    EXPECT_TRUE(QFontInfo(window->log->font()).fixedPitch());
}

TEST_F(Panel, FillsTheWindowBelowTheTitleBarWithNoBandUnderTheLog) {
    open();
    // The panel fits below the title bar and its line, and the log reaches down to the content's 16-pixel
    // bottom margin: the room the other parts leave goes to the log, never to an empty band.
    const int title = probe().content()->mapTo(window.data(), QPoint(0, 0)).y();
    EXPECT_LE(probe().content()->minimumSizeHint().height() + title, Dustrova::HEIGHT);
    // A work area lower than the window (Wine's null display is 1024 × 768) takes height from the log alone.
    const QRect log(window->log->mapTo(window.data(), QPoint(0, 0)), window->log->size());
    // QRect::bottom() is the last pixel row inside the rectangle, hence the extra 1: in a window
    // 778 high the log must end at row 778 - 1 - 16 = 761.
    EXPECT_EQ(log.bottom(), window->height() - 1 - 16) << "log " << log.top() << "–" << log.bottom();
    if (window->height() == Dustrova::HEIGHT) {
        EXPECT_GE(window->log->height(), Dustrova::LOG_HEIGHT);
    }
    EXPECT_EQ(window->progress->height(), 6);
    EXPECT_EQ(window->scan_btn->height(), 46);
    EXPECT_EQ(window->scan_btn->width(), window->clean_btn->width());
}

TEST_F(Panel, TogglingABoxBeforeAnyScanShowsZero) {
    open();
    // The recycle box starts unchecked, so this click checks it. Its stored size of 0 is then
    // drawn as a real zero, and the total with it, while a row that was not touched keeps its
    // dash.
    probe().check("recycle")->click();
    EXPECT_EQ(text(window->value_labels.at("recycle")), "0 B");
    EXPECT_EQ(text_colour(window->value_labels.at("recycle")), EMPTY);
    EXPECT_EQ(text(window->total_value), "0 B");
    EXPECT_EQ(text_colour(window->total_value), EMPTY);
    EXPECT_EQ(text(window->value_labels.at("user_temp")), "—");

    // This click goes the other way and clears a checked box. The row also turns from dash to "0
    // B", but being unchecked takes precedence over the colour of an empty size.
    probe().check("user_temp")->click();
    EXPECT_EQ(text(window->value_labels.at("user_temp")), "0 B");
    EXPECT_EQ(text_colour(window->value_labels.at("user_temp")), DIM);
    EXPECT_EQ(text_colour(window->name_labels.at("user_temp")), TEXT_MUTED);
    EXPECT_EQ(text_colour(window->dot_labels.at("user_temp")), DIM);
}

TEST_F(Panel, ClearingABoxDimsTheRowKeepsItsTextAndLowersTheTotalAtOnce) {
    open();
    // Without animation the new texts are in place when the call returns, so they can be compared
    // without waiting. The total is refreshed by its own call, from the sizes stored for the
    // checked rows.
    probe().update_value("user_temp", 1536, false);
    probe().update_value("prefetch", TIER_HIGH, false);
    probe().update_total(probe().checked_total(), false);
    EXPECT_EQ(text(window->total_value), size_text(1536.0 + TIER_HIGH));
    EXPECT_EQ(text_colour(window->value_labels.at("prefetch")), ORANGE);
    EXPECT_EQ(text_colour(window->dot_labels.at("prefetch")), DOT_ORANGE);

    probe().check("prefetch")->click();
    // An unchecked row keeps its measured size in view and only loses its colours.
    EXPECT_EQ(text(window->value_labels.at("prefetch")), "200.0 MB");
    EXPECT_EQ(text_colour(window->value_labels.at("prefetch")), DIM);
    EXPECT_EQ(text_colour(window->dot_labels.at("prefetch")), DIM);
    EXPECT_EQ(text_colour(window->name_labels.at("prefetch")), TEXT_MUTED);
    // What remains is user_temp alone: 1536 / 1024 = 1.5 KB. A total above zero is red.
    EXPECT_EQ(text(window->total_value), "1.5 KB");
    EXPECT_EQ(text_colour(window->total_value), RED);

    probe().check("user_temp")->click();
    EXPECT_EQ(text(window->total_value), "0 B");
    EXPECT_EQ(text_colour(window->total_value), EMPTY);

    // Checking the box again brings back the tier colour and the total from the stored size, with
    // no new scan.
    probe().check("prefetch")->click();
    EXPECT_EQ(text_colour(window->value_labels.at("prefetch")), ORANGE);
    EXPECT_EQ(text_colour(window->name_labels.at("prefetch")), TEXT);
    EXPECT_EQ(text(window->total_value), "200.0 MB");
}

TEST_F(Panel, EachSizeTakesItsTierColour) {
    open();
    struct Case {
        const char* key;
        std::int64_t size;
        const char* value;
        const char* dot;
    };
    // One row per tier, with sizes on or just under the limits. The recycle row gets 5000 bytes,
    // which would be teal if its box were checked.
    const Case cases[] = {
        {"user_temp", 0, EMPTY, EMPTY},
        {"win_temp", 20971519, TEAL, DOT_GREEN},
        {"prefetch", 20971520, YELLOW, DOT_YELLOW},
        {"wu_cache", 209715200, ORANGE, DOT_ORANGE},
        {"recycle", 5000, DIM, DIM}, // unchecked at start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        probe().update_value(c.key, c.size, false);
        EXPECT_EQ(text(window->value_labels.at(c.key)), size_text(static_cast<double>(c.size)));
        EXPECT_EQ(text_colour(window->value_labels.at(c.key)), c.value);
        EXPECT_EQ(text_colour(window->dot_labels.at(c.key)), c.dot);
        // The size is stored for the unchecked row too, so it can join the total as soon as its
        // box is checked.
        EXPECT_EQ(probe().sizes().at(c.key), c.size);
    }
}

TEST_F(Panel, ALongLogKeepsItsNewestLineInView) {
    open();
    for (int i = 0; i < 300; ++i)
        probe().log_line(QStringLiteral("baris %1").arg(i), i % 2 ? LOG_GREEN : LOG_GRAY);
    QScrollBar* bar = window->log->verticalScrollBar();
    // Without this check the next one could pass for a log that does not scroll at all, with both
    // values at 0.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The 300 lines follow the opening one, so line i sits at index i + 1: index 300 holds "baris
    // 299", whose odd number makes it green, and index 299 holds the even 298, which is gray.
    ASSERT_EQ(window->log->line_count(), 301);
    EXPECT_EQ(window->log->line_text(300), "baris 299");
    EXPECT_EQ(window->log->line_colour(300), LOG_GREEN);
    EXPECT_EQ(window->log->line_colour(299), LOG_GRAY);
}
