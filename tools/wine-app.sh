#!/usr/bin/env bash
# The real Dustrova.exe, end to end under Wine, on a private X display with a tray host and in one
# private Wine prefix: the cross-built Qt test programs, the window's place, size and region, a
# screenshot, SCAN and BERSIHKAN over a fixture in every junk location, the start-with-Windows
# value, one copy per session, the tray, the start from the Run value, and the installer. Prints
# PASS/FAIL per check and "N passed, M failed"; exits non-zero on any failure. Every wait is bounded.
#
# The window is driven with xdotool at fixed points of its layout. What it shows is read from its
# activity log: select all, copy, and Wine hands the clipboard to X, where xclip reads it; the log's
# "→ {size} ditemukan" lines carry the same size text as the rows.
#
# Usage: tools/wine-app.sh [--app DIR] [--setup FILE] [--qt-build DIR] [--screenshot FILE]
#   --app         folder with the deployed Dustrova.exe (default: dist/Dustrova-1.0-win64.zip unpacked)
#   --setup       the installer (default: dist/Dustrova-1.0-setup.exe)
#   --qt-build    cross build folder whose Qt test programs tools/wine-qt-tests.sh runs (default: build-win)
#   --screenshot  where the window's picture goes (default: a temporary file; docs/windows.png to update it)
# Environment: DISPLAY_NUMBER (default 95), WINE (default /usr/lib/wine/wine64), KEEP=1 keeps the
# work folder (prefix, logs) for a look afterwards.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
APP_DIR=""
SETUP="$ROOT/dist/Dustrova-1.0-setup.exe"
ZIP="$ROOT/dist/Dustrova-1.0-win64.zip"
QT_BUILD="$ROOT/build-win"
SCREENSHOT=""
while (($#)); do
    case "$1" in
        --app) APP_DIR="$(realpath "$2")"; shift 2 ;;
        --setup) SETUP="$(realpath -m "$2")"; shift 2 ;;
        --qt-build) QT_BUILD="$(realpath -m "$2")"; shift 2 ;;
        --screenshot) SCREENSHOT="$(realpath -m "$2")"; shift 2 ;;
        *) echo "wine-app: unknown argument $1" >&2; exit 2 ;;
    esac
done

"$ROOT/scripts/install-deps.sh" wine64 xclip unzip gcc-mingw-w64-x86-64-posix >/dev/null
# WINE, WINESERVER, wait_until, start_xvfb, make_prefix.
source "$ROOT/tools/wine-common.sh"

# Positions inside the 560 × 778 window, from its layout: caption buttons 44 × 30 at the right of a
# 44-pixel title bar, the two run buttons under the summary card (its seven rows and Tempat Lain), the log
# at the bottom; the settings card centred over the whole window.
GEAR=(439 22) MINIMIZE=(485 22) CLOSE=(531 22)
SCAN=(144 467) CLEAN=(414 467) LOG=(279 700)
STARTUP_BOX=(120 324) CLOSE_SETTINGS=(278 487)
WIDTH=560 HEIGHT=778


WORK="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-e2e.XXXXXX")"
TRAYER_PID="" APP_PID=""
cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    [[ -n "${SQUAT_PID:-}" ]] && kill "$SQUAT_PID" 2>/dev/null
    WINEPREFIX="$WORK/prefix" timeout 30 "$WINESERVER" -k >/dev/null 2>&1
    [[ -n "$TRAYER_PID" ]] && kill "$TRAYER_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    if [[ "${KEEP:-0}" == 1 ]]; then note "work folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT
started=$SECONDS

# ---- Display, tray host and prefix ---------------------------------------------------------------
if ! start_xvfb "${DISPLAY_NUMBER:-95}" 1920x1080; then
    fail "X server $DISPLAY" "Xvfb did not start"; echo "$passed passed, $failed failed"; exit 1
fi
number="${DISPLAY#:}"
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >"$WORK/trayer.log" 2>&1 &
TRAYER_PID=$!

