/*
 * Joins the outcome's tooltip lines with newlines; no lines give an empty string.
 */
#include "place_text.h"

#include <QStringList>

#include "outcome_text.h"
#include "utf8_text.h"

QString place_tooltip(const junk::RowOutcome& outcome) {
    QStringList lines;
    for (const std::string& line : junk::tooltip_lines(outcome))
        lines << text_of(line);
    return lines.join(u'\n');
}
