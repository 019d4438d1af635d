#!/usr/bin/env bash
# The installer and its uninstaller by their pages, as a user meets them, under Wine on a private 1366 × 768
# X display with the fonts every test prefix has. Each page is read through a small Windows program
# (tools/wine-windows.c: the texts of every visible window and control, with their places) and driven with
# xdotool at the place of its buttons; every page's window must lie on the screen and its texts be
# Indonesian, and a picture of each goes to the screenshot folder. The cases:
# - a new install: welcome with the project's own side picture, folder (a refused folder says why under
#   the folder box and Instal goes off; a good one turns it on again), finish with the folder on a line of
#   its own, which starts Dustrova;
# - the same version again over that running copy: the welcome page offers to install it again (not to
#   update it) and leads straight to Instal (the folder is fixed), a question before Dustrova is closed,
#   then finish; files the old version listed and this one no longer ships are gone, the user's stay;
# - over an older version, the welcome page offers the update to this one (left with Batalkan);
# - uninstalling while Dustrova runs: the question, Dustrova closed, everything of the installer's gone,
#   the user's file and so the folder kept, the uninstall entry gone;
# - installing again into that folder: its folder page accepts it;
# - uninstalling while another program holds a file open: the finish page says the rest goes at the
#   restart and offers one; the file, the uninstaller and the uninstall entry stay until then, a silent
#   install says why it cannot go there yet, and after Wine's restart (wineboot -r) all of it is gone.
# Prints PASS/FAIL per check and "N passed, M failed"; exits non-zero on any failure. Every wait is bounded.
#
# Usage: tools/wine-installer.sh [--setup FILE] [--shots DIR]
#   --setup  the installer (default: dist/Dustrova-1.0-setup.exe)
#   --shots  where the pages' pictures go (default: a new temporary folder, printed at the end)
# Environment: DISPLAY_NUMBER (default 140), WINE (default /usr/lib/wine/wine64), KEEP=1 keeps the work folder.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SETUP="$ROOT/dist/Dustrova-1.0-setup.exe"
SHOTS=""
while (($#)); do
    case "$1" in
        --setup) SETUP="$(realpath -m "$2")"; shift 2 ;;
        --shots) SHOTS="$(realpath -m "$2")"; shift 2 ;;
        *) echo "wine-installer: unknown argument $1" >&2; exit 2 ;;
    esac
done

"$ROOT/scripts/install-deps.sh" wine64 xvfb xdotool x11-utils imagemagick trayer gcc-mingw-w64-x86-64-posix >/dev/null
# WINE, WINESERVER, wait_until, start_xvfb, make_prefix.
source "$ROOT/tools/wine-common.sh"
SCREEN_W=1366 SCREEN_H=768

finish() {
    note "pages' pictures in $SHOTS"
    note "done in $((SECONDS - started)) s"
    echo "$passed passed, $failed failed"
    ((failed == 0))
    exit
}