# Wine maps the XDG trash under here to the recycle bin.
export XDG_DATA_HOME="$WORK/xdg"
mkdir -p "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info"
# The display is up before the prefix is made, or Wine keeps a 1024 × 768 desktop. The prefix is made
# and set up (font names, no crash dialog) as for every Wine run of the tests.
if ! make_prefix "$WORK/prefix"; then
    fail "Wine prefix" "wineboot did not finish"; echo "$passed passed, $failed failed"; exit 1
fi
note "display $DISPLAY, prefix ready after $((SECONDS - started)) s"

# ---- The Qt test programs --------------------------------------------------------------------------
# Same prefix, a display of their own (they start Xvfb and trayer there); the prefix's processes are
# ended before and after, so each side's explorer serves its own display's tray.
qt_display=$((number + 1))
while [[ -e "/tmp/.X$qt_display-lock" ]]; do qt_display=$((qt_display + 1)); done
note "Qt test programs under Wine (tools/wine-qt-tests.sh $QT_BUILD, display :$qt_display)"
timeout 30 "$WINESERVER" -k >/dev/null 2>&1
if DUSTROVA_WINEPREFIX="$WINEPREFIX" DUSTROVA_DISPLAY=":$qt_display" timeout --kill-after=30 2400 "$ROOT/tools/wine-qt-tests.sh" "$QT_BUILD"; then
    pass "Qt test programs under Wine"
else
    fail "Qt test programs under Wine" "see the output above"
fi
timeout 30 "$WINESERVER" -k >/dev/null 2>&1

# ---- The program ------------------------------------------------------------------------------------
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
if [[ ! -f "$APP_EXE" ]]; then
    fail "Dustrova.exe" "not found in $APP_DIR"; echo "$passed passed, $failed failed"; exit 1
fi

# The Windows folders of the prefix, as Unix paths.
mapfile -t win_dirs < <(timeout 60 "$WINE" cmd /c 'echo %TEMP%&echo %LOCALAPPDATA%&echo %APPDATA%&echo %WINDIR%' 2>/dev/null | tr -d '\r')
unix() { timeout 30 "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
USER_TEMP="$(unix "${win_dirs[0]:-}")"
LOCALAPPDATA="$(unix "${win_dirs[1]:-}")"
APPDATA="$(unix "${win_dirs[2]:-}")"
WINDIR="$(unix "${win_dirs[3]:-}")"
for d in "$USER_TEMP" "$LOCALAPPDATA" "$APPDATA" "$WINDIR"; do
    if [[ "$d" != "$WORK/prefix/"* ]]; then
        fail "prefix folders" "'$d' is not inside the prefix"; echo "$passed passed, $failed failed"; exit 1
    fi
done
WIN_TEMP="$WINDIR/temp" PREFETCH="$WINDIR/Prefetch" DOWNLOAD="$WINDIR/SoftwareDistribution/Download"
EXPLORER="$LOCALAPPDATA/Microsoft/Windows/Explorer" RECENT="$APPDATA/Microsoft/Windows/Recent"

# human BYTES: the program's size text (B whole, KB/MB one decimal, GB/TB two).
human() {
    awk -v n="$1" 'BEGIN {
        if (n < 1024) { printf "%d B", n; exit }
        n /= 1024; if (n < 1024) { printf "%.1f KB", n; exit }
        n /= 1024; if (n < 1024) { printf "%.1f MB", n; exit }
        n /= 1024; if (n < 1024) { printf "%.2f GB", n; exit }
        printf "%.2f TB", n / 1024 }'
}
# fill FILE BYTES: real data (whole 4 KiB blocks, so allocated and logical sizes agree).
fill() { mkdir -p "$(dirname "$1")" && head -c "$2" /dev/zero >"$1"; }
empty_dir() { mkdir -p "$1" && find "$1" -mindepth 1 -delete; }
is_empty_dir() { [[ -d "$1" && -z "$(ls -A "$1")" ]]; }

