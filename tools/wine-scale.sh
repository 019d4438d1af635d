#!/usr/bin/env bash
# The real Dustrova.exe under Wine at every display scale and on two monitors: for each LogPixels value
# (96, 120, 144, 192 = 100, 125, 150, 200 %) on 1920 × 1080, 2560 × 1440 and 3840 × 2160 screens, the
# window lies wholly on the screen, is centred when it fits, is 560 × scale pixels wide, and its rounded
# region matches its size; on two monitors side by side (Xephyr +xinerama: Xvfb's Xinerama puts every
# screen at (0, 0), and with RandR Wine sees one output) it is centred on the primary one and whole after
# being moved to the other, lower one, with its corners still rounded. Prints PASS/FAIL per check
# and "N passed, M failed"; exits non-zero on any failure. Every wait is bounded.
#
# What Wine cannot show: a monitor whose scale differs from another's (Wine has one LogPixels for all
# monitors), nor the scale changing while the program runs; tests/chrome/scale_test.cpp covers both
# offscreen.
#
# With the cross build's scale_tests.exe at hand, that program runs too at 150 and 200 % on 1920 × 1080
# (tools/wine-qt-tests.sh runs it at 100 %): the work area against the system's divided by the scale, the
# region after each size change.
#
# Usage: tools/wine-scale.sh [--app DIR] [--qt-build DIR] [--screenshot FILE]
#   --app         folder with the deployed Dustrova.exe (default: dist/Dustrova-1.0-win64.zip unpacked)
#   --qt-build    cross build folder with scale_tests.exe (default: build-win; skipped when absent)
#   --screenshot  where the window's picture at 150 % on 1920 × 1080 goes (default: none)
# Environment: DISPLAY_NUMBER (first X display to try, default 160), WINE (default /usr/lib/wine/wine64),
# SCALES and SCREENS (the cases, e.g. SCALES="96 144" SCREENS="1920x1080"), KEEP=1 keeps the work folder.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
APP_DIR=""
ZIP="$ROOT/dist/Dustrova-1.0-win64.zip"
SCREENSHOT=""
QT_BUILD="$ROOT/build-win"
while (($#)); do
    case "$1" in
        --app) APP_DIR="$(realpath "$2")"; shift 2 ;;
        --screenshot) SCREENSHOT="$(realpath -m "$2")"; shift 2 ;;
        --qt-build) QT_BUILD="$(realpath -m "$2")"; shift 2 ;;
        *) echo "wine-scale: unknown argument $1" >&2; exit 2 ;;
    esac
done
read -r -a SCALES <<<"${SCALES:-96 120 144 192}"
read -r -a SCREENS <<<"${SCREENS:-1920x1080 2560x1440 3840x2160}"

"$ROOT/scripts/install-deps.sh" wine64 xvfb xserver-xephyr xdotool x11-utils imagemagick unzip >/dev/null
# WINE, WINESERVER, wait_until, free_display, start_xvfb, stop_xvfb, make_prefix.
source "$ROOT/tools/wine-common.sh"

WIDTH=560 HEIGHT=778


