#!/usr/bin/env bash
# What the program and its installer trust, under Wine, in one private prefix on a private X display:
# - Qt variables planted in HKCU\Environment (where any program of the user can write) with a Qt platform
#   plugin in C:\planted: the program shows its window all the same (the planted plugin is not used);
# - the installer refuses a folder holding another program, a folder outside Program Files and a folder
#   that leaves Program Files through "..", exits with status 2, says why on standard error and writes nothing;
# - installing twice gives one copy and one uninstall entry, keeps the Run value, and closes a running
#   Dustrova first;
# - uninstalling leaves the user's own files in the folder (and so the folder), and takes everything the
#   installer wrote; a new install goes into that folder again;
# - /D= with forward slashes installs into that folder; a /D= folder reached through a folder link is refused;
# - the uninstaller removes nothing through a folder of the install that was replaced by a link.
# The installer's pages: tools/wine-installer.sh.
# Wine makes every user an administrator, so the program always runs here as the elevated copy does.
# Prints PASS/FAIL per check and "N passed, M failed"; exits non-zero on any failure. Every wait is bounded.
#
# Usage: tools/wine-trust.sh [--app DIR] [--setup FILE] [--kit DIR]
#   --app    folder with the deployed Dustrova.exe (default: dist/Dustrova-1.0-win64.zip unpacked)
#   --setup  the installer (default: dist/Dustrova-1.0-setup.exe)
#   --kit    the Qt kit, whose minimal platform plugin is planted (default: the one scripts/windows.sh unpacked)
# Environment: DISPLAY_NUMBER (default 120), WINE (default /usr/lib/wine/wine64), KEEP=1 keeps the work
# folder for a look afterwards.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
APP_DIR=""
SETUP="$ROOT/dist/Dustrova-1.0-setup.exe"
ZIP="$ROOT/dist/Dustrova-1.0-win64.zip"
KIT="${DUSTROVA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dustrova}/qt6-6.4.2-mingw-w64-x86_64"
while (($#)); do
    case "$1" in
        --app) APP_DIR="$(realpath "$2")"; shift 2 ;;
        --setup) SETUP="$(realpath -m "$2")"; shift 2 ;;
        --kit) KIT="$(realpath -m "$2")"; shift 2 ;;
        *) echo "wine-trust: unknown argument $1" >&2; exit 2 ;;
    esac
done

"$ROOT/scripts/install-deps.sh" wine64 unzip >/dev/null
# WINE, WINESERVER, wait_until, start_xvfb, make_prefix.
source "$ROOT/tools/wine-common.sh"