make_fixture() {
    for d in "$USER_TEMP" "$WIN_TEMP" "$PREFETCH" "$DOWNLOAD" "$RECENT"; do empty_dir "$d"; done
    mkdir -p "$EXPLORER" && find "$EXPLORER" -maxdepth 1 -type f -delete
    fill "$USER_TEMP/setup.tmp" 40960
    fill "$USER_TEMP/sub/b.tmp" 8192
    fill "$USER_TEMP/sub/deep/c.log" 4096
    fill "$WIN_TEMP/cab_1.tmp" 2097152
    fill "$WIN_TEMP/logs/x.etl" 524288
    fill "$PREFETCH/NOTEPAD.EXE-0AB1C2D3.pf" 16384
    fill "$PREFETCH/DUSTROVA.EXE-11223344.pf" 32768
    # Traces Windows has not written for a week go; a fresh one, and what is not a trace, stay.
    touch -d '30 days ago' "$PREFETCH/NOTEPAD.EXE-0AB1C2D3.pf" "$PREFETCH/DUSTROVA.EXE-11223344.pf"
    fill "$PREFETCH/FRESH.EXE-55667788.pf" 8192
    fill "$PREFETCH/Layout.ini" 4096
    touch -d '30 days ago' "$PREFETCH/Layout.ini"
    fill "$DOWNLOAD/6f1a2b3c4d/windows10.0-kb5031356.cab" 3145728
    fill "$DOWNLOAD/6f1a2b3c4d/metadata.xml" 524288
    fill "$EXPLORER/thumbcache_32.db" 20480
    fill "$EXPLORER/thumbcache_idx.db" 8192
    fill "$EXPLORER/iconcache_32.db" 4096      # not a thumbnail cache: stays
    fill "$EXPLORER/thumbcache_32.db.old" 4096 # nor is this
    fill "$RECENT/report.docx.lnk" 4096
    fill "$RECENT/notes.txt.lnk" 4096
    # The jump lists, which hold the user's pinned items, stay.
    fill "$RECENT/AutomaticDestinations/f01b4d95cf55d32a.automaticDestinations-ms" 8192
    fill "$WINDIR/SoftwareDistribution/ReportingEvents.log" 4096 # beside the download cache: stays
    fill "$LOCALAPPDATA/keep.txt" 4096
    find "$XDG_DATA_HOME/Trash" -mindepth 2 -delete
    fill "$XDG_DATA_HOME/Trash/files/old.txt" 12288
    printf '[Trash Info]\nPath=/root/old.txt\nDeletionDate=2026-12-01T10:00:00\n' \
        >"$XDG_DATA_HOME/Trash/info/old.txt.trashinfo"
}
# Row order of the window: User Temp, Windows Temp, Prefetch, Windows Update Cache, Thumbnail Cache,
# Recycle Bin (unchecked), Recent Files Log.
EXPECTED_BYTES=(53248 2621440 49152 3670016 28672 12288 8192)
CHECKED_TOTAL=$((53248 + 2621440 + 49152 + 3670016 + 28672 + 8192))

# ---- Driving the window -----------------------------------------------------------------------------
# The program's own 560-pixel top-level window (its tray menu carries the same name).
main_window() {
    local w
    for w in $(xdotool search --name '^Dustrova$' 2>/dev/null); do
        if xwininfo -id "$w" 2>/dev/null | grep -q "Width: $WIDTH\$"; then echo "$w"; return 0; fi
    done
    return 1
}
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
unmapped() { ! mapped "$1"; }
geometry() { # geometry WINDOW → "x y w h"
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}'
}
click() { xdotool mousemove --window "$W" "$1" "$2" click "${3:-1}" 2>/dev/null; sleep 0.4; }
# The activity log as text: select all in it and copy; Wine hands the clipboard to X.
read_log() {
    click "${LOG[@]}"
    xdotool key --window "$W" ctrl+a ctrl+c 2>/dev/null
    sleep 0.3
    timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}
