# The X server and Wine prefix of the Wine test scripts (tools/wine-app.sh, wine-trust.sh, wine-scale.sh,
# wine-installer.sh, wine-console.sh), sourced by each:
#   wait_until SECONDS COMMAND...   true as soon as COMMAND succeeds, false when the time is up
#   free_display NUMBER             the first X display number from NUMBER on that no server holds
#   start_xvfb NUMBER SIZE [ARG...] a private Xvfb (SIZE like 1366x768) on the first free display from
#                                   NUMBER; exports DISPLAY, sets XVFB_PID; false when it does not come up
#   make_prefix DIR                 exports the Wine variables for a private prefix in DIR and makes it
#                                   through tools/wine-run.sh (font names, no crash dialog); false on failure
#   stop_xvfb                       ends the Xvfb start_xvfb started
#   pass NAME, fail NAME [WHY], check NAME COMMAND..., note TEXT
#                                   the scripts' report lines, counted in `passed` and `failed`
# Sets WINE and WINESERVER. Make the display first: Wine keeps the display size it first saw.
WINE_COMMON_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WINE="${WINE:-/usr/lib/wine/wine64}"
WINESERVER="$(dirname "$WINE")/wineserver"
[[ -x "$WINESERVER" ]] || WINESERVER="$(command -v wineserver)"
XVFB_PID=""

passed=0 failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }
check() { # check NAME COMMAND...
    local name="$1"; shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
WINE_COMMON_SCRIPT="$(basename "$0" .sh)"
note() { echo "$WINE_COMMON_SCRIPT: $*"; }

wait_until() {
    local end=$((SECONDS + $1)); shift
    until "$@"; do
        ((SECONDS >= end)) && return 1
        sleep 0.3
    done
}

free_display() {
    local n="$1"
    while [[ -e "/tmp/.X$n-lock" ]]; do n=$((n + 1)); done
    echo "$n"
}

start_xvfb() {
    local n size="$2"
    n="$(free_display "$1")"
    shift 2
    export DISPLAY=":$n"
    Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp "$@" >>"${WORK:-/tmp}/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until 20 xdpyinfo >/dev/null 2>&1
}

stop_xvfb() {
    [[ -n "$XVFB_PID" ]] || return 0
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
}

make_prefix() {
    export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko prompts
    # The fonts the prefix sees: DejaVu only (why: wine-fonts.conf).
    export FONTCONFIG_FILE="$WINE_COMMON_ROOT/tools/wine-fonts.conf"
    timeout 300 "$WINE_COMMON_ROOT/tools/wine-run.sh" --prefix="$WINEPREFIX" cmd /c exit \
        >>"${WORK:-/tmp}/wineboot.log" 2>&1
}