WORK="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-installer.XXXXXX")"
SHOTS="${SHOTS:-$(mktemp -d "${TMPDIR:-/tmp}/dustrova-installer-pages.XXXXXX")}"
mkdir -p "$SHOTS"
APP_PID="" HOLD_PID="" TRAYER_PID=""
cleanup() {
    local pid
    for pid in $APP_PID $HOLD_PID; do kill "$pid" 2>/dev/null; done
    WINEPREFIX="$WORK/prefix" timeout 30 "$WINESERVER" -k >/dev/null 2>&1
    [[ -n "$TRAYER_PID" ]] && kill "$TRAYER_PID" 2>/dev/null
    stop_xvfb
    if [[ "${KEEP:-0}" == 1 ]]; then note "work folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT
started=$SECONDS

start_xvfb "${DISPLAY_NUMBER:-140}" "${SCREEN_W}x$SCREEN_H" -br || { fail "X server" "Xvfb did not start"; finish; }
# A tray host, so that Dustrova can hide in the tray as on Windows.
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >"$WORK/trayer.log" 2>&1 &
TRAYER_PID=$!
make_prefix "$WORK/prefix" || { fail "Wine prefix" "wineboot did not finish"; finish; }
note "display $DISPLAY, prefix ready after $((SECONDS - started)) s"
DRIVE_C="$WINEPREFIX/drive_c"
PF="$DRIVE_C/Program Files"
INSTALLED="$PF/Dustrova"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dustrova'

[[ -f "$SETUP" ]] || { fail "installer" "$SETUP is missing (scripts/windows.sh makes it)"; finish; }
cp "$SETUP" "$DRIVE_C/dustrova-setup.exe"
if ! x86_64-w64-mingw32-gcc -O1 -Wall -Wextra -o "$DRIVE_C/wine-windows.exe" "$ROOT/tools/wine-windows.c" \
    2>"$WORK/helper.log"; then
    fail "the page reader" "$(head -5 "$WORK/helper.log")"; finish
fi

# ---- Reading and driving the pages ---------------------------------------------------------------------
# page REGEX: PAGE is the first visible top-level window (its "W" line, then its controls' "C" lines)
# whose texts match REGEX; false when none does.
PAGE=""
LAST_PAGE="" # the regex of the page `see` last waited for
page() {
    PAGE="$(timeout 30 "$WINE" 'C:\wine-windows.exe' list 2>/dev/null | tr -d '\r' | awk -v re="$1" '
        function done_block() { if (block != "" && block ~ re) { print block; found = 1; exit } }
        /^W / { done_block(); block = $0; next }
        { block = block "\n" $0 }
        END { if (!found) done_block() }')"
    [[ -n "$PAGE" ]]
}
# The page's texts, one a line: its title, then each control's.
texts() {
    awk '/^W / { t = $0; for (i = 0; i < 6; i++) sub(/^[^ ]+ /, "", t); sub(/ +$/, "", t); print t; next }
         { t = $0; for (i = 0; i < 8; i++) sub(/^[^ ]+ /, "", t); sub(/ +$/, "", t); print t }' <<<"$PAGE"
}
# control CLASS TEXT: "x y w h enabled" of the page's control of that class whose text is TEXT.
control() {
    awk -v class="$1" -v want="$2" '$1 == "C" && $8 == class {
        t = $0; for (i = 0; i < 8; i++) sub(/^[^ ]+ /, "", t); sub(/ +$/, "", t)
        if (t == want) { print $3, $4, $5, $6, $7; exit } }' <<<"$PAGE"
}
enabled() { [[ "$(control Button "$1" | awk '{print $5}')" == 1 ]]; }
click() { # click BUTTON_TEXT: a click at the middle of the page's enabled button of that text
    local x y w h on tries
    for tries in 1 2 3 4 5; do
        x="" y="" w="" h="" on=""
        read -r x y w h on < <(control Button "$1")
        [[ -n "$h" ]] && break
        # No such button on the page as read: a read can come back short while Wine is busy, so the
        # page last waited for is read again before the button counts as missing.
        sleep 1
        [[ -n "$LAST_PAGE" ]] && page "$LAST_PAGE"
    done
    [[ "${on:-0}" == 1 ]] || return 1
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1 2>/dev/null
    sleep 0.5
}
# type_folder TEXT: the folder box's text replaced, key by key, as a user does it.
type_folder() {
    local x y w h on
    read -r x y w h on < <(awk '$1 == "C" && $8 == "Edit" { print $3, $4, $5, $6, $7; exit }' <<<"$PAGE")
    [[ -n "${h:-}" ]] || return 1
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1 key End shift+Home BackSpace 2>/dev/null
    xdotool type --delay 20 "$1" 2>/dev/null
    sleep 0.5
}
# The English a page would show if a text were left untranslated.
ENGLISH='Next|Back|Cancel|Install|Installing|Installation|Uninstall|Uninstalling|Browse|Finish|Close|Setup'
ENGLISH+='|Nullsoft|Space required|Space available|Destination|Completed|Please|Click|Show details|Run|Reboot'
ENGLISH="(^|[^[:alpha:]])($ENGLISH)([^[:alpha:]]|\$)"
shot=0
# see NAME REGEX [SECONDS]: waits for the page, then checks that its window lies on the screen and that its
# texts are Indonesian, and takes its picture.
see() {
    local name="$1" regex="$2" x y w h english
    if ! wait_until "${3:-90}" page "$regex"; then
        fail "$name" "no page showing /$regex/ within ${3:-90} s"
        note "windows on the screen: $(timeout 30 "$WINE" 'C:\wine-windows.exe' list 2>/dev/null | tr -d '\r' |
            grep '^W' | tr '\n' ';')"
        return 1
    fi
    LAST_PAGE="$regex"
    # Read again once the page has settled; a read that comes back short (Wine busy) is read once more.
    local tries
    for tries in 1 2 3 4 5; do
        sleep 0.5
        x="" y="" w="" h=""
        page "$regex" && read -r x y w h < <(awk '/^W / { print $3, $4, $5, $6; exit }' <<<"$PAGE")
        [[ -n "$h" ]] && break
    done
    if [[ -z "$h" ]]; then
        fail "$name: the window fits the screen" "the page could not be read again"
        return 1
    fi
    if ((x >= 0 && y >= 0 && x + w <= SCREEN_W && y + h <= SCREEN_H)); then
        pass "$name: the window fits the ${SCREEN_W} × $SCREEN_H screen ($w × $h at $x, $y)"
    else
        fail "$name: the window fits the screen" "$w × $h at ($x, $y)"
    fi
    english="$(texts | grep -E "$ENGLISH" | head -3 | tr '\n' '|')"
    check "$name: its texts are Indonesian${english:+ (not: $english)}" test -z "$english"
    shot=$((shot + 1))
    import -window root -crop "${w}x$h+$x+$y" +repage \
        "$SHOTS/$(printf %02d "$shot")-$(tr -cs 'A-Za-z0-9' - <<<"$name" | sed 's/-$//').png" 2>/dev/null
    return 0
}
# A message box's own buttons are the system's (Yes and No on an English Windows, Ya and Tidak on an
# Indonesian one); its question is the installer's.
answer() { # answer 1|2: the message box's first (yes) or second (no) button
    local b
    b="$(awk -v n="$1" '$1 == "C" && $8 == "Button" && ++seen == n {
        t = $0; for (i = 0; i < 8; i++) sub(/^[^ ]+ /, "", t); sub(/ +$/, "", t); print t; exit }' <<<"$PAGE")"
    [[ -n "$b" ]] && click "$b"
}
answer_yes() { answer 1; }
answer_no() { answer 2; }
box_gone() { ! page "$1"; }
has_text() { texts | grep -qF -- "$1"; }
label_is() { texts | grep -qxF -- "$1"; }
reason() { # the folder page's line under the folder box: the Static control just below the box
    awk '$1 == "C" && $8 == "Button" && $0 ~ / Lokasi instalasi *$/ { below = $4 + $6 }
         $1 == "C" && $8 == "Static" && below && $4 >= below && $4 < below + 20 {
             t = $0; for (i = 0; i < 8; i++) sub(/^[^ ]+ /, "", t); sub(/ +$/, "", t); print t; exit }' <<<"$PAGE"
}
reason_has() { page 'Dustrova dipasang ke folder' && [[ "$(reason)" == *"$1"* ]] && ! enabled '&Instal'; }
reason_clear() { page 'Dustrova dipasang ke folder' && [[ -z "$(reason)" ]] && enabled '&Instal'; }