log_has() { read_log | grep -qF "$1"; }
pixel() { import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -1 | awk '{print $3}'; }
run_value() { # the Run value's line, empty when it is absent
    timeout 60 "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Dustrova 2>/dev/null |
        tr -d '\r' | grep 'Dustrova *REG_'
}
set_startup_box() {
    click "${GEAR[@]}"; click "${STARTUP_BOX[@]}"; click "${CLOSE_SETTINGS[@]}"
}
# start_app EXE [ARG...]: starts it and waits for its window; W is the window.
start_app() {
    (cd "$(dirname "$1")" && exec "$WINE" "$@") >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    W=""
    wait_until 90 main_window >/dev/null && W="$(main_window)" && wait_until 30 mapped "$W" || return 1
    sleep 2 # the taskbar, icon and corner fixes hide and show the window about 100 ms after start
}
# app_exit SECONDS: the exit status of the running program, or 124 when it did not end in time.
app_exit() {
    local end=$((SECONDS + $1))
    while kill -0 "$APP_PID" 2>/dev/null; do
        ((SECONDS >= end)) && { kill "$APP_PID" 2>/dev/null; APP_PID=""; return 124; }
        sleep 0.3
    done
    wait "$APP_PID"; local rc=$?
    APP_PID=""
    return "$rc"
}

# ---- Window, region, screenshot ----------------------------------------------------------------------
make_fixture
# Qt's own options must do nothing: with -reverse honoured the title bar would be mirrored.
if ! start_app "$APP_EXE" -reverse; then
    fail "window appears" "no $WIDTH-pixel Dustrova window within 2 minutes"; echo "$passed passed, $failed failed"; exit 1
fi
pass "window appears"

# Wine's work area is the screen less what a window manager reserves; without one, the whole screen.
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
read -r area_x area_y area_w area_h < <(xprop -root _NET_WORKAREA 2>/dev/null | awk -F'= ' '/=/ {gsub(",", ""); print $2}')
area_x=${area_x:-0} area_y=${area_y:-0} area_w=${area_w:-$screen_w} area_h=${area_h:-$screen_h}
want_x=$((area_x + (area_w - WIDTH) / 2)) want_y=$((area_y + (area_h - HEIGHT) / 2))
read -r x y w h < <(geometry "$W")
if [[ "$w $h" == "$WIDTH $HEIGHT" ]]; then pass "size $w × $h (no system frame around it)"; else fail "size" "$w × $h"; fi
if [[ "$x $y" == "$want_x $want_y" ]]; then pass "centred in the work area at ($x, $y)"
else fail "centred in the work area" "at ($x, $y), expected ($want_x, $want_y) in ${area_w}×${area_h}+$area_x+$area_y"; fi
# The rounded region: the window's very corners show what is behind it, its inside does not. The region
# comes with the start-up chain's timers, so it is waited for.
corners_rounded() {
    local behind corner
    behind="$(pixel $((x - 3)) $((y - 3)))"
    for corner in "$((x + 1)) $((y + 1))" "$((x + w - 2)) $((y + 1))" "$((x + 1)) $((y + h - 2))" \
        "$((x + w - 2)) $((y + h - 2))"; do
        # shellcheck disable=SC2086
        [[ "$(pixel $corner)" == "$behind" ]] || return 1
    done
    [[ "$(pixel $((x + 30)) $((y + 30)))" != "$behind" ]]
}
check "rounded corners (window region)" wait_until 30 corners_rounded

# The broom's warm colours at the title bar's left end, where a mirrored bar has its cool grey close button.
warmth="$(import -window root -crop "30x30+$((x + 12))+$((y + 8))" +repage -format '%[fx:mean.r-mean.b]' info: 2>/dev/null)"
check "Qt options on the command line do nothing (-reverse: the logo stays at the left)" \
    awk -v v="${warmth:--1}" 'BEGIN { exit !(v > -0.04) }'

