#!/usr/bin/env bash
# Draws the installer's side picture (the welcome and finish pages, 164 × 314, 24-bit BMP) in the window's
# own colours, read from ui/palette.h, with the program's icon from assets/Dustrova.ico: a card like the
# window's panel, the icon, the name, and the seven rows' dots with their bars below it.
# Usage: packaging/draw-side-picture.sh [OUT]   (default packaging/side.bmp; needs ImageMagick and DejaVu Sans)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/packaging/side.bmp}"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[[ -f "$FONT" ]] || { echo "draw-side-picture: no $FONT (fonts-dejavu-core)" >&2; exit 2; }

colour() { # colour NAME: the palette's "#rrggbb" of that name
    sed -n "s/^inline constexpr char $1\[\] = \"\(#[0-9a-f]\{6\}\)\";.*/\1/p" "$ROOT/ui/palette.h"
}
BG="$(colour BG)" CARD="$(colour CARD)" CARD_BORDER="$(colour CARD_BORDER)" TEXT_BRIGHT="$(colour TEXT_BRIGHT)"
TEXT_MUTED="$(colour TEXT_MUTED)" CYAN="$(colour CYAN)" TRACK="$(colour TRACK)" DIM="$(colour DIM)"
GREEN="$(colour DOT_GREEN)" YELLOW="$(colour DOT_YELLOW)" ORANGE="$(colour DOT_ORANGE)"
for c in BG CARD CARD_BORDER TEXT_BRIGHT TEXT_MUTED CYAN TRACK DIM GREEN YELLOW ORANGE; do
    [[ -n "${!c}" ]] || { echo "draw-side-picture: $c is not in ui/palette.h" >&2; exit 2; }
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The icon's largest frame, at the size the page shows it.
convert "$ROOT/assets/Dustrova.ico[7]" -resize 72x72 "$WORK/icon.png"

# Seven rows as in the window: a dot in its tier's colour and a bar for the size, the last one empty.
rows=()
dots=("$GREEN" "$YELLOW" "$GREEN" "$ORANGE" "$GREEN" "$DIM" "$DIM")
bars=(70 46 58 84 38 22 30)
for i in 0 1 2 3 4 5 6; do
    y=$((190 + i * 15))
    rows+=(-fill "${dots[i]}" -draw "circle 31,$y 34,$y")
    rows+=(-fill "$TRACK" -draw "roundrectangle 42,$((y - 3)) 138,$((y + 3)) 3,3")
    rows+=(-fill "$DIM" -draw "roundrectangle 42,$((y - 3)) $((42 + bars[i])),$((y + 3)) 3,3")
done

convert -size 164x314 "xc:$BG" \
    -fill "$CARD" -stroke "$CARD_BORDER" -strokewidth 1 -draw "roundrectangle 12,12 151,301 12,12" -stroke none \
    "$WORK/icon.png" -geometry +46+34 -composite \
    -font "$FONT" -pointsize 19 -fill "$TEXT_BRIGHT" -gravity north -annotate +0+118 "Dustrova" \
    -fill "$CYAN" -gravity northwest -draw "roundrectangle 58,150 106,153 2,2" \
    "${rows[@]}" \
    -fill "$CYAN" -draw "roundrectangle 24,292 140,295 2,2" \
    -type TrueColor -depth 8 -define bmp:format=bmp3 -compress none "BMP3:$OUT"
identify "$OUT"
