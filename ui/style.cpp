/*
 * Builds the style sheet by filling $ placeholders in a fixed template with palette colours and
 * log measures. The text is put together anew on each call.
 */
#include "style.h"

#include "palette.h"

namespace ui {

QString style_sheet() {
    // The # selectors repeat the object names from style.h as plain text, so renaming one means
    // changing both.
    const QString sheet = QStringLiteral(R"(
QFrame#card { background: $CARD; border: 1px solid $CARD_BORDER; border-radius: 12px; }
QFrame#divider { background: $CARD_DIVIDER; border: none; }
QPushButton#action { background: $CYAN; color: $CYAN_DARK; border: none; border-radius: 10px; padding: 0 10px;
    outline: none; }
QPushButton#action:hover { background: $CYAN_HOVER; }
QPushButton#action:pressed { background: $CYAN_HOVER; }
QTextEdit#log { background: $CARD; border: $LOG_BORDERpx solid $CARD_BORDER; border-radius: 12px; padding: $LOG_PADDING_Vpx 3px; }
QTextEdit#log QScrollBar:vertical { background: transparent; width: 8px; margin: 6px 2px 6px 0; }
QTextEdit#log QScrollBar::handle:vertical { background: $CARD_BORDER; border-radius: 3px; min-height: 24px; }
QTextEdit#log QScrollBar::handle:vertical:hover { background: $DIM; }
QTextEdit#log QScrollBar::add-line:vertical, QTextEdit#log QScrollBar::sub-line:vertical { height: 0; }
QTextEdit#log QScrollBar::add-page:vertical, QTextEdit#log QScrollBar::sub-page:vertical { background: none; }
)");
    // A colour placeholder needs an entry in this table, otherwise it stays in the sheet as raw
    // text.
    struct Name {
        const char* name;
        const char* value;
    };
    // Longest names first, so $CARD never eats the start of $CARD_BORDER.
    static constexpr Name NAMES[] = {
        {"$CARD_BORDER", CARD_BORDER},
        {"$CARD_DIVIDER", CARD_DIVIDER},
        {"$CYAN_HOVER", CYAN_HOVER},
        {"$CYAN_DARK", CYAN_DARK},
        {"$CARD", CARD},
        {"$CYAN", CYAN},
        {"$DIM", DIM},
    };
    QString out = sheet;
    // Replacement is by plain substring, so the unit can follow the name directly: $LOG_BORDERpx
    // becomes 1px.
    out.replace(QLatin1String("$LOG_BORDER"), QString::number(LOG_BORDER));
    out.replace(QLatin1String("$LOG_PADDING_V"), QString::number(LOG_PADDING_V));
    // Runs in table order. If $CARD came first, $CARD_BORDER would turn into #121a2e_BORDER and
    // its own entry would find nothing. The values contain no $, so text already filled in is not
    // replaced again.
    for (const auto& n : NAMES)
        out.replace(QLatin1String(n.name), QLatin1String(n.value));
    return out;
}

} // namespace ui
