// Where the window shows pictures, with stand-in picture functions: the text fallbacks when every
// picture is absent, and the tint calls, their colours and sizes when silhouettes decode.
#include <gtest/gtest.h>

#include <vector>

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "appearance.h"
#include "palette.h"
#include "row_outcome.h"
#include "rows.h"
#include "support.h"

using namespace ui;

namespace {

// Records every tint and answers with a plain square of the asked colour, unless told to fail.
struct TintLog {
    struct Call {
        std::string colour;
        // The size is in device-independent pixels; the pixmap made from it is size × dpr pixels
        // wide.
        int size;
        qreal dpr;
    };
    // Calls are kept in the order they were made, which lets a test tell the total's tint from
    // those of the rows by position.
    std::vector<Call> calls;
    // How many of the coming tints fail. A test can set it while the window is open, because the
    // window's tint function and the test share this object.
    int fail_next = 0;
};

// The tint function holds its own share of the log, so the log lives as long as either the test or
// a copy of the returned functions needs it.
GlyphApi stand_in_pictures(std::shared_ptr<TintLog> log) {
    GlyphApi api;
    // The encoded bytes are ignored, so each picture handed to this function counts as a decodable
    // silhouette.
    api.decode = [](std::string_view) {
        QImage white(64, 64, QImage::Format_RGBA8888);
        white.fill(Qt::white);
        return std::optional<QImage>(white);
    };
    // Ready-made pictures come out magenta. With size 22 and a ratio of 1.5 the pixmap is 33
    // pixels wide, and setting the ratio on it makes it count as 22 again in layout.
    api.make = [](std::string_view, int size, qreal dpr) {
        QPixmap pixmap(qRound(size * dpr), qRound(size * dpr));
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::magenta);
        return std::optional<QPixmap>(pixmap);
    };
    api.tint = [log](const std::optional<QImage>& base, std::string_view colour, int size, qreal dpr) {
        // The call is recorded before the failure is decided, so failed tints appear in the log as
        // well.
        log->calls.push_back({std::string(colour), size, dpr});
        if (!base || log->fail_next > 0) {
            // A missing base also uses up one planned failure; the lower bound keeps the counter
            // from going negative when none was planned.
            log->fail_next = std::max(0, log->fail_next - 1);
            return std::optional<QPixmap>();
        }
        QPixmap pixmap(qRound(size * dpr), qRound(size * dpr));
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(QColor(QString::fromLatin1(colour.data(), static_cast<qsizetype>(colour.size()))));
        return std::optional<QPixmap>(pixmap);
    };
    return api;
}

// Samples the centre pixel, which is enough for plain squares. A label without a picture gives an
// empty string, so it cannot be mistaken for a colour; otherwise name() gives the "#rrggbb" form.
QString shown_colour(const QLabel* label) {
    const QPixmap pixmap = label->pixmap();
    return pixmap.isNull() ? QString() : pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2).name();
}

} // namespace

class Pictures : public WindowTest {};

TEST_F(Pictures, WithEveryPictureAbsentTheTextFallbacksShowAndStillChangeColour) {
    open(no_pictures());
    EXPECT_TRUE(window->icon_labels.empty());
    EXPECT_EQ(window->dot_labels.size(), junk::rows().size());
    EXPECT_EQ(window->total_icon, nullptr);
    EXPECT_FALSE(window->img_broom || window->img_broom_btn || window->img_magnifier);
    EXPECT_TRUE(window->scan_btn->icon().isNull());
    EXPECT_TRUE(window->clean_btn->icon().isNull());
    EXPECT_EQ(window->scan_btn->text(), "SCAN");

    int trash_texts = 0;
    // The search covers all nested labels and each match adds 1. It goes by text because
    // total_icon is null here and gives no way to reach the fallback.
    for (const QLabel* label : window->findChildren<QLabel*>())
        trash_texts += label->text() == "🗑";
    EXPECT_EQ(trash_texts, 1);

    probe().update_value("win_temp", TIER_MED, false);
    EXPECT_EQ(text_colour(window->dot_labels.at("win_temp")), DOT_YELLOW);
    // The recycle box is unchecked at start, so its dot stays dim although 10 bytes would be
    // green.
    probe().update_value("recycle", 10, false);
    EXPECT_EQ(text_colour(window->dot_labels.at("recycle")), DIM);
}

