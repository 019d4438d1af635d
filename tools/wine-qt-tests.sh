#!/usr/bin/env bash
# Runs the cross-built test programs (engine, platform, pictures, window, entry, chrome and tray suites)
# under Wine in one private prefix, by default with Wine's null graphics driver, then the Windows walker
# benchmark when it was built (its figures are printed, never judged). Prints a summary and fails when
# any test program fails.
#
# Usage: tools/wine-qt-tests.sh [build-dir]   (default build-win, as made by scripts/windows.sh)
# Environment: DUSTROVA_DISPLAY (an X display to start Xvfb and trayer on; default none), DUSTROVA_WINEPREFIX (an existing prefix to use; default
# a fresh one, removed at the end), WINE (default /usr/lib/wine/wine64), TIMEOUT per program (s, 1500),
# BENCH_TIMEOUT for the walker benchmark (s, 600),
# PROGRAMS (the test programs to run, separated by spaces; default all of them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${1:-$ROOT/build-win}")"
DISPLAY_NAME="${DUSTROVA_DISPLAY:-}"
WINE="${WINE:-/usr/lib/wine/wine64}"
WINESERVER="$(dirname "$WINE")/wineserver"
[[ -x "$WINESERVER" ]] || WINESERVER="$(command -v wineserver)"
TIMEOUT="${TIMEOUT:-1500}"
read -r -a PROGRAMS <<<"${PROGRAMS:-junk_tests platform_tests ui_tests app_tests extra_row_tests other_places_tests entry_tests chrome_tests scale_tests tray_tests}"

KIT="$(sed -n 's/^DUSTROVA_QT_KIT:INTERNAL=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)"
[[ -n "$KIT" ]] || { echo "wine-qt-tests: $BUILD is not a Windows build (run scripts/windows.sh)" >&2; exit 2; }
for p in "${PROGRAMS[@]}"; do
    [[ -f "$BUILD/$p.exe" ]] || { echo "wine-qt-tests: $BUILD/$p.exe is missing" >&2; exit 2; }
done

started=$SECONDS
phase() { echo "wine-qt-tests: $1 ($((SECONDS - started)) s so far)"; }

own_prefix=0
if [[ -z "${DUSTROVA_WINEPREFIX:-}" ]]; then
    DUSTROVA_WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-qt-tests.XXXXXX")/prefix"
    own_prefix=1
fi
export DUSTROVA_WINEPREFIX
RESULTS="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-qt-results.XXXXXX")"
xvfb_pid=""
trayer_pid=""
cleanup() {
    WINEPREFIX="$DUSTROVA_WINEPREFIX" "$WINESERVER" -k >/dev/null 2>&1 || true
    [[ -n "$trayer_pid" ]] && kill "$trayer_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    ((own_prefix)) && rm -rf "$(dirname "$DUSTROVA_WINEPREFIX")"
    return 0
}
trap cleanup EXIT

# Without a display the prefix uses Wine's null graphics driver (real windows, no X server). With
# DUSTROVA_DISPLAY set, a private Xvfb there with trayer as the notification area; the display comes
# first, since Wine takes the desktop size from it when the prefix is made.
unset DISPLAY
if [[ -n "$DISPLAY_NAME" ]]; then
    phase "starting Xvfb on $DISPLAY_NAME and trayer"
    Xvfb "$DISPLAY_NAME" -screen 0 1366x768x24 -nolisten tcp >"$RESULTS/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$DISPLAY_NAME"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "wine-qt-tests: Xvfb did not start on $DISPLAY_NAME" >&2; cat "$RESULTS/xvfb.log" >&2; exit 1; }
    trayer --edge bottom --align right --widthtype request --height 32 >/dev/null 2>&1 &
    trayer_pid=$!
fi