WORK="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-scale.XXXXXX")"
XEPHYR_PID="" APP_PID=""
stop_app() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    APP_PID=""
    WINEPREFIX="$WORK/prefix" timeout 30 "$WINESERVER" -k >/dev/null 2>&1
    WINEPREFIX="$WORK/prefix" timeout 30 "$WINESERVER" -w >/dev/null 2>&1
}
stop_display() {
    if [[ -n "$XEPHYR_PID" ]]; then
        kill "$XEPHYR_PID" 2>/dev/null
        wait "$XEPHYR_PID" 2>/dev/null
    fi
    XEPHYR_PID=""
    stop_xvfb
}
cleanup() {
    stop_app
    stop_display
    if [[ "${KEEP:-0}" == 1 ]]; then note "work folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT
started=$SECONDS

# start_display SCREEN...: a private X server with these screens and a black root, the colour behind the
# window's cut corners. One screen: Xvfb. Two or more: Xephyr with Xinerama inside an Xvfb, since Xvfb's own
# Xinerama puts every screen at (0, 0) and Xephyr puts them side by side, left to right.
number="${DISPLAY_NUMBER:-160}"
start_display() {
    stop_display
    if (($# == 1)); then
        start_xvfb "$number" "$1" -br
        return
    fi
    local args=(+xinerama) width=0 height=0 s
    for s in "$@"; do
        args+=(-screen "$s")
        width=$((width + ${s%x*})) height=$((height > ${s#*x} ? height : ${s#*x}))
    done
    start_xvfb "$number" "${width}x$height" || return 1
    local host="$DISPLAY"
    local nested=":$(free_display $((${host#:} + 1)))"
    # Without RandR, which would show Wine one output, Wine takes its monitors from Xinerama.
    DISPLAY="$host" Xephyr "$nested" "${args[@]}" -extension RANDR -br -nolisten tcp >"$WORK/xephyr.log" 2>&1 &
    XEPHYR_PID=$!
    export DISPLAY="$nested"
    wait_until 20 xdpyinfo >/dev/null 2>&1
}

# ---- Prefix and program -----------------------------------------------------------------------------
if ! start_display 1920x1080; then
    fail "X server" "Xvfb did not start"; echo "$passed passed, $failed failed"; exit 1
fi
# Made with the display up, so windows go to X (and the prefix gets the fonts every test prefix has).
if ! make_prefix "$WORK/prefix"; then
    fail "Wine prefix" "wineboot did not finish"; echo "$passed passed, $failed failed"; exit 1
fi
note "prefix ready after $((SECONDS - started)) s"

if [[ -z "$APP_DIR" ]]; then
    if [[ ! -f "$ZIP" ]]; then
        fail "portable zip" "$ZIP is missing (scripts/windows.sh makes it)"; echo "$passed passed, $failed failed"; exit 1
    fi
    APP_DIR="$WORK/portable"
    unzip -q "$ZIP" -d "$APP_DIR"
    exe="$(find "$APP_DIR" -name Dustrova.exe -print -quit)"
    APP_DIR="$(dirname "${exe:-$APP_DIR/none}")"
fi
APP_EXE="$APP_DIR/Dustrova.exe"
KIT="$(sed -n 's/^DUSTROVA_QT_KIT:INTERNAL=//p' "$QT_BUILD/CMakeCache.txt" 2>/dev/null || true)"
[[ -f "$QT_BUILD/scale_tests.exe" ]] || KIT=""
[[ -f "$APP_EXE" ]] || { fail "Dustrova.exe" "not found in $APP_DIR"; echo "$passed passed, $failed failed"; exit 1; }

# ---- Reading the window ---------------------------------------------------------------------------------
main_window() { # the program's top-level window: the widest one of its name (its tray menu has it too)
    local w best="" most=200 width
    for w in $(xdotool search --name '^Dustrova$' 2>/dev/null); do
        width="$(xwininfo -id "$w" 2>/dev/null | awk '/^  Width/ {print $NF}')"
        ((${width:-0} > most)) && { most=$width; best=$w; }
    done
    [[ -n "$best" ]] && echo "$best"
}
geometry() { # geometry WINDOW → "x y w h" when it is viewable
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} /Map State: IsViewable/ {v=1} END {if (v) print x, y, w, h}'
}
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | tail -1 | awk '{print $3}'; }
BEHIND="#000000"
# rounded X Y W H: the corners show the root behind, a point just inside each corner's curve does not,
# and the edges' middles are the window's own. The region follows the size when this holds for it.
# A window hanging over the screen's bottom edge (SCREEN_H) is judged by its top corners.
rounded() {
    local x=$1 y=$2 w=$3 h=$4 c=$5 p cut inside
    cut=("$x $y" "$((x + w - 1)) $y") inside=("$((x + c)) $((y + c))" "$((x + w - 1)) $((y + h / 4))")
    if ((y + h <= ${SCREEN_H:-1000000})); then
        cut+=("$x $((y + h - 1))" "$((x + w - 1)) $((y + h - 1))")
        inside+=("$((x + w - 1 - c)) $((y + h - 1 - c))" "$((x + w / 2)) $((y + h - 1))")
    fi
    for p in "${cut[@]}"; do
        # shellcheck disable=SC2086
        [[ "$(pixel $p)" == "$BEHIND" ]] || return 1
    done
    for p in "${inside[@]}"; do
        # shellcheck disable=SC2086
        [[ "$(pixel $p)" != "$BEHIND" ]] || return 1
    done
}
# settled WINDOW: the start-up fixes have run (hide, show, centre, icon, corners): the same geometry
# twice in a row and the corners cut.
LAST=""
settled() {
    local g
    g="$(geometry "$1")"
    [[ -n "$g" && "$g" == "$LAST" ]] || { LAST="$g"; return 1; }
    # shellcheck disable=SC2086
    rounded $g $CORNER_IN
}
# start_app LOGPIXELS: sets the scale, starts the program and waits for its window to settle; W and its
# geometry X Y GW GH.
start_app() {
    local dpi=$1
    stop_app
    timeout 60 "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    WANT_W=$(((WIDTH * dpi + 48) / 96))
    # A point 30 % of the corner's radius in from each corner along the diagonal is inside the curve.
    CORNER_IN=$(((WANT_W / 20) / 2 / 2 + 1))
    (cd "$APP_DIR" && exec "$WINE" "$APP_EXE") >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    W=""
    wait_until 120 main_window >/dev/null && W="$(main_window)" || return 1
    LAST=""
    wait_until 60 settled "$W" || true
    read -r X Y GW GH < <(geometry "$W")
    [[ -n "${GH:-}" ]]
}

# ---- One monitor at every scale ------------------------------------------------------------------------
for screen in "${SCREENS[@]}"; do
    if ! start_display "$screen"; then fail "X server $screen"; continue; fi
    SW=${screen%x*} SH=${screen#*x} SCREEN_H=${screen#*x}
    for dpi in "${SCALES[@]}"; do
        case_name="$((dpi * 100 / 96)) % on $screen"
        if ! start_app "$dpi"; then
            fail "$case_name: window" "no $WANT_W-pixel Dustrova window within 2 minutes"; continue
        fi
        full_h=$(((HEIGHT * dpi + 48) / 96))
        note "$case_name: ${GW} × ${GH} at ($X, $Y)"
        [[ "$GW" == "$WANT_W" ]] && pass "$case_name: $GW pixels wide" || fail "$case_name: width" "$GW, expected $WANT_W"
        logical_h=$((SH * 96 / dpi))
        if ((X >= 0 && Y >= 0 && X + GW <= SW && Y + GH <= SH)); then pass "$case_name: wholly on the screen"
        elif ((logical_h < 600 && X >= 0 && Y == 0 && X + GW <= SW)); then
            # Windows offers a scale only while the screen keeps about 600 logical lines (175 % at most on
            # 1080 lines); below that even the shortest window, its log three lines high, is taller.
            pass "$case_name: a scale Windows does not offer for this screen ($logical_h logical lines): the top-left on the screen, $((Y + GH - SH)) pixels below its bottom edge"
        else fail "$case_name: wholly on the screen" "${GW}×${GH} at ($X, $Y) on ${SW}×${SH}"; fi
        if ((GH == full_h)); then
            # Centred to within the pixel that logical → device rounding may add.
            cx=$(((SW - GW) / 2)) cy=$(((SH - GH) / 2))
            if ((X - cx <= 1 && cx - X <= 1 && Y - cy <= 1 && cy - Y <= 1)); then pass "$case_name: centred at ($X, $Y)"
            else fail "$case_name: centred" "at ($X, $Y), expected ($cx, $cy)"; fi
        elif ((GH < full_h && Y == 0)); then
            pass "$case_name: lower than the screen: $GH of $full_h pixels high, from its top"
        else
            fail "$case_name: fit" "$GH of $full_h pixels high at y = $Y"
        fi
        if rounded "$X" "$Y" "$GW" "$GH" "$CORNER_IN"; then pass "$case_name: its region is rounded at its size"
        else fail "$case_name: region" "the corners of the ${GW}×${GH} window are not cut"; fi
        if [[ -n "$SCREENSHOT" && "$dpi" == 144 && "$screen" == 1920x1080 ]]; then
            mkdir -p "$(dirname "$SCREENSHOT")"
            xdotool mousemove 0 0 2>/dev/null
            if import -window root -crop "${GW}x${GH}+$X+$Y" +repage "$SCREENSHOT" 2>/dev/null; then
                pass "screenshot at 150 %: $SCREENSHOT"
            else
                fail "screenshot at 150 %"
            fi
        fi
        if [[ -n "$KIT" && "$screen" == 1920x1080 && ("$dpi" == 144 || "$dpi" == 192) ]]; then
            stop_app
            if (cd "$QT_BUILD" && DUSTROVA_WINEPREFIX="$WINEPREFIX" timeout 300 "$ROOT/tools/wine-run.sh" --qt="$KIT" \
                "$QT_BUILD/scale_tests.exe" --gtest_color=no >"$WORK/scale_tests-$dpi.txt" 2>&1); then
                pass "$case_name: scale_tests ($(grep -E '^\[  PASSED  \]' "$WORK/scale_tests-$dpi.txt" | tail -1))"
            else
                fail "$case_name: scale_tests" "$(grep -E '^\[  FAILED  \] [^ ]+\.' "$WORK/scale_tests-$dpi.txt" | sort -u | tr '\n' ' ')"
                sed "s/^/  scale_tests| /" "$WORK/scale_tests-$dpi.txt" | tail -40
            fi
        fi
    done
    stop_app
done

# ---- Two monitors ------------------------------------------------------------------------------------
# The primary 1920 × 1080 on the left, a 1366 × 768 laptop screen to its right: at 125 % lower than the
# window, which then takes the height that screen allows.
if start_display 1920x1080 1366x768; then
    SCREEN_H=1080
    for dpi in 96 120; do
        case_name="two monitors at $((dpi * 100 / 96)) %"
        if ! start_app "$dpi"; then
            fail "$case_name: window" "no $WANT_W-pixel Dustrova window within 2 minutes"; continue
        fi
        note "$case_name: ${GW} × ${GH} at ($X, $Y)"
        cx=$(((1920 - GW) / 2)) cy=$(((1080 - GH) / 2))
        if ((X - cx <= 1 && cx - X <= 1 && Y - cy <= 1 && cy - Y <= 1)); then pass "$case_name: centred on the primary at ($X, $Y)"
        else fail "$case_name: centred on the primary" "at ($X, $Y), expected ($cx, $cy)"; fi
        # Moved onto the other monitor, its top at that monitor's top: it then fits that monitor's height.
        tx=$((1920 + (1366 - GW) / 2))
        moved() {
            read -r X Y GW GH < <(geometry "$W")
            ((X >= 1920 && Y >= 0 && X + GW <= 1920 + 1366 && Y + GH <= 768))
        }
        # Moved by the window system, as a window manager would move it.
        xdotool windowmove "$W" "$tx" 0 2>/dev/null
        if wait_until 30 moved; then pass "$case_name: whole on the other monitor: ${GW} × ${GH} at ($X, $Y)"
        else fail "$case_name: whole on the other monitor" "${GW:-?} × ${GH:-?} at (${X:-?}, ${Y:-?})"; fi
        LAST=""
        wait_until 30 settled "$W" >/dev/null
        read -r X Y GW GH < <(geometry "$W")
        if rounded "$X" "$Y" "$GW" "$GH" "$CORNER_IN"; then pass "$case_name: still rounded at its new size"
        else fail "$case_name: region after the move" "the corners of the ${GW}×${GH} window are not cut"; fi
    done
    stop_app
else
    fail "X server with two screens" "Xephyr +xinerama did not start"
fi

note "done in $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
((failed == 0))
