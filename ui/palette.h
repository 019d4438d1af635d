#pragma once

#include <cstdint>

// The window's colours ("#rrggbb") and font families. Widgets use these names, never a literal.
namespace ui {

inline constexpr char BG[] = "#0b1020";
inline constexpr char CARD[] = "#121a2e";
inline constexpr char CARD_BORDER[] = "#202a45";
inline constexpr char TITLE_LINE[] = "#18203a";
inline constexpr char TEXT[] = "#dfe6f2";
inline constexpr char TEXT_BRIGHT[] = "#f5f8ff";
inline constexpr char TEXT_MUTED[] = "#6b7689";
inline constexpr char TEAL[] = "#2dd4bf";
inline constexpr char YELLOW[] = "#fbbf24";
inline constexpr char ORANGE[] = "#fb923c";
inline constexpr char EMPTY[] = "#5b6678";
inline constexpr char DIM[] = "#414b63";
inline constexpr char RED[] = "#f0463f";
inline constexpr char CYAN[] = "#1ed0f0";
inline constexpr char CYAN_HOVER[] = "#33dbf9";
inline constexpr char CYAN_DARK[] = "#06283d";
inline constexpr char TRACK[] = "#1b2440";
inline constexpr char DOT_INIT[] = "#4b5468";
inline constexpr char DOT_GREEN[] = "#2ecc55";
inline constexpr char DOT_YELLOW[] = "#f5c518";
inline constexpr char DOT_ORANGE[] = "#fb923c";
inline constexpr char LOG_CYAN[] = "#38bdf8";
inline constexpr char LOG_GRAY[] = "#586079";
inline constexpr char LOG_GREEN[] = "#4ade80";
inline constexpr char LOG_DONE[] = "#2dd4bf";
inline constexpr char CTRL_ICON[] = "#c3ccde";
inline constexpr char CTRL_HOVER[] = "#222c47";
inline constexpr char CLOSE_HOVER[] = "#e81123";

// Written in place in the original design rather than named; named here so no literal leaks out.
inline constexpr char CHECK_BORDER[] = "#3b4763";
inline constexpr char CARD_DIVIDER[] = "#222c47";

inline constexpr char FONT_UI[] = "Segoe UI";
inline constexpr char FONT_MONO[] = "Consolas";
inline constexpr char FONT_EMOJI[] = "Segoe UI Emoji";
inline constexpr char FONT_MDL2[] = "Segoe MDL2 Assets";

// Size tiers: below TIER_MED is low, below TIER_HIGH medium, the rest high.
inline constexpr std::int64_t TIER_MED = 20971520;   // 20 MiB
inline constexpr std::int64_t TIER_HIGH = 209715200; // 200 MiB

struct Tier {
    const char* value; // colour of the size text
    const char* icon;  // colour of the row's dot or glyph
};

// The colours a size is shown in.
Tier _tier(std::int64_t size);

} // namespace ui
