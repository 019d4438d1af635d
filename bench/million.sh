#!/usr/bin/env bash
# The scan of a tree of 1,000,000 files against gdu, ncdu and du, on every CPU the process may use and on
# 8 and 2 pinned CPUs: what bench/run.sh's tmpfs cannot hold (its main tree is 200,000 files). Files are
# below 1,024 bytes, so the whole tree fits a 6 GiB tmpfs (one page a file).
#
# Usage: bench/million.sh [FILES]   (default 1000000, in FILES / 40 folders up to 6 deep; 5 pairs each)
# Needs root (to mount the tmpfs). Environment: BENCH_BUILD_DIR (default build-bench), PAIRS (default 5).
# The machine's other work moves the figures: the load average before and after is printed with them.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/common.sh
. "$ROOT/bench/common.sh"
FILES="${1:-1000000}"
FOLDERS=$((FILES / 40)) DEPTH=6 PAIRS="${PAIRS:-5}"
BUILD="${BENCH_BUILD_DIR:-$ROOT/build-bench}"
cmake -S "$ROOT/bench" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release --log-level=WARNING >/dev/null
ninja -C "$BUILD" -j 2 dustrova_bench >/dev/null
BENCH="$BUILD/dustrova_bench"

[[ "$(id -u)" == 0 ]] || { echo "bench/million: needs root, to mount a tmpfs" >&2; exit 2; }
bench_tmpfs dustrova-million 6g

"$BENCH" make-tree "$WORK/tree" "$FILES" "$FOLDERS" "$DEPTH" 1024
EXPECTED=$(find "$WORK/tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')
read -r MEASURED _ RSS < <("$BENCH" size "$WORK/tree")
if [[ "$MEASURED" != "$EXPECTED" ]]; then
    echo "bench/million: dir_size gave $MEASURED bytes, find counts $EXPECTED" >&2
    exit 1
fi

peak_kib() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
lines=()
# compare LABEL PIN PEER...: Dustrova's dir_size and the peer alternately, both under PIN (empty: unpinned).
compare() {
    local label=$1 pin=$2 as=() bs=() ratios=() a b
    shift 2
    for ((i = 0; i < PAIRS; i++)); do
        # shellcheck disable=SC2086
        a=$(seconds_of $pin "$BENCH" size "$WORK/tree")
        # shellcheck disable=SC2086
        b=$(seconds_of $pin "$@")
        as+=("$a") bs+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')")
    done
    lines+=("$(printf '%-40s %9s %9s %7s' "$label" "$(median "${as[@]}")" "$(median "${bs[@]}")" "$(median "${ratios[@]}")")")
}

LOAD_BEFORE=$(cut -d" " -f1-3 /proc/loadavg)
CORES=$(nproc)
"$BENCH" size "$WORK/tree" >/dev/null # warm cache
for peer in gdu ncdu du; do
    command -v "$peer" >/dev/null || continue
    case $peer in
    gdu) cmd=(gdu -n -p -s "$WORK/tree") ;;
    ncdu) cmd=(ncdu -0 -o /dev/null "$WORK/tree") ;;
    du) cmd=(du -sb "$WORK/tree") ;;
    esac
    "${cmd[@]}" >/dev/null 2>&1 || true
    compare "$peer, unpinned ($CORES CPUs allowed)" "" "${cmd[@]}"
    if ((CORES >= 8)) && command -v taskset >/dev/null; then
        compare "$peer, 8 CPUs (taskset -c 0-7)" "taskset -c 0-7" "${cmd[@]}"
    fi
    command -v taskset >/dev/null && compare "$peer, 2 CPUs (taskset -c 0,1)" "taskset -c 0,1" "${cmd[@]}"
done
GDU_RSS=-
command -v gdu >/dev/null && [[ -x /usr/bin/time ]] && GDU_RSS=$(peak_kib gdu -n -p -s "$WORK/tree")

echo
echo "Dustrova scan of $FILES files in $FOLDERS folders up to $DEPTH deep, $EXPECTED bytes, on tmpfs; $PAIRS pairs each"
echo "machine: $CORES CPUs allowed, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "load average before: $LOAD_BEFORE, after: $(cut -d" " -f1-3 /proc/loadavg)"
printf '%-40s %9s %9s %7s\n' "dir_size / peer" "Dustrova" "peer" "ratio"
printf '%s\n' "${lines[@]}"
echo "peak RSS: dir_size $RSS KiB, gdu $GDU_RSS KiB"