finish() { note "done in $((SECONDS - started)) s"; echo "$passed passed, $failed failed"; ((failed == 0)); exit; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-trust.XXXXXX")"
APP_PID=""
cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    WINEPREFIX="$WORK/prefix" timeout 30 "$WINESERVER" -k >/dev/null 2>&1
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    if [[ "${KEEP:-0}" == 1 ]]; then note "work folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT
started=$SECONDS

start_xvfb "${DISPLAY_NUMBER:-120}" 1280x1024 || { fail "X server $DISPLAY" "Xvfb did not start"; finish; }
make_prefix "$WORK/prefix" || { fail "Wine prefix" "wineboot did not finish"; finish; }
DRIVE_C="$WINEPREFIX/drive_c"
PF="$DRIVE_C/Program Files"
note "display $DISPLAY, prefix ready after $((SECONDS - started)) s"

if [[ -z "$APP_DIR" ]]; then
    [[ -f "$ZIP" ]] || { fail "portable zip" "$ZIP is missing (scripts/windows.sh makes it)"; finish; }
    unzip -q "$ZIP" -d "$WORK/portable"
    exe="$(find "$WORK/portable" -name Dustrova.exe -print -quit)"
    APP_DIR="$(dirname "${exe:-$WORK/portable/none}")"
fi
[[ -f "$APP_DIR/Dustrova.exe" ]] || { fail "Dustrova.exe" "not found in $APP_DIR"; finish; }

# The program's own 560-pixel top-level window, mapped.
main_window() {
    local w
    for w in $(xdotool search --name '^Dustrova$' 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 560$' &&
            xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$w"; return 0; }
    done
    return 1
}
start_app() { # start_app EXE: starts it; APP_PID is the Wine process
    (cd "$(dirname "$1")" && exec "$WINE" "$1") >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
}
has_window() { main_window >/dev/null; }
app_gone() { ! kill -0 "$APP_PID" 2>/dev/null; }
stop_app() {
    [[ -z "$APP_PID" ]] && return
    local w
    w="$(main_window)" && xdotool windowclose "$w" >/dev/null 2>&1
    wait_until 30 app_gone || kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    APP_PID=""
}

# ---- Qt variables planted in the user's environment ------------------------------------------------
PLUGIN="$KIT/plugins/platforms/qminimal.dll"
if [[ -f "$PLUGIN" ]]; then
    mkdir -p "$DRIVE_C/planted/platforms"
    cp "$PLUGIN" "$DRIVE_C/planted/platforms/"
    cp "$PLUGIN" "$DRIVE_C/planted/"
    # As the report found them, and again in lower case: Windows finds a variable whatever its case.
    for names in 'QT_QPA_PLATFORM QT_QPA_PLATFORM_PLUGIN_PATH QT_PLUGIN_PATH' \
        'qt_qpa_platform qt_qpa_platform_plugin_path qt_plugin_path'; do
        read -r platform plugin_path plugins <<<"$names"
        for pair in "$platform=minimal" "$plugin_path=C:\\planted" "$plugins=C:\\planted"; do
            timeout 60 "$WINE" reg add 'HKCU\Environment' /v "${pair%%=*}" /d "${pair#*=}" /f >/dev/null 2>&1
        done
        # The fixture holds: a new process of the user gets the planted variables.
        timeout 60 "$WINE" cmd /c set QT_ 2>/dev/null | tr -d '\r' >"$WORK/planted.txt"
        check "the planted variables ($platform…) reach the user's new processes" \
            grep -qix 'QT_QPA_PLATFORM=minimal' "$WORK/planted.txt"
        start_app "$APP_DIR/Dustrova.exe"
        check "with $platform, $plugin_path and $plugins planted in HKCU\\Environment the window shows (the planted plugin is not used)" \
            wait_until 90 has_window
        stop_app
        for name in $names; do
            timeout 60 "$WINE" reg delete 'HKCU\Environment' /v "$name" /f >/dev/null 2>&1
        done
    done
else
    fail "planted plugin" "no $PLUGIN (--kit)"
fi

# ---- The installer ---------------------------------------------------------------------------------
[[ -f "$SETUP" ]] || { fail "installer" "$SETUP is missing (scripts/windows.sh makes it)"; finish; }
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dustrova'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
START_MENU="$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Dustrova.lnk"
INSTALLED="$PF/Dustrova"
# What the installer writes: the portable folder's files, relative, sorted.
(cd "$APP_DIR" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$WORK/shipped.txt"

# setup ARG...: the installer's exit status. Through cmd, so that "/D=C:\Program Files\x" reaches it
# unquoted: the installer reads /D= to the end of its command line and takes no quotes there.
cp "$SETUP" "$DRIVE_C/dustrova-setup.exe"
# Its standard error, where a silent install says why it refuses a folder, goes to $WORK/setup.err.
setup() {
    timeout 300 "$WINE" cmd /c "C:\dustrova-setup.exe $*" >>"$WORK/setup.log" 2>"$WORK/setup.err"
}
# Everything an install could touch: the Program Files trees, the drive's top, the Start menu.
snapshot() {
    (cd "$DRIVE_C" && find "Program Files" "Program Files (x86)" ProgramData/Microsoft/Windows/Start\ Menu -maxdepth 8 \
        -printf '%p %s %T@\n' 2>/dev/null; ls -1 "$DRIVE_C") | LC_ALL=C sort
    timeout 60 "$WINE" reg query "$UNINSTALL_KEY" 2>/dev/null | tr -d '\r'
}
uninstall_entry() { timeout 60 "$WINE" reg query "$UNINSTALL_KEY" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/.*$1 *REG_[A-Z]* *//p"; }
# refused NAME WINDOWS_FOLDER [REASON]: a silent install into it exits with status 2, says why on standard
# error (REASON, a part of the Indonesian sentence, when given) and writes nothing (files, uninstall entry).
refused() {
    local before after rc said
    before="$(snapshot)"
    setup /S "/D=$2"
    rc=$?
    after="$(snapshot)"
    said="$(tr -d '\r' <"$WORK/setup.err")"
    if ((rc == 2)) && [[ "$before" == "$after" && "$said" == Dustrova:* && "$said" == *"${3:-}"* ]]; then
        pass "$1: refused with status $rc, nothing written, and says why (${said#Dustrova: })"
    else
        fail "$1" "status $rc; changes: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | head -5 | tr '\n' ' ')"
    fi
}

# Another program's folder below Program Files, and one outside it.
for shared in "$PF/Shared" "$DRIVE_C/Shared"; do
    mkdir -p "$shared/platforms"
    echo other >"$shared/Qt6Core.dll"; echo other >"$shared/other.dll"; echo other >"$shared/platforms/qother.dll"
done
other_whole() { [[ "$(cat "$1/Qt6Core.dll" "$1/other.dll" "$1/platforms/qother.dll" 2>/dev/null)" == $'other\nother\nother' ]]; }
refused "install into a folder holding another program (Program Files\\Shared)" 'C:\Program Files\Shared' Qt6Core.dll
check "the other program is whole" other_whole "$PF/Shared"
refused "install outside Program Files (C:\\Shared, holding another program)" 'C:\Shared'
check "the program outside Program Files is whole" other_whole "$DRIVE_C/Shared"
refused "install outside Program Files (a new C:\\Dustrova)" 'C:\Dustrova' "di bawah C:\Program Files"
refused "install outside Program Files written with forward slashes (C:/Dustrova)" 'C:/Dustrova' "di bawah"
refused "install into Program Files itself" 'C:\Program Files'
refused "install leaving Program Files through .." 'C:\Program Files\..\Dustrova'
refused "install into the other program's folder, written with a trailing \\" 'C:\Program Files\Shared\'
refused "install into the other program's folder, written with a trailing ." 'C:\Program Files\Shared\.'

# Below Program Files by its text, but through a folder link (a Unix link shows as a reparse point under Wine;
# Wine makes no junctions): the files would go wherever the link leads.
mkdir -p "$PF/Real"
ln -sfn Real "$PF/Linked"
refused "install through a folder link below Program Files (Program Files\\Linked\\Dustrova)" \
    'C:\Program Files\Linked\Dustrova' "tautan (link atau junction) di C:\Program Files\Linked"
refused "install into a folder link itself (Program Files\\Linked)" 'C:\Program Files\Linked' "tautan"
check "nothing went where the link leads" test -z "$(ls -A "$PF/Real")"
rm -f "$PF/Linked"

# A first install, then a start-with-Windows value of the user's, a running Dustrova, and a second install.
setup /S
rc=$?
if ((rc == 0)) && wait_until 60 test -f "$INSTALLED/Dustrova.exe"; then
    pass "a silent install into Program Files\\Dustrova succeeds"
    (cd "$INSTALLED" && find . -type f ! -name Uninstall.exe ! -name installed-files.txt -printf '%P\n' |
        LC_ALL=C sort) >"$WORK/installed.txt"
    check "it writes exactly the shipped files, its uninstaller and the installed list" cmp -s "$WORK/shipped.txt" "$WORK/installed.txt"
    tr -d '\r' <"$INSTALLED/installed-files.txt" | tr '\\' / | LC_ALL=C sort >"$WORK/listed.txt"
    check "the installed list in the folder names exactly the shipped files" cmp -s "$WORK/shipped.txt" "$WORK/listed.txt"
    size="$(uninstall_entry EstimatedSize)"
    shipped_kb=$(( ($(cd "$APP_DIR" && find . -type f -printf '%s\n' | awk '{s += $1} END {print s}') + 1023) / 1024 ))
    check "the uninstall entry has EstimatedSize ($((size)) KiB, shipped $shipped_kb KiB)" test "$((size))" = "$shipped_kb"

    run_value="\"C:\\Program Files\\Dustrova\\Dustrova.exe\""
    timeout 60 "$WINE" reg add "$RUN_KEY" /v Dustrova /d "$run_value" /f >/dev/null 2>&1
    start_app "$INSTALLED/Dustrova.exe"
    if wait_until 90 has_window; then
        setup /S
        rc=$?
        check "a second install closes the running Dustrova" wait_until 30 app_gone
        APP_PID=""
        check "a second install succeeds (status $rc)" test "$rc" = 0
    else
        fail "the installed copy starts"
        stop_app
    fi
    copies="$(find "$DRIVE_C" -name Dustrova.exe -path '*Program Files*' | wc -l)"
    check "after two installs: one copy in Program Files ($copies)" test "$copies" = 1
    entries="$(timeout 60 "$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | grep -c 'DisplayName *REG_SZ *Dustrova$')"
    check "after two installs: one uninstall entry ($entries)" test "$entries" = 1
    check "after two installs: the Run value kept" bash -c \
        "timeout 60 '$WINE' reg query '$RUN_KEY' /v Dustrova 2>/dev/null | tr -d '\r' | grep -qF 'Dustrova.exe'"
    refused "with Dustrova installed, a second folder below Program Files" 'C:\Program Files\Dustrova2' "sudah terpasang di"

    # The user's own files in the program's folder.
    echo mine >"$INSTALLED/notes.txt"
    echo mine >"$INSTALLED/platforms/mine.dll"
    uninstaller="$(uninstall_entry UninstallString | tr -d '"')"
    timeout 300 "$WINE" "$uninstaller" /S >"$WORK/uninstall.log" 2>&1
    gone() { [[ ! -e "$INSTALLED/Dustrova.exe" && ! -e "$INSTALLED/Uninstall.exe" ]]; }
    # The uninstaller copies itself away and runs from there; what counts is the result.
    wait_until 120 gone
    left="$(cd "$INSTALLED" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')"
    check "uninstall takes every file the installer wrote and leaves the user's (left: $left)" \
        test "$left" = "notes.txt platforms/mine.dll "
    check "uninstall removes the uninstall entry and the Start-menu shortcut" \
        bash -c "! timeout 60 '$WINE' reg query '$UNINSTALL_KEY' >/dev/null 2>&1 && test ! -e '$START_MENU'"

    # The user's files kept at the uninstall take nothing away from that folder: an install goes there again.
    setup /S
    rc=$?
    check "a new install into the folder the user's files kept succeeds (status $rc)" test "$rc" = 0
    check "... and leaves the user's files as they were" bash -c \
        "test \"\$(cat '$INSTALLED/notes.txt' '$INSTALLED/platforms/mine.dll')\" = \$'mine\\nmine'"
    uninstaller="$(uninstall_entry UninstallString | tr -d '"')"
    timeout 300 "$WINE" "$uninstaller" /S >>"$WORK/uninstall.log" 2>&1
    wait_until 120 gone

    # A /D= folder written with forward slashes is that folder, not the default one.
    setup /S '/D=C:/Program Files/Fwd'
    rc=$?
    check "an install with /D=C:/Program Files/Fwd goes into Program Files\\Fwd (status $rc)" bash -c \
        "test $rc = 0 -a -f '$PF/Fwd/Dustrova.exe' -a ! -e '$INSTALLED/Dustrova.exe'"
    check "... and its uninstall entry names C:\\Program Files\\Fwd" test "$(uninstall_entry InstallLocation)" = 'C:\Program Files\Fwd'
    uninstaller="$(uninstall_entry UninstallString | tr -d '"')"
    [[ -n "$uninstaller" ]] && timeout 300 "$WINE" "$uninstaller" /S >>"$WORK/uninstall.log" 2>&1
    check "... and it uninstalls from there" wait_until 120 test ! -e "$PF/Fwd"
    # A folder of the install replaced by a link to another folder: the uninstaller takes nothing through it.
    setup /S '/D=C:\Program Files\Linkcase'
    rc=$?
    LINKCASE="$PF/Linkcase"
    if ((rc == 0)) && [[ -d "$LINKCASE/styles" ]]; then
        mkdir -p "$DRIVE_C/Elsewhere"
        mv "$LINKCASE/styles" "$DRIVE_C/Elsewhere/styles"
        ln -s ../../Elsewhere/styles "$LINKCASE/styles"
        (cd "$DRIVE_C/Elsewhere/styles" && find . -type f | LC_ALL=C sort) >"$WORK/elsewhere.txt"
        uninstaller="$(uninstall_entry UninstallString | tr -d '"')"
        timeout 300 "$WINE" "$uninstaller" /S >>"$WORK/uninstall.log" 2>&1
        check "... the uninstaller of an install with a linked folder in it finishes" \
            wait_until 120 test ! -e "$LINKCASE/Dustrova.exe" -a ! -e "$LINKCASE/Uninstall.exe"
        check "... and leaves what the link leads to ($(wc -l <"$WORK/elsewhere.txt") files)" bash -c \
            "test -s '$WORK/elsewhere.txt' && cmp -s '$WORK/elsewhere.txt' <(cd '$DRIVE_C/Elsewhere/styles' && find . -type f | LC_ALL=C sort)"
        check "... and the link itself" test -L "$LINKCASE/styles"
        rm -rf "$LINKCASE" "$DRIVE_C/Elsewhere"
    else
        fail "an install into Program Files\\Linkcase" "status $rc"
    fi
    check "the other programs are whole after all this" bash -c "$(declare -f other_whole); other_whole '$PF/Shared' && other_whole '$DRIVE_C/Shared'"
else
    fail "a silent install into Program Files\\Dustrova" "status $rc"
fi

finish
