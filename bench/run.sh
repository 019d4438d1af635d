#!/usr/bin/env bash
# Benchmarks the engine against the system's tools on a synthetic tree, in a tmpfs of its own
# (never the root file system, where deletes would time the disk's discard, not the engine).
#
# Usage: bench/run.sh [--short]
#   full:    200,000 small files in 5,000 folders up to 6 deep, 9 pairs of runs; one folder of
#            500,000 files and a chain 100,000 folders deep, 3 pairs
#   --short:  60,000 files in 1,500 folders, 5 pairs; 50,000 files in one folder and a chain
#            10,000 deep, 3 pairs (for CI, well under two minutes)
# It checks that dir_size equals the sum of `find -printf %s`, then times warm-cache runs
# side by side, alternating A B A B, and prints medians, the median of the per-pair ratios
# and peak memory. Needs root (to mount the tmpfs) or a writable tmpfs at /dev/shm.
# Environment: BENCH_BUILD_DIR (default build-bench in the source tree); TICK_BENCH (the window's tick
# benchmark, default build/bench/tick_bench, run at the end when built).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/common.sh
. "$ROOT/bench/common.sh"
MODE=full FILES=200000 FOLDERS=5000 PAIRS=9 WIDE=500000 CHAIN=100000 SHAPE_PAIRS=3
if [[ "${1:-}" == "--short" ]]; then
    MODE=short FILES=60000 FOLDERS=1500 PAIRS=5 WIDE=50000 CHAIN=10000 SHAPE_PAIRS=3
elif [[ -n "${1:-}" ]]; then
    echo "usage: $0 [--short]" >&2
    exit 2
fi
DEPTH=6

# A release build of the benchmark program alone: it needs neither Qt nor GoogleTest.
BUILD="${BENCH_BUILD_DIR:-$ROOT/build-bench}"
cmake -S "$ROOT/bench" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release --log-level=WARNING >/dev/null
ninja -C "$BUILD" -j 2 dustrova_bench dustrova_twin >/dev/null
BENCH="$BUILD/dustrova_bench"
# The console form alone, and the program with the window when it is built (its console form loads the
# toolkit's libraries too).
CONSOLE="$BUILD/console/dustrova-console"
PROGRAM="${DUSTROVA_PROGRAM:-$ROOT/build/app/Dustrova}"

MOUNTED=""
if [[ "$(id -u)" == 0 ]]; then
    WORK="$(mktemp -d /tmp/dustrova-bench.XXXXXX)"
    mount -t tmpfs -o size=6g,mode=0700 dustrova-bench "$WORK"
    MOUNTED=1
elif [[ -w /dev/shm && "$(stat -f -c %T /dev/shm)" == tmpfs ]]; then
    WORK="$(mktemp -d /dev/shm/dustrova-bench.XXXXXX)"
else
    echo "bench: needs root (to mount a tmpfs) or a writable tmpfs at /dev/shm" >&2
    exit 2