TEST_F(Pictures, RowsAndTotalAreTintedInTheirColoursAtTheWindowsPixelRatio) {
    auto tints = std::make_shared<TintLog>();
    open(stand_in_pictures(tints));
    const qreal dpr = window->devicePixelRatioF();

    EXPECT_TRUE(window->dot_labels.empty());
    ASSERT_EQ(window->icon_labels.size(), junk::rows().size());
    ASSERT_NE(window->total_icon, nullptr);
    EXPECT_EQ(window->total_icon->width(), 24);
    for (const auto& [key, label] : window->icon_labels) {
        EXPECT_EQ(label->width(), 20) << key;
        EXPECT_EQ(shown_colour(label), EMPTY) << key;
    }
    EXPECT_EQ(shown_colour(window->total_icon), EMPTY);
    // Every row at 17 (the summary card's, then the total at 22, then the other places card's), all EMPTY,
    // all at the window's ratio.
    ASSERT_EQ(tints->calls.size(), junk::rows().size() + 1);
    // The number of these rows is also the zero-based index of the total's tint: with seven of
    // them, calls 0 to 6 are rows and call 7 is the total at 22.
    std::size_t summary = 0;
    for (const auto& item : junk::rows())
        summary += item.card == junk::RowCard::summary && !item.shown_only ? 1 : 0;
    for (std::size_t i = 0; i < tints->calls.size(); ++i) {
        EXPECT_EQ(tints->calls[i].colour, EMPTY);
        EXPECT_EQ(tints->calls[i].size, i == summary ? 22 : 17);
        EXPECT_EQ(tints->calls[i].dpr, dpr);
    }
    ASSERT_TRUE(window->img_magnifier && window->img_broom_btn && window->img_broom);
    // deviceIndependentSize() divides the pixels by the ratio, so these sizes hold on any screen
    // scale.
    EXPECT_EQ(window->img_broom->deviceIndependentSize(), QSizeF(22, 22));
    EXPECT_EQ(window->img_broom_btn->deviceIndependentSize(), QSizeF(20, 20));
    EXPECT_EQ(window->img_magnifier->deviceIndependentSize(), QSizeF(19, 19));
    EXPECT_FALSE(window->scan_btn->icon().isNull());
    EXPECT_EQ(window->scan_btn->iconSize(), QSize(19, 19));
    EXPECT_FALSE(window->clean_btn->icon().isNull());
    EXPECT_EQ(window->clean_btn->iconSize(), QSize(20, 20));

    const struct {
        const char* key;
        std::int64_t size;
        const char* colour;
    } rows[] = {{"user_temp", 1536, DOT_GREEN},
                {"win_temp", TIER_MED, DOT_YELLOW},
                {"prefetch", TIER_HIGH, DOT_ORANGE},
                {"wu_cache", 0, EMPTY},
                {"recycle", 4096, DIM}};
    for (const auto& row : rows) {
        probe().update_value(row.key, row.size, false);
        EXPECT_EQ(shown_colour(window->icon_labels.at(row.key)), row.colour) << row.key;
        // Copies of a pixmap share their cache key until one is changed, so equal keys show that
        // the label displays the very image kept in row_imgs.
        EXPECT_EQ(probe().row_imgs().at(row.key).cacheKey(), window->icon_labels.at(row.key)->pixmap().cacheKey());
        EXPECT_EQ(tints->calls.back().size, 17);
    }

    // The recycle row and the total share one trash picture but are tinted apart.
    probe().update_total(5, false);
    EXPECT_EQ(shown_colour(window->total_icon), RED);
    EXPECT_EQ(tints->calls.back().size, 22);
    ASSERT_TRUE(probe().total_img());
    EXPECT_EQ(probe().total_img()->cacheKey(), window->total_icon->pixmap().cacheKey());
    EXPECT_EQ(shown_colour(window->icon_labels.at("recycle")), DIM);
    // Back at zero the total is tinted anew, while the recycle row keeps the dim colour from its
    // own last tint.
    probe().update_total(0, false);
    EXPECT_EQ(shown_colour(window->total_icon), EMPTY);
    EXPECT_EQ(shown_colour(window->icon_labels.at("recycle")), DIM);
}

TEST_F(Pictures, AFailedTintKeepsThePreviousImage) {
    auto tints = std::make_shared<TintLog>();
    open(stand_in_pictures(tints));
    probe().update_value("user_temp", 1536, false);
    // The key identifies the image on show, so a repaint with the same colour would be noticed
    // too.
    const qint64 shown = window->icon_labels.at("user_temp")->pixmap().cacheKey();

    tints->fail_next = 1;
    probe().update_value("user_temp", TIER_HIGH, false);
    EXPECT_EQ(window->icon_labels.at("user_temp")->pixmap().cacheKey(), shown);
    EXPECT_EQ(shown_colour(window->icon_labels.at("user_temp")), DOT_GREEN);
    // Only the picture is held back by the failed tint; the size text still moves on to the new
    // tier's colour.
    EXPECT_EQ(text_colour(window->value_labels.at("user_temp")), ORANGE);

    // This tint succeeds and leaves a red picture, so that the failure at zero has something to
    // keep.
    probe().update_total(10, false);
    tints->fail_next = 1;
    probe().update_total(0, false);
    EXPECT_EQ(shown_colour(window->total_icon), RED);
    EXPECT_EQ(text_colour(window->total_value), EMPTY);
}

TEST_F(Pictures, ASilhouetteWhoseFirstTintFailsStillGetsItsGlyphLabel) {
    auto tints = std::make_shared<TintLog>();
    tints->fail_next = 1; // the first row's tint while the panel is built
    open(stand_in_pictures(tints));
    const std::string first(junk::rows()[0].key);
    ASSERT_EQ(window->icon_labels.count(first), 1u);
    EXPECT_EQ(window->dot_labels.count(first), 0u);
    // Decoding the silhouette is what earns a row its glyph label; the tint only fills it. The
    // label therefore exists with no picture, and row_imgs has no entry for the row.
    EXPECT_TRUE(window->icon_labels.at(first)->pixmap().isNull());
    EXPECT_EQ(probe().row_imgs().count(first), 0u);

    // The next update tints again and fills the label that was left blank.
    probe().update_value(first, 1536, false);
    EXPECT_EQ(shown_colour(window->icon_labels.at(first)), DOT_GREEN);
}

TEST_F(Pictures, TheEmbeddedPicturesGiveEachRowAGlyphOrADotNeverBoth) {
    open(GlyphApi{});
    for (const auto& item : junk::rows()) {
        const bool glyph = window->icon_labels.count(item.key) == 1;
        const bool dot = window->dot_labels.count(item.key) == 1;
        // For two bools, "not equal" means exactly one is true, so neither a row with both markers
        // nor a row with none passes. Which of the two it is stays open, as that depends on the
        // pictures embedded.
        EXPECT_NE(glyph, dot) << item.key;
    }
    // The recycle row and the total draw from one trash picture, so either both have it or neither
    // does.
    EXPECT_EQ(window->total_icon != nullptr, window->icon_labels.count("recycle") == 1);
}