phase "preparing the Wine prefix"
run="$ROOT/tools/wine-run.sh --qt=$KIT"
# Makes the prefix PREFIX for the user USER_NAME (with the font names every Windows has), then makes it
# look as a Windows profile does where the identity cases need it: Wine links the profile's Pictures,
# Music and Videos to the host's home, Windows has folders of their own there; and a second fixed drive,
# T:, for a TEMP the user made on another drive (a drive letter is taken in at its first use).
prepare_prefix() {
    local prefix="$1" user_name="$2"
    USER="$user_name" DUSTROVA_WINEPREFIX="$prefix" $run cmd /c exit >/dev/null 2>&1 || true
    local profile folder
    for profile in "$prefix"/drive_c/users/*; do
        [[ "$(basename "$profile")" == Public ]] && continue
        for folder in Pictures Music Videos; do
            if [[ -L "$profile/$folder" ]]; then
                rm -f "$profile/$folder"
                mkdir -p "$profile/$folder"
            fi
        done
    done
    mkdir -p "$prefix/t-drive"
    ln -sfn "$prefix/t-drive" "$prefix/dosdevices/t:"
    USER="$user_name" DUSTROVA_WINEPREFIX="$prefix" $run cmd /c dir 'T:\' >/dev/null 2>&1 || true
}
prepare_prefix "$DUSTROVA_WINEPREFIX" "${USER:-$(id -un)}"

status=0
summary=()
for p in "${PROGRAMS[@]}"; do
    phase "running $p"
    log="$RESULTS/$p.txt"
    set +e
    (cd "$BUILD" && timeout "$TIMEOUT" $run "$BUILD/$p.exe" --gtest_color=no >"$log" 2>&1)
    rc=$?
    set -e
    ran="$(grep -E '^\[==========\] [0-9]+ tests? from' "$log" | tail -1 | sed 's/^\[==========\] //' || true)"
    passed="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -1 || true)"
    skipped="$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$log" | tail -1)"
    line="$p: ${ran:-did not finish}; passed ${passed:-0}, skipped ${skipped:-0}"
    if ((rc == 0)); then
        summary+=("PASSED  $line")
    else
        status=1
        summary+=("FAILED  $line (exit $rc)")
        while read -r f; do summary+=("        $f"); done < <(grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sort -u)
        tail -40 "$log" | sed "s/^/  $p| /"
    fi
done

if [[ -f "$BUILD/walk_win_bench.exe" ]]; then
    phase "running walk_win_bench"
    log="$RESULTS/walk_win_bench.txt"
    set +e
    # Three alternating rounds: under Wine every open in the 1,000-deep chain costs tens of
    # milliseconds, so the run takes minutes (the README's figures are of seven). Its own time limit
    # keeps a slow machine from spending the tests' time on figures.
    (cd "$BUILD" && timeout "${BENCH_TIMEOUT:-600}" $run "$BUILD/walk_win_bench.exe" 3 1000 >"$log" 2>&1)
    rc=$?
    set -e
    cat "$log"
    wide="$(sed -n 's/^ratio wide[^:]*: *//p' "$log")"
    deep="$(sed -n 's/^ratio deep[^:]*: *//p' "$log")"
    summary+=("BENCH   walk_win_bench (exit $rc): dir_size / plain FindFirstFileExW walk: wide tree ${wide:-not measured}, 1,000-deep chain ${deep:-not measured}")
fi

if [[ -f "$BUILD/resolve_bench.exe" ]]; then
    phase "running resolve_bench"
    log="$RESULTS/resolve_bench.txt"
    (cd "$BUILD" && timeout "$TIMEOUT" $run "$BUILD/resolve_bench.exe" 5 >"$log" 2>&1) || true
    cat "$log"
    summary+=("BENCH   resolve_bench: $(grep '^resolve:' "$log" | tr -d '\r' || echo 'not measured')")
fi

# The identity cases again with a profile whose name holds a non-ASCII letter: Wine names the profile
# after USER, at the prefix's making and at every start.
if [[ -f "$BUILD/junk_tests.exe" ]]; then
    phase "running the identity cases with a non-ASCII profile"
    okan="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-okan.XXXXXX")"
    log="$RESULTS/junk_tests-okan.txt"
    prepare_prefix "$okan/prefix" "Ökan"
    set +e
    (cd "$BUILD" && USER="Ökan" DUSTROVA_WINEPREFIX="$okan/prefix" timeout "$TIMEOUT" $run "$BUILD/junk_tests.exe" \
        --gtest_color=no --gtest_filter='IdentityWin.*:ProtectedFolders.*' >"$log" 2>&1)
    rc=$?
    set -e
    WINEPREFIX="$okan/prefix" "$(dirname "${WINE:-/usr/lib/wine/wine64}")/wineserver" -k 2>/dev/null || true
    rm -rf "$okan"
    passed="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -1 || true)"
    if ((rc == 0)); then
        summary+=("PASSED  junk_tests (profile Ökan): passed ${passed:-0}")
    else
        status=1
        summary+=("FAILED  junk_tests (profile Ökan) (exit $rc)")
        tail -40 "$log" | sed "s/^/  okan| /"
    fi
fi

echo
echo "wine-qt-tests: summary (logs in $RESULTS)"
printf '  %s\n' "${summary[@]}"
echo "wine-qt-tests: done in $((SECONDS - started)) s"
exit "$status"