fi
cleanup() {
    cd /
    if [[ -n "$MOUNTED" ]]; then
        umount "$WORK" || umount -l "$WORK"
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

TIME=""
[[ -x /usr/bin/time ]] && TIME=/usr/bin/time

# Runs a command with its output in $WORK/out; sets SECONDS_TAKEN, RSS_KIB and CPU_SECONDS (user and
# system; "-" if unknown).
run_timed() {
    local start end
    start=$(date +%s%N)
    if [[ -n "$TIME" ]]; then
        "$TIME" -f '%M %U %S' -o "$WORK/rss" "$@" >"$WORK/out"
    else
        "$@" >"$WORK/out"
    fi
    end=$(date +%s%N)
    SECONDS_TAKEN=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    RSS_KIB=- CPU_SECONDS=-
    if [[ -n "$TIME" ]]; then
        read -r RSS_KIB user system < <(tail -n 1 "$WORK/rss")
        CPU_SECONDS=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.3f", u + s }')
    fi
    return 0
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
max_of() { printf '%s\n' "$@" | sort -g | tail -n 1; }

make_tree() { "$BENCH" make-tree "$1" "$FILES" "$FOLDERS" "$DEPTH"; }
started=$SECONDS
LOAD_BEFORE=$(cut -d" " -f1-3 /proc/loadavg)

make_tree "$WORK/tree"
EXPECTED=$(find "$WORK/tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')
read -r MEASURED _ BIG_RSS < <("$BENCH" size "$WORK/tree")
if [[ "$MEASURED" != "$EXPECTED" ]]; then
    echo "bench: dir_size gave $MEASURED bytes, find counts $EXPECTED" >&2
    exit 1
fi

# Warm cache: one untimed run of each first.
"$BENCH" size "$WORK/tree" >/dev/null
du -sb "$WORK/tree" >/dev/null

size_s=() du_s=() size_ratio=() size_rss=() du_rss=()
for ((i = 0; i < PAIRS; i++)); do
    run_timed "$BENCH" size "$WORK/tree"
    a=$SECONDS_TAKEN
    size_s+=("$a")
    size_rss+=("$([[ "$RSS_KIB" == - ]] && awk '{ print $3 }' "$WORK/out" || echo "$RSS_KIB")")
    run_timed du -sb "$WORK/tree"
    du_s+=("$SECONDS_TAKEN") du_rss+=("$RSS_KIB")
    size_ratio+=("$(ratio "$a" "$SECONDS_TAKEN")")
done

# The console scan as a whole process, its one row on the tree, against du -sb pair by pair: start-up
# and the place's judging count. Only the tree's row is asked, from a clean environment.
console_scan() { env -i PATH="$PATH" TEMP="$WORK/tree" "$@" --scan --json --rows user-temp; }
console_bytes() { sed -n 's/.*"state": "\([a-z-]*\)".*"bytes": \([0-9]*\).*/\1 \2/p' "$1" | head -n 1; }
console_names=() console_medians=() console_ratios=()
for program in "$CONSOLE" "$PROGRAM"; do
    [[ -x "$program" ]] || continue
    console_scan "$program" >"$WORK/console.json"
    read -r state bytes < <(console_bytes "$WORK/console.json")
    if [[ "$state" != found ]]; then
        echo "bench: $(basename "$program") finds the tree $state (a location under /dev is refused): not timed" >&2
        continue
    fi
    if [[ "$bytes" != "$EXPECTED" ]]; then
        echo "bench: $(basename "$program") --scan gave $bytes bytes, find counts $EXPECTED" >&2
        exit 1
    fi
    seconds=() ratios=()
    for ((i = 0; i < PAIRS; i++)); do
        run_timed env -i PATH="$PATH" TEMP="$WORK/tree" "$program" --scan --json --rows user-temp
        a=$SECONDS_TAKEN
        seconds+=("$a")
        run_timed du -sb "$WORK/tree"
        ratios+=("$(ratio "$a" "$SECONDS_TAKEN")")
    done
    console_names+=("$(basename "$program") --scan")
    console_medians+=("$(median "${seconds[@]}")")
    console_ratios+=("$(median "${ratios[@]}")")
done

clean_s=() rm_s=() clean_ratio=() clean_rss=() rm_rss=() clean_cpu=() rm_cpu=()
for ((i = 0; i < PAIRS; i++)); do
    make_tree "$WORK/a"
    make_tree "$WORK/b"
    run_timed "$BENCH" clean "$WORK/a"
    a=$SECONDS_TAKEN
    read -r FREED _ < "$WORK/out"
    if [[ "$FREED" != "$EXPECTED" || -n "$(ls -A "$WORK/a")" ]]; then
        echo "bench: clean_dir freed $FREED of $EXPECTED bytes or left entries behind" >&2
        exit 1
    fi
    clean_s+=("$a") clean_cpu+=("$CPU_SECONDS")
    clean_rss+=("$([[ "$RSS_KIB" == - ]] && awk '{ print $3 }' "$WORK/out" || echo "$RSS_KIB")")
    run_timed rm -rf "$WORK/b"
    rm_s+=("$SECONDS_TAKEN") rm_rss+=("$RSS_KIB") rm_cpu+=("$CPU_SECONDS")
    clean_ratio+=("$(ratio "$a" "$SECONDS_TAKEN")")
    rmdir "$WORK/a"
done

# Other shapes and peers, pair by pair: `compare LABEL PREP_A A PREP_B B` runs A and B (shell
# commands) alternately, each after its PREP untimed, and keeps a line of medians and ratios.
# Pinned runs put both sides on the same two CPUs; unpinned ones run as the system places them.
PIN=""
if command -v taskset >/dev/null && taskset -c 0,1 true 2>/dev/null; then
    PIN="taskset -c 0,1"
fi
shape_lines=()
compare() {
    local label=$1 prep_a=$2 a=$3 prep_b=$4 b=$5 as=() bs=() ratios=() cpu_ratios=() a_cpu=()
    for ((i = 0; i < SHAPE_PAIRS; i++)); do
        [[ -z "$prep_a" ]] || bash -c "$prep_a"
        run_timed bash -c "$a"
        as+=("$SECONDS_TAKEN") a_cpu=("$CPU_SECONDS")
        [[ -z "$prep_b" ]] || bash -c "$prep_b"
        run_timed bash -c "$b"
        bs+=("$SECONDS_TAKEN")
        ratios+=("$(ratio "${as[i]}" "$SECONDS_TAKEN")")
        [[ "$CPU_SECONDS" == - || "$CPU_SECONDS" == 0.000 ]] || cpu_ratios+=("$(ratio "${a_cpu[0]}" "$CPU_SECONDS")")
    done
    local cpu="-"
    ((${#cpu_ratios[@]})) && cpu=$(median "${cpu_ratios[@]}")
    shape_lines+=("$(printf '%-44s %9s %9s %7s %7s' "$label" "$(median "${as[@]}")" "$(median "${bs[@]}")" \
        "$(median "${ratios[@]}")" "$cpu")")
}

# One wide folder: the clean against rm -rf and find -delete, a fresh copy for each run (one at a
# time, small files, so the tmpfs holds it).
WIDE_PREP="rm -rf '$WORK/wide'; '$BENCH' make-tree '$WORK/wide' $WIDE 1 0 1024"
compare "clean, one folder of $WIDE files / rm -rf" "$WIDE_PREP" "$PIN '$BENCH' clean '$WORK/wide'" \
    "$WIDE_PREP" "$PIN rm -rf '$WORK/wide'"
compare "clean, one folder of $WIDE files / find -delete" "$WIDE_PREP" "$PIN '$BENCH' clean '$WORK/wide'" \
    "$WIDE_PREP" "$PIN find '$WORK/wide' -mindepth 1 -delete"
rm -rf "$WORK/wide"

# A deep chain: the scan against du, pinned and not.
"$BENCH" make-chain "$WORK/chain" "$CHAIN"
"$BENCH" size "$WORK/chain" >/dev/null
compare "scan, $CHAIN-deep chain / du -sb (2 CPUs)" "" "$PIN '$BENCH' size '$WORK/chain'" "" "$PIN du -sb '$WORK/chain'"
compare "scan, $CHAIN-deep chain / du -sb (unpinned)" "" "'$BENCH' size '$WORK/chain'" "" "du -sb '$WORK/chain'"
rm -rf "$WORK/chain"

# The main tree against the other disk-usage tools, where they are installed.
if command -v gdu >/dev/null; then
    compare "scan, $FILES files / gdu (2 CPUs)" "" "$PIN '$BENCH' size '$WORK/tree'" "" "$PIN gdu -n -p -s '$WORK/tree'"
    compare "scan, $FILES files / gdu (unpinned)" "" "'$BENCH' size '$WORK/tree'" "" "gdu -n -p -s '$WORK/tree'"
fi
if command -v ncdu >/dev/null; then
    compare "scan, $FILES files / ncdu (2 CPUs)" "" "$PIN '$BENCH' size '$WORK/tree'" "" "$PIN ncdu -0 -o /dev/null '$WORK/tree'"
fi
compare "scan, $FILES files / du -sb (unpinned)" "" "'$BENCH' size '$WORK/tree'" "" "du -sb '$WORK/tree'"

# Memory must not grow with the number of files: measure once more on a tree a tenth the size.
rm -rf "$WORK/tree"
"$BENCH" make-tree "$WORK/small" $((FILES / 10)) $((FOLDERS / 10)) "$DEPTH"
read -r _ _ SMALL_RSS < <("$BENCH" size "$WORK/small")

CPU=$(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
echo
echo "Dustrova engine benchmark ($MODE): $FILES files in $FOLDERS folders up to $DEPTH deep, $EXPECTED bytes, on tmpfs"
echo "machine: $(nproc) cores, $CPU; load average before: $LOAD_BEFORE"
echo "warm cache, $PAIRS pairs each, alternating; seconds include starting the process"
echo
printf '%-18s %12s %16s\n' "command" "median s" "peak RSS KiB"
printf '%-18s %12s %16s\n' "dir_size" "$(median "${size_s[@]}")" "$(max_of "${size_rss[@]}")"
printf '%-18s %12s %16s\n' "du -sb" "$(median "${du_s[@]}")" "$(max_of "${du_rss[@]}")"
for ((k = 0; k < ${#console_names[@]}; k++)); do
    printf '%-18s %12s %16s\n' "${console_names[k]%% *}" "${console_medians[k]}" "-"
done
printf '%-18s %12s %16s\n' "clean_dir" "$(median "${clean_s[@]}")" "$(max_of "${clean_rss[@]}")"
printf '%-18s %12s %16s\n' "rm -rf" "$(median "${rm_s[@]}")" "$(max_of "${rm_rss[@]}")"
echo
echo "dir_size / du -sb:  median of per-pair ratios $(median "${size_ratio[@]}")  (target <= 0.6, never above 0.8)"
size_median_ratio="$(median "${size_ratio[@]}")"
for ((k = 0; k < ${#console_names[@]}; k++)); do
    within=$(awk -v c="${console_ratios[k]}" -v d="$size_median_ratio" 'BEGIN { print (c <= d * 1.1) ? "yes" : "no" }')
    printf '%s / du -sb: median of per-pair ratios %s  (dir_size'"'"'s %s; within 10 %%: %s)\n' \
        "${console_names[k]}" "${console_ratios[k]}" "$size_median_ratio" "$within"
done
echo "clean_dir / rm -rf: median of per-pair ratios $(median "${clean_ratio[@]}")  (target <= 1.0)"
[[ "${clean_cpu[0]:--}" == - ]] || echo "clean_dir / rm -rf CPU (user + system): $(median "${clean_cpu[@]}") s / $(median "${rm_cpu[@]}") s"
echo
echo "Other shapes and peers, $SHAPE_PAIRS pairs each (${PIN:-not pinned: no taskset or fewer than 2 CPUs}; walk threads: $(nproc) CPUs allowed)"
printf '%-44s %9s %9s %7s %7s\n' "Dustrova / peer" "Dustrova" "peer" "ratio" "CPU"
printf '%s\n' "${shape_lines[@]}"
echo "dir_size peak RSS: $SMALL_RSS KiB at $((FILES / 10)) files, $BIG_RSS KiB at $FILES files"
# The window's UI thread during a scan, when the whole project is built (it needs Qt): figures only.
TICK_BENCH="${TICK_BENCH:-$ROOT/build/bench/tick_bench}"
if [[ -x "$TICK_BENCH" ]]; then
    echo
    "$TICK_BENCH" || echo "bench: tick_bench failed (exit $?)" >&2
else
    echo "bench: $TICK_BENCH not built (cmake --build build --target tick_bench): the window's ticks not timed"
fi
echo "bench: done in $((SECONDS - started)) s"