# The page's picture is the project's own (packaging/side.bmp, in the window's colours), not the installer
# system's: its cyan and its background colour fill a good part of the window.
SIDE_CYAN='#1ed0f0' SIDE_BG='#0b1020'
side_picture() { # side_picture SHOT: at least 500 pixels of each colour in the page's picture
    local c n
    for c in "$SIDE_CYAN" "$SIDE_BG"; do
        n="$(convert "$1" -fill black +opaque "$c" -fill white -opaque "$c" -format '%[fx:int(mean*w*h)]' info: 2>/dev/null)"
        ((${n:-0} >= 500)) || return 1
    done
}
last_shot() { ls "$SHOTS"/*.png 2>/dev/null | LC_ALL=C sort | tail -n 1; }

start_setup() {
    (cd "$DRIVE_C" && exec "$WINE" 'C:\dustrova-setup.exe') >>"$WORK/setup.log" 2>&1 &
}
start_uninstaller() {
    local u
    u="$(timeout 60 "$WINE" reg query "$UNINSTALL_KEY" /v UninstallString 2>/dev/null | tr -d '\r' |
        sed -n 's/.*REG_SZ *//p' | tr -d '"')"
    [[ -n "$u" ]] || return 1
    ("$WINE" "$u" >>"$WORK/uninstall.log" 2>&1 &)
}
dustrova_window() { # the program's own 560-pixel window, mapped; prints its X window
    local w
    for w in $(xdotool search --name '^Dustrova$' 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 560$' &&
            xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$w"; return 0; }
    done
    return 1
}
app_shown() { dustrova_window >/dev/null; }
no_dustrova_window() { ! dustrova_window >/dev/null; }
entry_there() { timeout 60 "$WINE" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; }
entry_gone() { ! entry_there; }
installed_files() { (cd "$INSTALLED" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort | tr '\n' ' '); }

# Another program's folder below Program Files, for the folder page to refuse; and a folder link there (a Unix
# link shows as a reparse point under Wine), which would put the files wherever it leads.
mkdir -p "$PF/Shared"
echo other >"$PF/Shared/Qt6Core.dll"
mkdir -p "$DRIVE_C/Real"
ln -sfn ../Real "$PF/Linked"

# ---- A new install, by its pages ------------------------------------------------------------------------
start_setup
if see "install: welcome" 'Selamat datang' 120 &&
    check "install: welcome: the side picture is the project's own, in the window's colours" side_picture "$(last_shot)" &&
    click '&Lanjut >' &&
    see "install: folder" 'Dustrova dipasang ke folder'; then
    check "install: folder: the default folder, accepted" reason_clear
    check "install: folder: the branding reads \"Dustrova 1.0\"" label_is "Dustrova 1.0"
    type_folder 'C:\Program Files\Shared'
    if wait_until 20 reason_has "Qt6Core.dll"; then
        pass "install: folder: another program's folder: Instal off, and the page says why ($(reason))"
        see "install: folder refused (another program)" 'Dustrova dipasang ke folder' >/dev/null
    else
        fail "install: folder: another program's folder" "reason '$(reason)', Instal $(enabled '&Instal' && echo on || echo off)"
    fi
    type_folder 'C:\Program Files\Linked\Dustrova'
    check "install: folder: through a folder link: Instal off, and the page says why" \
        wait_until 20 reason_has "tautan (link atau junction) di C:\\Program Files\\Linked"
    type_folder 'C:\Elsewhere'
    check "install: folder: outside Program Files: Instal off, and the page says why" \
        wait_until 20 reason_has "di bawah C:\\Program Files"
    type_folder 'C:\Program Files\Dustrova'
    check "install: folder: back to Program Files\\Dustrova: Instal on again, no reason" wait_until 20 reason_clear
    click '&Instal'
    if see "install: finished" 'Jalankan Dustrova' 180; then
        check "install: Dustrova.exe is in Program Files\\Dustrova" test -f "$INSTALLED/Dustrova.exe"
        # The reader shows each line end as a space: the folder stands between two of them, on its own line.
        check "install: finished: the folder on a line of its own" has_text 'di folder:  C:\Program Files\Dustrova  '
        check "install: finished: the side picture again" side_picture "$(last_shot)"
        # "Jalankan Dustrova" is ticked: Selesai starts the program.
        click '&Selesai'
        check "install: Selesai with \"Jalankan Dustrova\" ticked starts Dustrova" wait_until 120 app_shown
        sleep 2 # the window's start-up fixes hide and show it again about 100 ms after it appears
    fi
fi

# ---- An upgrade over the running copy -------------------------------------------------------------------
if app_shown; then
    # What the version before wrote and this one no longer ships, and a file of the user's.
    echo old >"$INSTALLED/old-plugin.dll"
    printf 'old-plugin.dll\r\n' >>"$INSTALLED/installed-files.txt"
    echo mine >"$INSTALLED/notes.txt"
    start_setup
    if see "upgrade: welcome" 'sudah terpasang di folder: *C:.Program Files.Dustrova' 120; then
        check "upgrade: welcome: the folder on a line of its own" has_text 'di folder:  C:\Program Files\Dustrova  '
        check "upgrade: welcome: the same version is installed again, not updated" \
            bash -c "grep -q 'memasangnya lagi' <<<\"\$1\" && ! grep -q 'memperbarui' <<<\"\$1\"" - "$(texts)"
        # The folder is fixed: the welcome page is the last before the files are written.
        check "upgrade: welcome: its button is Instal (no folder page)" enabled '&Instal'
        click '&Instal'
        # No: nothing happens, the welcome page stays. Then Instal again, and yes.
        if see "upgrade: question before closing Dustrova" 'Tutup Dustrova sekarang'; then
            answer_no
            check "upgrade: after \"no\", the question goes" wait_until 20 box_gone 'Tutup Dustrova sekarang'
            page 'sudah terpasang di folder: *C:.Program Files.Dustrova'
            check "upgrade: ... the welcome page with its Instal" enabled '&Instal'
            app_shown || fail "upgrade: Dustrova runs on after \"no\""
            click '&Instal'
        fi
        if see "upgrade: question again" 'Tutup Dustrova sekarang'; then
            check "upgrade: Dustrova still runs while the question is open" app_shown
            answer_yes
            check "upgrade: after the answer, Dustrova is closed" wait_until 60 no_dustrova_window
        fi
        if see "upgrade: finished" 'Jalankan Dustrova' 180; then
            check "upgrade: the old version's file this one no longer ships is gone" test ! -e "$INSTALLED/old-plugin.dll"
            check "upgrade: the user's file stays" test "$(cat "$INSTALLED/notes.txt" 2>/dev/null)" = mine
            copies="$(find "$DRIVE_C" -name Dustrova.exe -path '*Program Files*' | wc -l)"
            check "upgrade: one copy in Program Files ($copies)" test "$copies" = 1
            click '&Jalankan Dustrova'
            click '&Selesai'
        fi
    fi
else
    fail "upgrade over a running copy" "no running Dustrova after the install"
fi

# ---- Over an older version: the update is offered, and left ----------------------------------------------
timeout 60 "$WINE" reg add "$UNINSTALL_KEY" /v DisplayVersion /t REG_SZ /d 0.9 /f >/dev/null 2>&1
start_setup
if see "update: welcome" 'memperbaruinya ke versi 1.0' 120; then
    check "update: over 0.9 the welcome page offers the update from 0.9 to 1.0" has_text 'Dustrova 0.9 sudah terpasang di folder:  C:\Program Files\Dustrova  '
    click 'Batalkan'
    if see "update: the question before leaving" 'yakin ingin menghentikan' 30; then
        answer_yes
        check "update: left, the installer ends" wait_until 30 box_gone 'memperbaruinya ke versi'
    fi
fi
timeout 60 "$WINE" reg add "$UNINSTALL_KEY" /v DisplayVersion /t REG_SZ /d 1.0 /f >/dev/null 2>&1

# ---- Uninstalling while Dustrova runs, hidden in the tray ------------------------------------------------
(cd "$INSTALLED" && exec "$WINE" "$INSTALLED/Dustrova.exe") >>"$WORK/app.log" 2>&1 &
APP_PID=$!
hidden=0
if wait_until 120 app_shown; then
    sleep 2 # the window's start-up fixes
    # Its minimize button, 44 × 30 at the right of the title bar, hides it in the tray.
    xdotool mousemove --window "$(dustrova_window)" 485 22 click 1 2>/dev/null
    if wait_until 20 no_dustrova_window && kill -0 "$APP_PID" 2>/dev/null; then
        pass "uninstall: Dustrova runs hidden in the tray"
        hidden=1
    else
        fail "uninstall: Dustrova hidden in the tray" "its window stayed on the screen or it ended"
    fi
fi
if ((hidden)) && start_uninstaller &&
    see "uninstall: confirm" 'Dustrova akan dihapus dari folder' 120; then
    check "uninstall: confirm: the folder's label is \"Folder:\"" label_is 'Folder:'
    check "uninstall: confirm: it shows the folder" has_text 'C:\Program Files\Dustrova'
    click '&Hapus'
    if see "uninstall: question before closing Dustrova" 'Dustrova perlu ditutup sebelum dihapus'; then
        answer_yes
        check "uninstall: after the answer, Dustrova is closed" wait_until 60 bash -c "! kill -0 $APP_PID 2>/dev/null"
    fi
    if see "uninstall: finished" 'Dustrova sudah dihapus dari komputer' 180; then
        check "uninstall: everything the installer wrote is gone, the user's file stays (left: $(installed_files))" \
            test "$(installed_files)" = "notes.txt "
        check "uninstall: the uninstall entry is gone" entry_gone
        click '&Selesai'
    fi
else
    fail "uninstall while Dustrova runs" "no running Dustrova, no uninstaller or no confirm page"
fi
wait "$APP_PID" 2>/dev/null
APP_PID=""

# ---- Installing again into the folder the user's file kept ----------------------------------------------
start_setup
if see "reinstall: welcome" 'Selamat datang' 120 && click '&Lanjut >' &&
    see "reinstall: folder" 'Dustrova dipasang ke folder'; then
    check "reinstall: folder: the folder with the user's file is accepted (Instal on, no reason)" reason_clear
    click '&Instal'
    if see "reinstall: finished" 'Jalankan Dustrova' 180; then
        check "reinstall: Dustrova.exe installed, the user's file as it was" bash -c \
            "test -f '$INSTALLED/Dustrova.exe' && test \"\$(cat '$INSTALLED/notes.txt')\" = mine"
        click '&Jalankan Dustrova'
        click '&Selesai'
    fi
fi

# ---- Uninstalling while another program holds a file open ------------------------------------------------
held_line() { grep -q held "$WORK/hold.out" 2>/dev/null; }
"$WINE" 'C:\wine-windows.exe' hold 'C:\Program Files\Dustrova\Qt6Core.dll' >"$WORK/hold.out" 2>&1 &
HOLD_PID=$!
if wait_until 60 held_line && start_uninstaller && see "uninstall, file held: confirm" 'Dustrova akan dihapus dari folder' 120; then
    click '&Hapus'
    if see "uninstall, file held: finished" 'dihapus saat komputer dimulai ulang' 180; then
        check "uninstall, file held: the page offers the restart" enabled 'Mulai ulang sekarang'
        check "uninstall, file held: ... or a restart later" enabled 'Saya akan memulai ulang nanti'
        click 'Saya akan memulai ulang nanti'
        click '&Selesai'
        check "uninstall, file held: the held file, the uninstaller and the installed list stay until the restart ($(installed_files))" \
            test "$(installed_files)" = "Qt6Core.dll Uninstall.exe installed-files.txt notes.txt "
        check "uninstall, file held: the uninstall entry stays until the restart" entry_there
        pending="$(timeout 60 "$WINE" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
            /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')"
        check "uninstall, file held: Qt6Core.dll is to go at the restart" grep -qF 'Dustrova\Qt6Core.dll' <<<"$pending"
        timeout 300 "$WINE" cmd /c 'C:\dustrova-setup.exe /S' >>"$WORK/setup.log" 2>"$WORK/setup.err"
        rc=$?
        check "uninstall, file held: a silent install before the restart exits 2 and says why ($(tr -d '\r' <"$WORK/setup.err"))" \
            bash -c "test $rc = 2 && grep -q 'dimulai ulang' '$WORK/setup.err'"
        # Wine's restart: the held file's program ends, the prefix starts again and does what was left for it.
        kill "$HOLD_PID" 2>/dev/null
        HOLD_PID=""
        timeout 30 "$WINESERVER" -k >/dev/null 2>&1
        timeout 30 "$WINESERVER" -w >/dev/null 2>&1
        timeout 300 "$WINE" wineboot -r >>"$WORK/wineboot.log" 2>&1
        check "after the restart: only the user's file is left ($(installed_files))" test "$(installed_files)" = "notes.txt "
        check "after the restart: the uninstall entry is gone" entry_gone
        timeout 300 "$WINE" cmd /c 'C:\dustrova-setup.exe /S' >>"$WORK/setup.log" 2>"$WORK/setup.err"
        rc=$?
        check "after the restart: a silent install goes there again (status $rc)" test "$rc" = 0 -a -f "$INSTALLED/Dustrova.exe"
    fi
else
    fail "uninstall while a file is held" "no holder, no uninstaller or no confirm page"
fi

finish