# ---- SCAN ---------------------------------------------------------------------------------------------
click "${SCAN[@]}"
if wait_until 120 log_has "✓ Scan selesai."; then
    log="$(read_log)"
    mapfile -t shown < <(grep -E '^→ .* ditemukan$' <<<"$log" | sed -E 's/^→ (.*) ditemukan$/\1/')
    want=()
    # The other places (Browser Cache, Delivery Optimization, Shader Cache, Error Reports, the previous
    # installation) hold nothing in the prefix.
    for b in "${EXPECTED_BYTES[@]}" 0 0 0 0 0; do want+=("$(human "$b")"); done
    if [[ "${shown[*]}" == "${want[*]}" ]]; then pass "SCAN shows the fixture's sizes: ${shown[*]}"
    else fail "SCAN sizes" "shown [${shown[*]}], expected [${want[*]}]"; fi
    total_line="✓ Scan selesai. Total: $(human "$CHECKED_TOTAL")"
    check "SCAN total of the checked rows ($(human "$CHECKED_TOTAL"))" grep -qxF "$total_line" <<<"$log"
else
    fail "SCAN" "no closing line in the log within 2 minutes"
fi
click "${LOG[@]}" # a click ends the selection, so the picture shows the log as the user sees it
xdotool mousemove 5 5 2>/dev/null
sleep 1
SCREENSHOT="${SCREENSHOT:-$WORK/windows.png}"
mkdir -p "$(dirname "$SCREENSHOT")"
if import -window root -crop "${WIDTH}x${HEIGHT}+$x+$y" +repage "$SCREENSHOT" 2>/dev/null; then
    pass "screenshot of the window: $SCREENSHOT"
else
    fail "screenshot"
fi

# ---- BERSIHKAN ------------------------------------------------------------------------------------------
click "${CLEAN[@]}"
if wait_until 120 log_has "✓ Pembersihan selesai."; then
    freed="$(human "$CHECKED_TOTAL")"
    check "BERSIHKAN reports $freed freed" log_has "✓ Pembersihan selesai. $freed dibebaskan."
else
    fail "BERSIHKAN" "no closing line in the log within 2 minutes"
fi
emptied=1
for d in "$USER_TEMP" "$WIN_TEMP" "$DOWNLOAD"; do
    is_empty_dir "$d" || { emptied=0; note "not emptied: $d: $(ls -A "$d" | head -5 | tr '\n' ' ')"; }
done
check "checked folders emptied on disk (User Temp, Windows Temp, Download)" test "$emptied" = 1
check "Prefetch keeps only the fresh trace and Layout.ini" \
    test "$(ls -A "$PREFETCH" | sort | tr '\n' ' ')" = "FRESH.EXE-55667788.pf Layout.ini "
check "Recent keeps only its jump lists" test "$(ls -A "$RECENT" | tr '\n' ' ')" = "AutomaticDestinations "
check "the pinned items' jump list stays" test -f "$RECENT/AutomaticDestinations/f01b4d95cf55d32a.automaticDestinations-ms"
check "thumbnail caches deleted" test ! -e "$EXPLORER/thumbcache_32.db" -a ! -e "$EXPLORER/thumbcache_idx.db"
stayed=1
for f in "$EXPLORER/iconcache_32.db" "$EXPLORER/thumbcache_32.db.old" "$WINDIR/SoftwareDistribution/ReportingEvents.log" \
    "$LOCALAPPDATA/keep.txt" "$XDG_DATA_HOME/Trash/files/old.txt" "$XDG_DATA_HOME/Trash/info/old.txt.trashinfo"; do
    [[ -f "$f" ]] || { stayed=0; note "gone but should have stayed: $f"; }
done
check "the rest stayed (other Explorer files, beside the download cache, the unchecked Recycle Bin)" test "$stayed" = 1

# ---- Start with Windows -----------------------------------------------------------------------------------
set_startup_box
value="$(run_value)"
win_exe="$(timeout 30 "$WINE" winepath -w "$APP_EXE" 2>/dev/null | tr -d '\r')"
if grep -qF "REG_SZ    \"$win_exe\"" <<<"$value"; then pass "ticking the box writes the Run value \"$win_exe\""
else fail "Run value after ticking" "${value:-absent}"; fi
set_startup_box
check "unticking the box deletes the Run value" test -z "$(run_value)"

