// Count-ups and the progress glide: first frame inside the call, exact last frame, no timer when
// there is nothing to animate, and chains that end quietly once the window is closing.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>

#include "appearance.h"
#include "palette.h"
#include "progress_bar.h"
#include "size_text.h"
#include "support.h"

using namespace ui;

class Animation : public WindowTest {};

TEST_F(Animation, RowCountUpStartsAt186BytesAndEndsExactly) {
    open();
    QLabel* value = window->value_labels.at("user_temp");
    probe().update_value("user_temp", 1536, true);
    // t = 1/16: 1536 × (1 − (15/16)²) = 186 exactly.
    EXPECT_EQ(value->text(), "186 B");
    EXPECT_EQ(text_colour(value), TEAL);
    QStringList frames{value->text()};
    ASSERT_TRUE(wait_until([&] {
        if (frames.back() != value->text())
            frames << value->text();
        return value->text() == "1.5 KB";
    }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(value->text(), "1.5 KB");
    // Every frame seen is one of the eased ones, in order (polling may miss some).
    QStringList eased;
    for (int i = 1; i <= 16; ++i) {
        const double t = i / 16.0;
        eased << QString::fromStdString(junk::human_size(1536 * (1 - (1 - t) * (1 - t))));
    }
    EXPECT_EQ(eased.at(1), "360 B");
    qsizetype at = 0;
    for (const QString& frame : frames) {
        const qsizetype found = eased.indexOf(frame, at);
        EXPECT_GE(found, at) << frame.toStdString() << " in " << frames.join(", ").toStdString();
        at = std::max(found, at);
    }
    EXPECT_GE(frames.size(), 3);
}

TEST_F(Animation, TotalCountsUpFromZeroInRed) {
    open();
    probe().update_total(1536, true);
    EXPECT_EQ(window->total_value->text(), "186 B");
    EXPECT_EQ(text_colour(window->total_value), RED);
    ASSERT_TRUE(wait_until([this] { return window->total_value->text() == "1.5 KB"; }));
}

TEST_F(Animation, ACountUpToZeroIsSetAtOnceWithNoTimer) {
    open();
    probe().update_total(0, true);
    EXPECT_EQ(window->total_value->text(), "0 B");
    EXPECT_EQ(text_colour(window->total_value), EMPTY);

    QLabel* value = window->value_labels.at("win_temp");
    probe().animate_number(value, 0, 0, YELLOW, 260);
    EXPECT_EQ(value->text(), "0 B");
    EXPECT_EQ(text_colour(value), YELLOW);

    // Had a step been scheduled, it would write over these.
    window->total_value->setText("x");
    value->setText("y");
    ASSERT_TRUE(settle());
    EXPECT_EQ(window->total_value->text(), "x");
    EXPECT_EQ(value->text(), "y");
}

TEST_F(Animation, ProgressWithinAThousandthIsSetDirectly) {
    open();
    probe().set_progress(0.5);
    probe().animate_progress(0.5009);
    EXPECT_DOUBLE_EQ(window->progress->value(), 0.5009);
    ASSERT_TRUE(settle());
    EXPECT_DOUBLE_EQ(window->progress->value(), 0.5009);
}

TEST_F(Animation, ProgressGlidesLinearlyToItsTarget) {
    open();
    probe().set_progress(0.3);
    probe().animate_progress(1.0);
    // Step 1 of 14 runs inside the call.
    EXPECT_DOUBLE_EQ(window->progress->value(), 0.3 + 0.7 / 14);
    double last = window->progress->value();
    bool rising = true;
    ASSERT_TRUE(wait_until([&] {
        rising = rising && window->progress->value() >= last;
        last = window->progress->value();
        return last == 1.0;
    }));
    EXPECT_TRUE(rising);
}

TEST_F(Animation, ANewCountUpDoesNotCancelOneUnderWay) {
    open();
    QLabel* value = window->value_labels.at("user_temp");
    probe().update_value("user_temp", 1536, true);
    // A row cleared meanwhile shows its size at once, in DIM, and no frame of the count-up comes after.
    probe().check("user_temp")->click();
    EXPECT_EQ(text_colour(value), DIM);
    ASSERT_TRUE(wait_until([&] { return value->text() == "1.5 KB"; }));
    EXPECT_EQ(text_colour(value), DIM);
}

TEST_F(Animation, ClosingDuringACountUpEndsTheChain) {
    open();
    window->setAttribute(Qt::WA_DeleteOnClose, false); // keep it to look at
    QLabel* value = window->value_labels.at("prefetch");
    probe().update_value("prefetch", 1536, true);
    probe().animate_progress(1.0);
    ASSERT_EQ(value->text(), "186 B");
    const double progress = window->progress->value();
    window->close();
    ASSERT_TRUE(settle());
    EXPECT_EQ(value->text(), "186 B");
    EXPECT_EQ(window->progress->value(), progress);
}

TEST_F(Animation, DestroyingTheWindowDuringACountUpIsHarmless) {
    open();
    probe().update_value("prefetch", 209715200, true);
    probe().update_total(209715200, true);
    probe().animate_progress(1.0);
    window->close();
    ASSERT_TRUE(wait_until([this] { return window.isNull(); }));
    ASSERT_TRUE(settle()); // the chains that outlive the window run out harmlessly
}
