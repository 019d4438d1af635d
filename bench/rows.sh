#!/usr/bin/env bash
# What a scan of every row costs per byte against a scan of the first seven rows alone, on one fixture: each
# row's place holds the same synthetic tree (the shape of bench/run.sh's main tree, a seventh of its files)
# or, for a row that takes named entries only, a few such entries. Both scans are the console form as a
# whole process (`dustrova-console --scan --json`), from one clean environment, alternating pair by pair;
# the figure is the median of the per-pair ratios of seconds per byte, all rows / the seven.
#
# Usage: bench/rows.sh [--short]
#   full:    7 trees of 28,571 files in 714 folders up to 6 deep, 15 pairs
#   --short: 7 trees of 8,571 files in 214 folders, 5 pairs
# Needs root (to mount the tmpfs) or a writable tmpfs at /dev/shm (where the rules refuse every place,
# so root it is). Environment: BENCH_BUILD_DIR (default build-bench in the source tree); CPUS, the two CPUs
# both scans are pinned to (default 0,1; `taskset`).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/common.sh
. "$ROOT/bench/common.sh"
MODE=full FILES=200000 FOLDERS=5000 PAIRS=15
if [[ "${1:-}" == "--short" ]]; then
    MODE=short FILES=60000 FOLDERS=1500 PAIRS=5
elif [[ -n "${1:-}" ]]; then
    echo "usage: $0 [--short]" >&2
    exit 2
fi
DEPTH=6 TREES=7

BUILD="${BENCH_BUILD_DIR:-$ROOT/build-bench}"
cmake -S "$ROOT/bench" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release --log-level=WARNING >/dev/null
ninja -C "$BUILD" -j 2 dustrova_bench dustrova_twin >/dev/null
BENCH="$BUILD/dustrova_bench"
CONSOLE="$BUILD/console/dustrova-console"

[[ "$(id -u)" == 0 ]] || { echo "bench/rows: needs root, to mount a tmpfs under /tmp" >&2; exit 2; }
bench_tmpfs dustrova-rows 2g

# Off Windows the Windows folder is WINDIR's, application data LOCALAPPDATA's and APPDATA's, and the
# browsers' caches lie in HOME's .cache: every place a row has on Linux, in one tmpfs.
WIN="$WORK/win" LOCAL="$WORK/local" ROAMING="$WORK/roaming" HOMEDIR="$WORK/home" TEMPDIR="$WORK/temp"
make_tree() { "$BENCH" make-tree "$1" $((FILES / TREES)) $((FOLDERS / TREES)) "$DEPTH"; }
# The seven's folders with a tree each, then the other places'.
for place in "$TEMPDIR" "$WIN/Temp" "$WIN/SoftwareDistribution/Download" \
    "$HOMEDIR/.cache/google-chrome/Default/Cache" \
    "$WIN/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache" \
    "$LOCAL/D3DSCache" "$LOCAL/CrashDumps"; do
    make_tree "$place"
done
# The rows of named entries: what they take, and what they leave beside it.
put() { mkdir -p "$(dirname "$1")"; head -c "$2" /dev/zero >"$1"; }
for i in $(seq 1 50); do
    put "$WIN/Prefetch/PROGRAM$i.EXE-0000000$i.pf" 20000
    put "$LOCAL/Microsoft/Windows/Explorer/thumbcache_$i.db" 20000
    put "$ROAMING/Microsoft/Windows/Recent/item$i.lnk" 1000
done
put "$WIN/Prefetch/Layout.ini" 4000
put "$LOCAL/Microsoft/Windows/Explorer/iconcache_32.db" 4000
mkdir -p "$ROAMING/Microsoft/Windows/Recent/AutomaticDestinations"
touch -d '30 days ago' "$WIN/Prefetch/"*.pf

SEVEN=user-temp,windows-temp,prefetch,update-cache,thumbnails,recycle-bin,recent
ALL="$SEVEN,browser-cache,delivery-optimization,shader-cache,error-reports,windows-old"
# Both scans on the same two CPUs, as bench/run.sh pins its pairs: the machine's other work moves them less.
PIN=()
if command -v taskset >/dev/null && taskset -c "${CPUS:-0,1}" true 2>/dev/null; then
    PIN=(taskset -c "${CPUS:-0,1}")
fi
scan() {
    "${PIN[@]}" env -i PATH="$PATH" HOME="$HOMEDIR" TEMP="$TEMPDIR" WINDIR="$WIN" LOCALAPPDATA="$LOCAL" APPDATA="$ROAMING" \
        "$CONSOLE" --scan --json --rows "$1"
}
total_bytes() { python3 -c 'import json,sys; print(json.load(sys.stdin)["totals"]["bytes"])'; }
states() { python3 -c 'import json,sys; print(" ".join(r["id"] + "=" + r["state"] for r in json.load(sys.stdin)["rows"]))'; }

seven_bytes=$(scan "$SEVEN" | total_bytes)
all_bytes=$(scan "$ALL" | total_bytes)
echo "rows: $(scan "$ALL" | states)"
# Every tree and every taken entry counted, so the per-byte figures compare the same work.
tree_bytes=$(find "$TEMPDIR" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')
expected_seven=$((3 * tree_bytes + 50 * 20000 + 50 * 20000 + 50 * 1000))
expected_all=$((expected_seven + 4 * tree_bytes))
if [[ "$seven_bytes" != "$expected_seven" || "$all_bytes" != "$expected_all" ]]; then
    echo "bench/rows: the seven found $seven_bytes bytes (expected $expected_seven), all rows $all_bytes ($expected_all)" >&2
    exit 1
fi

MEDIAN_DIGITS=4
LOAD_BEFORE=$(cut -d" " -f1-3 /proc/loadavg)
scan "$SEVEN" >/dev/null
scan "$ALL" >/dev/null
seven_s=() all_s=() ratios=()
for ((i = 0; i < PAIRS; i++)); do
    a=$(seconds_of scan "$SEVEN")
    b=$(seconds_of scan "$ALL")
    seven_s+=("$a") all_s+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" -v sa="$seven_bytes" -v sb="$all_bytes" 'BEGIN { printf "%.4f", (b / sb) / (a / sa) }')")
done
per_gib() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.3f", s / n * 1073741824 }'; }

echo
echo "Dustrova rows benchmark ($MODE): $TREES trees of $((FILES / TREES)) files in $((FOLDERS / TREES)) folders, on tmpfs"
echo "machine: $(nproc) cores; load average before: $LOAD_BEFORE, after: $(cut -d" " -f1-3 /proc/loadavg)"
echo "warm cache, $PAIRS pairs, alternating, ${PIN[*]:-not pinned}; seconds include starting the process"
echo
printf '%-28s %14s %12s %14s\n' "scan" "bytes" "median s" "s per GiB"
printf '%-28s %14s %12s %14s\n' "the seven rows" "$seven_bytes" "$(median "${seven_s[@]}")" \
    "$(per_gib "$(median "${seven_s[@]}")" "$seven_bytes")"
printf '%-28s %14s %12s %14s\n' "all $(tr ',' '\n' <<<"$ALL" | wc -l) rows" "$all_bytes" "$(median "${all_s[@]}")" \
    "$(per_gib "$(median "${all_s[@]}")" "$all_bytes")"
echo
echo "all rows / the seven, seconds per byte: median of per-pair ratios $(median "${ratios[@]}")  (target <= 1.0)"