# ---- One copy per session ------------------------------------------------------------------------------------
# A second start while the first window hides in the tray: it brings that window back and ends with status 0.
main_windows() { # how many of the program's windows are on screen
    local w n=0
    for w in $(xdotool search --name '^Dustrova$' 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q "Width: $WIDTH\$" && mapped "$w" && n=$((n + 1))
    done
    echo "$n"
}
click "${MINIMIZE[@]}"
if wait_until 15 unmapped "$W"; then
    (cd "$APP_DIR" && exec "$WINE" "$APP_EXE") >"$WORK/second.log" 2>&1 &
    second=$!
    if wait_until 90 bash -c "! kill -0 $second 2>/dev/null"; then
        wait "$second"
        rc=$?
        check "a second start ends with status 0 (status $rc)" test "$rc" = 0
    else
        kill "$second" 2>/dev/null
        fail "a second start ends" "still running after 90 s"
    fi
    check "a second start brings the first window back from the tray" wait_until 15 mapped "$W"
    sleep 1
    count="$(main_windows)"
    check "one window on screen after the second start ($count)" test "$count" = 1
    check "the first copy still runs" kill -0 "$APP_PID"
else
    fail "one copy per session" "minimize did not hide the window"
fi

# ---- Tray ----------------------------------------------------------------------------------------------------
tray_icon() { # the icon docked in trayer's panel, as "x y w h"
    local panel child
    panel="$(xdotool search --classname '^panel$' 2>/dev/null | head -1)"
    [[ -n "$panel" ]] || return 1
    child="$(xwininfo -children -id "$panel" 2>/dev/null | awk '/^ +0x/ {print $1; exit}')"
    [[ -n "$child" ]] || return 1
    read -r ix iy iw ih < <(geometry "$child")
    ((iw > 4)) && echo "$ix $iy $iw $ih"
}
tray_menu() { # the tray menu's window, as "x y w h"
    local m
    for m in $(xdotool search --onlyvisible --name '^Dustrova$' 2>/dev/null); do
        [[ "$m" == "$W" ]] && continue
        read -r mx my mw mh < <(geometry "$m")
        ((mw > 60 && mh > 20)) && { echo "$mx $my $mw $mh"; return 0; }
    done
    return 1
}
click "${MINIMIZE[@]}"
if wait_until 15 unmapped "$W" && wait_until 15 tray_icon >/dev/null; then
    pass "minimize hides the window and docks an icon in the tray host"
    read -r ix iy iw ih < <(tray_icon)
    xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1 2>/dev/null
    check "a click on the tray icon brings the window back" wait_until 15 mapped "$W"
    click "${MINIMIZE[@]}"
    wait_until 15 unmapped "$W"
    xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 3 2>/dev/null
    if wait_until 15 tray_menu >/dev/null; then
        read -r mx my mw mh < <(tray_menu)
        # Two items, "Buka Dustrova" over "Keluar".
        xdotool mousemove $((mx + mw / 3)) $((my + mh * 3 / 4)) click 1 2>/dev/null
        app_exit 30
        rc=$?
        check "\"Keluar\" in the tray menu ends the program with status 0 (status $rc)" test "$rc" = 0
    else
        fail "tray menu" "no menu after a right click on the icon"
    fi
else
    fail "minimize to the tray" "the window stayed on screen or no icon docked in the tray host"
fi
if [[ -n "$APP_PID" ]]; then
    click "${CLOSE[@]}"
    app_exit 30
fi

# ---- Started by the Run value ------------------------------------------------------------------------------
# With the argument the settings card writes, only the tray icon shows; a click on it opens the window.
if [[ -z "$APP_PID" ]]; then
    (cd "$APP_DIR" && exec "$WINE" "$APP_EXE" --tray) >"$WORK/tray-start.log" 2>&1 &
    APP_PID=$!
    if wait_until 90 tray_icon >/dev/null; then
        sleep 2 # what would show the window at start has had its time
        W="$(main_window)"
        check "started with --tray, the program shows only its tray icon" \
            bash -c "[[ -z '$W' ]] || ! xwininfo -id '$W' | grep -q IsViewable"
        read -r ix iy iw ih < <(tray_icon)
        xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1 2>/dev/null
        if wait_until 30 main_window >/dev/null && W="$(main_window)" && wait_until 15 mapped "$W"; then
            pass "a click on its tray icon opens the window"
            sleep 2 # as at a start, the taskbar, icon and corner fixes hide and show it once more
        else
            fail "a click on its tray icon opens the window"
        fi
    else
        fail "started with --tray" "no tray icon within 90 s"
    fi
    [[ -n "${W:-}" ]] && click "${CLOSE[@]}"
    app_exit 30
    rc=$?
    check "the copy started with --tray closes with status 0 (status $rc)" test "$rc" = 0
fi

# ---- The one-copy name taken by another program --------------------------------------------------------------
# Any program of the user's can make the session's one-copy name first, as a mutex or as an event whose list
# refuses the user: that is no copy of Dustrova's, and the start opens its window as the only copy.
SQUAT_PID=""
if x86_64-w64-mingw32-gcc -O1 -Wall -Wextra -o "$WORK/prefix/drive_c/wine-windows.exe" "$ROOT/tools/wine-windows.c" \
    2>"$WORK/helper.log"; then
    for kind in mutex refused; do
        "$WINE" 'C:\wine-windows.exe' squat 'Local\Dustrova.SmartCleaner.OneCopy' "$kind" >"$WORK/squat.out" 2>&1 &
        SQUAT_PID=$!
        if wait_until 60 grep -q squatting "$WORK/squat.out" && start_app "$APP_EXE"; then
            pass "the one-copy name taken first ($kind): the start shows its window all the same"
            click "${CLOSE[@]}"
            app_exit 30
            rc=$?
            check "... and closes with status 0 (status $rc)" test "$rc" = 0
        else
            fail "the one-copy name taken first ($kind)" "no squatter, or no window within the bound"
            [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
            APP_PID=""
        fi
        kill "$SQUAT_PID" 2>/dev/null
        wait "$SQUAT_PID" 2>/dev/null
        SQUAT_PID=""
    done
else
    fail "the name squatter" "$(head -3 "$WORK/helper.log")"
fi

# ---- Installer --------------------------------------------------------------------------------------------
PROGRAM_FILES="$WORK/prefix/drive_c/Program Files/Dustrova"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dustrova'
if [[ -f "$SETUP" ]]; then
    timeout 300 "$WINE" "$SETUP" /S >"$WORK/setup.log" 2>&1
    if wait_until 60 test -f "$PROGRAM_FILES/Dustrova.exe"; then
        pass "silent install puts Dustrova.exe into Program Files"
        if start_app "$PROGRAM_FILES/Dustrova.exe"; then
            pass "the installed copy starts and shows its window"
            set_startup_box # the uninstaller must take this value away
            check "the installed copy writes its Run value" test -n "$(run_value)"
            click "${CLOSE[@]}"
            app_exit 30
            rc=$?
            check "the installed copy closes with status 0 (status $rc)" test "$rc" = 0
        else
            fail "the installed copy starts"
        fi
        uninstaller="$(timeout 60 "$WINE" reg query "$UNINSTALL_KEY" /v UninstallString 2>/dev/null | tr -d '\r' |
            sed -n 's/.*REG_SZ *//p' | tr -d '"')"
        if [[ -n "$uninstaller" ]]; then
            # The uninstaller copies itself away and runs from there; what counts is the result.
            timeout 300 "$WINE" "$uninstaller" /S >"$WORK/uninstall.log" 2>&1
            check "silent uninstall leaves nothing in Program Files" wait_until 120 test ! -e "$PROGRAM_FILES"
            check "no Run value after uninstalling" test -z "$(run_value)"
            check "no uninstall entry after uninstalling" \
                bash -c "! timeout 60 '$WINE' reg query '$UNINSTALL_KEY' >/dev/null 2>&1"
        else
            fail "uninstall entry" "no UninstallString under $UNINSTALL_KEY"
        fi
    else
        fail "silent install" "no Dustrova.exe in Program Files"
    fi
else
    fail "installer" "$SETUP is missing (scripts/windows.sh makes it)"
fi

note "done in $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
((failed == 0))
