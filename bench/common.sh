# What the benchmark scripts share, sourced by them: their work folder on a tmpfs of its own, and how
# they time a command and take the middle of many figures.

# bench_tmpfs NAME SIZE: WORK, a new folder under /tmp with a tmpfs of SIZE mounted on it (root only),
# unmounted and removed when the script exits.
bench_tmpfs() {
    WORK="$(mktemp -d "/tmp/$1.XXXXXX")"
    mount -t tmpfs -o "size=$2,mode=0700" "$1" "$WORK"
    trap bench_tmpfs_cleanup EXIT
}
bench_tmpfs_cleanup() {
    cd /
    umount "$WORK" || umount -l "$WORK"
    rmdir "$WORK"
}

# seconds_of COMMAND...: the wall time of the command, in seconds; its output goes nowhere.
seconds_of() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }'
}

# median VALUE...: the middle value (the mean of the two middle ones for an even count), with
# MEDIAN_DIGITS decimals (3 unless set).
median() {
    printf '%s\n' "$@" | sort -g | awk -v digits="${MEDIAN_DIGITS:-3}" '{ v[NR] = $1 } END {
        f = "%." digits "f"; if (NR % 2) printf f, v[(NR + 1) / 2]; else printf f, (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
