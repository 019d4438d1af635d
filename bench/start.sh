#!/usr/bin/env bash
# Start-up figures, side by side in one run (never a timed test):
#   window   Dustrova until its first frame is on the display, against a bare Qt window of the same
#            size (560 x 778) with one label, both ended at that frame (DUSTROVA_BENCH_QUIT_ON_SHOW),
#            under an Xvfb of this script's own (the xcb platform, as on a desktop).
#   console  dustrova-console --scan --rows user-temp with TEMP an empty folder, from a clean
#            environment, against du -sb of the same folder; with the console's system calls
#            (strace -c -f) and how often it reads /proc/self/mountinfo.
# Each pair runs alternately A B A B on two pinned CPUs; the figures are medians and the median of
# the per-pair ratios (wall and CPU).
#
# Usage: bench/start.sh [--short]      (--short: fewer pairs, for CI)
# Environment: BUILD_DIR (default build, as ./scripts/test.sh makes it), CPUS (default 0,1),
#   PAIRS_WINDOW (default 41; 11 short), PAIRS_CONSOLE (default 301; 51 short).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${BUILD_DIR:-$ROOT/build}")"
CPUS="${CPUS:-0,1}"
PAIRS_WINDOW="${PAIRS_WINDOW:-41}" PAIRS_CONSOLE="${PAIRS_CONSOLE:-301}"
if [[ "${1:-}" == "--short" ]]; then
    PAIRS_WINDOW=11 PAIRS_CONSOLE=51
elif [[ -n "${1:-}" ]]; then
    echo "usage: $0 [--short]" >&2
    exit 2
fi

cmake --build "$BUILD" --target Dustrova dustrova_twin start_pair label_window >/dev/null
PAIR="$BUILD/bench/start_pair"
PROGRAM="$BUILD/app/Dustrova" CONSOLE="$BUILD/console/dustrova-console" LABEL="$BUILD/bench/label_window"

WORK="$(mktemp -d /tmp/dustrova-start.XXXXXX)"
XVFB_PID=""
cleanup() {
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -m 700 "$WORK/empty" "$WORK/runtime"

# "<label> <median ms> <median CPU ms>" lines and "ratio <wall> <cpu>" from start_pair.
field() { awk -v k="$1" -v n="$2" '$1 == k { print $n }' "$3"; }

# ---- The window ----------------------------------------------------------------------------------
window_line="window: not measured (no Xvfb)"
if command -v Xvfb >/dev/null; then
    for ((n = 90; n < 190; n++)); do
        [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for ((i = 0; i < 100; i++)); do
        [[ -e "/tmp/.X11-unix/X$n" ]] && break
        sleep 0.05
    done
    # No session bus here: pointed at none, so neither program forks dbus-launch to look for one.
    env -i PATH="$PATH" HOME="$WORK" DISPLAY=":$n" XDG_RUNTIME_DIR="$WORK/runtime" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" DUSTROVA_BENCH_QUIT_ON_SHOW=1 \
        taskset -c "$CPUS" "$PAIR" "$PAIRS_WINDOW" -- "$PROGRAM" -- "$LABEL" >"$WORK/window" 2>"$WORK/window.err" ||
        { cat "$WORK/window.err" >&2; exit 1; }
    window_line=$(printf '%-34s %9s %9s   %-22s %9s %9s   %7s %7s' "Dustrova, first frame" \
        "$(field A 2 "$WORK/window")" "$(field A 3 "$WORK/window")" "label window 560x778" \
        "$(field B 2 "$WORK/window")" "$(field B 3 "$WORK/window")" \
        "$(field ratio 2 "$WORK/window")" "$(field ratio 3 "$WORK/window")")
fi

# ---- The console's scan of an empty TEMP -----------------------------------------------------------
clean_env=(env -i PATH="$PATH" HOME="$WORK" TEMP="$WORK/empty")
"${clean_env[@]}" taskset -c "$CPUS" "$PAIR" "$PAIRS_CONSOLE" -- "$CONSOLE" --scan --rows user-temp -- \
    du -sb "$WORK/empty" >"$WORK/console"
console_line=$(printf '%-34s %9s %9s   %-22s %9s %9s   %7s %7s' "dustrova-console --scan user-temp" \
    "$(field A 2 "$WORK/console")" "$(field A 3 "$WORK/console")" "du -sb" \
    "$(field B 2 "$WORK/console")" "$(field B 3 "$WORK/console")" \
    "$(field ratio 2 "$WORK/console")" "$(field ratio 3 "$WORK/console")")
calls="-" du_calls="-" mountinfo="-"
if command -v strace >/dev/null; then
    "${clean_env[@]}" strace -f -c -o "$WORK/calls" "$CONSOLE" --scan --rows user-temp >/dev/null
    calls=$(awk '$NF == "total" { print $4 }' "$WORK/calls")
    strace -f -c -o "$WORK/du-calls" du -sb "$WORK/empty" >/dev/null
    du_calls=$(awk '$NF == "total" { print $4 }' "$WORK/du-calls")
    "${clean_env[@]}" strace -f -e trace=open,openat,openat2 -o "$WORK/opens" "$CONSOLE" --scan --rows user-temp >/dev/null
    mountinfo=$(grep -c '/proc/self/mountinfo' "$WORK/opens" || true)
fi

echo
echo "Dustrova start-up benchmark: CPUs $CPUS pinned, warm cache, alternating pairs, medians"
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "window: Xvfb, xcb platform, $PAIRS_WINDOW pairs; console: $PAIRS_CONSOLE pairs"
echo
printf '%-34s %9s %9s   %-22s %9s %9s   %7s %7s\n' "program" "ms" "CPU ms" "peer" "ms" "CPU ms" "ratio" "CPU"
echo "$window_line"
echo "$console_line"
echo
echo "window / label window: $(field ratio 2 "$WORK/window" 2>/dev/null || echo -)  (target <= 1.1)"
echo "console scan / du -sb: $(field ratio 2 "$WORK/console")  (target <= 1.5)"
echo "console system calls: $calls (du -sb: $du_calls); /proc/self/mountinfo opened $mountinfo time(s)"
