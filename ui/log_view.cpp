/*
 * Keeps the log as one text block per line in the widget's document, with _lines counting the
 * lines added. The count is needed because an empty document still has one block: the first line
 * fills that block and later lines append their own. Clearing resets both together, and the
 * lookups by index check both.
 */
#include "log_view.h"

#include <cmath>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "appearance.h"
#include "palette.h"
#include "style.h"

namespace ui {

namespace {
constexpr int BLOCK_MARGIN = 1; // above and below each line
} // namespace

LogView::LogView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QLatin1String(LOG_NAME));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // Has to follow setReadOnly(), which sets the interaction flags itself and would drop keyboard
    // selection.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFont(ui::font(FONT_MONO, 13));
    document()->setDocumentMargin(2);
    // The card colour comes from the frame; the viewport must not paint square corners over it.
    viewport()->setAutoFillBackground(false);
    // Named so a screen reader's walk over the window meets no nameless control.
    verticalScrollBar()->setAccessibleName(QStringLiteral("Penggulir log"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Penggulir log mendatar"));
}

// Text is expected without newlines: insertText() would split it into more blocks while _lines
// grows by one, and indexes would no longer match block numbers.
void LogView::add_line(const QString& text, const char* colour_hex) {
    QTextBlockFormat block;
    block.setLeftMargin(6);
    block.setRightMargin(6);
    block.setTopMargin(BLOCK_MARGIN);
    block.setBottomMargin(BLOCK_MARGIN);
    block.setAlignment(Qt::AlignLeft);
    QTextCharFormat chars;
    chars.setForeground(colour(colour_hex));

    // A separate cursor, so text the user has selected is not replaced by the new line.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Inserting a block here would leave a blank line at the top.
    if (_lines == 0) {
        cursor.setBlockFormat(block);
        // line_colour() reads the colour from the block's format, so setting it on the text alone
        // would not be enough.
        cursor.setBlockCharFormat(chars);
    } else {
        cursor.insertBlock(block, chars);
    }
    cursor.insertText(text, chars);
    ++_lines;
    scroll_to_end();
}

void LogView::clear_lines() {
    clear();
    // Makes the next add_line() reuse the single block that clear() leaves.
    _lines = 0;
}

void LogView::scroll_to_end() {
    if (QScrollBar* bar = verticalScrollBar())
        bar->setValue(bar->maximum());
}

// Counts unwrapped lines. With a line spacing of 15, four lines give 4 × 17 + 12 + 4 = 84.
int LogView::height_for_lines(int lines) const {
    const int margins = static_cast<int>(std::ceil(document()->documentMargin() * 2));
    return lines * (fontMetrics().lineSpacing() + 2 * BLOCK_MARGIN) + 2 * (LOG_PADDING_V + LOG_BORDER) + margins;
}

QString LogView::line_text(int index) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    // After clearing, block 0 is still valid; the count is what makes index 0 return an empty
    // string.
    return index < _lines && block.isValid() ? block.text() : QString();
}

QString LogView::line_colour(int index) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    if (index >= _lines || !block.isValid())
        return {};
    return block.charFormat().foreground().color().name();
}

} // namespace ui
