#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine with the Qt kit's DLLs and plugins, in a private
# prefix made on first use. CMake uses it as the emulator of the Windows build, so CTest runs the
# test programs through it.
#
# Usage: tools/wine-run.sh [--qt=KIT] [--prefix=DIR] program.exe [args...]
# Environment: DUSTROVA_WINEPREFIX (overrides --prefix), WINE (default /usr/lib/wine/wine64).
# Without DISPLAY the prefix is made with Wine's null graphics driver (real windows, no X server);
# with DISPLAY set when it is made, windows go to that X display.
set -euo pipefail

kit=""
prefix=""
while (($#)); do
    case "$1" in
    --qt=*) kit="${1#--qt=}" ;;
    --prefix=*) prefix="${1#--prefix=}" ;;
    *) break ;;
    esac
    shift
done
(($#)) || { echo "usage: wine-run.sh [--qt=KIT] [--prefix=DIR] program.exe [args...]" >&2; exit 2; }

WINE="${WINE:-/usr/lib/wine/wine64}"
WINESERVER="$(dirname "$WINE")/wineserver"
[[ -x "$WINESERVER" ]] || WINESERVER="$(command -v wineserver)"
prefix="${DUSTROVA_WINEPREFIX:-${prefix:-${TMPDIR:-/tmp}/dustrova-wine-$(id -u)}}"

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompts; nothing here needs them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The fonts the prefix sees: DejaVu only (why: wine-fonts.conf).
export FONTCONFIG_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-fonts.conf"

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

if [[ -n "$kit" ]]; then
    # Wine's PATH and Qt's plugin folder: the programs find Qt and the MinGW runtime where the kit is.
    export WINEPATH="$(windows_path "$kit/bin")${WINEPATH:+;$WINEPATH}"
    export QT_PLUGIN_PATH="$(windows_path "$kit/plugins")"
fi

# The prefix is made once and set up once; CTest may start several programs at the same time, so one
# does it. The mark records the set-up, so a prefix made by another script is set up too.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [[ ! -f "$prefix/dustrova-prefix-2" ]]; then
    made_here=0
    if [[ ! -f "$prefix/system.reg" ]]; then
        # What wineboot said is kept beside the prefix and shown when it fails.
        "$WINE" wineboot -i >"$prefix.wineboot.log" 2>&1 || {
            echo "wine-run: wineboot -i failed (status $?) for $prefix:" >&2
            tail -n 20 "$prefix.wineboot.log" >&2
            exit 1
        }
        made_here=1
    fi
    # Every Windows has Consolas and Segoe UI; Wine has neither, so its font mapper hands out the
    # DejaVu faces under those names, as the program's own fallbacks do off Windows. The installer's
    # pages ask for Tahoma and MS Sans Serif: without a face for those names its window grows past
    # the screen's bottom.
    for pair in "Consolas=DejaVu Sans Mono" "Segoe UI=DejaVu Sans" "Tahoma=DejaVu Sans" "MS Sans Serif=DejaVu Sans"; do
        "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /d "${pair#*=}" /f >/dev/null 2>&1
    done
    # A prefix made without the narrowed font list (see wine-fonts.conf) has the colour emoji font
    # registered, and Wine keeps loading what is registered.
    for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' 'HKCU\Software\Wine\Fonts\External Fonts'; do
        "$WINE" reg delete "$key" /v "Noto Color Emoji" /f >/dev/null 2>&1 || true
    done
    # A crash ends the program with its report on the console instead of waiting in a dialog.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    if ((made_here)) && [[ -z "${DISPLAY:-}" ]]; then
        "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
        "$WINESERVER" -k >/dev/null 2>&1 || true
        "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
    touch "$prefix/dustrova-prefix-2"
fi
flock -u 9
exec 9>&-

# Console output arrives with CRLF line ends; CTest and GoogleTest's listing parser want LF.
set +e
"$WINE" "$@" 2> >(tr -d '\r' >&2) | tr -d '\r'
status=${PIPESTATUS[0]}
wait
exit "$status"
