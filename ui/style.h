#pragma once

#include <QString>

namespace ui {

// Object names the style sheet styles; the panel builders give them out.
inline constexpr char CARD_NAME[] = "card";
inline constexpr char DIVIDER_NAME[] = "divider";
inline constexpr char ACTION_NAME[] = "action";
inline constexpr char LOG_NAME[] = "log";

// The log's border and its padding above and below the text, in pixels: the log's height for a number
// of lines counts them.
inline constexpr int LOG_BORDER = 1;
inline constexpr int LOG_PADDING_V = 5;

// The window's one style sheet: cards, divider, action buttons and the log with its scroll bar.
// Text colours are not in it: labels carry theirs in their palette and change it often.
QString style_sheet();

} // namespace ui
