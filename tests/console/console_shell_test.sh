#!/usr/bin/env bash
# The console form as an administrator meets it: the real program, run from a shell on fixture folders
# (TEMP, LOCALAPPDATA, APPDATA and WINDIR point into a temporary tree), its output and exit codes read
# as a script would. Prints PASS/FAIL per check; exits non-zero on any failure.
# Usage: console_shell_test.sh PATH-TO-DUSTROVA [PATH-TO-DUSTROVA-CONSOLE]
set -uo pipefail
PROGRAM="$1"
TWIN="${2:-}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-console.XXXXXX")"
WORK="$(realpath "$WORK")"
trap 'rm -rf "$WORK"' EXIT

passed=0 failed=0
check() { # check NAME COMMAND...
    local name="$1"; shift
    if "$@"; then echo "PASS $name"; passed=$((passed + 1)); else echo "FAIL $name"; failed=$((failed + 1)); fi
}

# Bytes written in full, so each file occupies what it holds.
put() { mkdir -p "$(dirname "$1")"; head -c "$2" /dev/zero | tr '\0' j >"$1"; }

fill() {
    rm -rf "$WORK/f"
    put "$WORK/f/temp/old.tmp" 1000
    put "$WORK/f/temp/deep/old.log" 3000
    put "$WORK/f/temp/new.tmp" 2000
    put "$WORK/f/temp/mixed/new.log" 5000
    put "$WORK/f/temp/mixed/old.log" 4000
    touch -d '3 days ago' "$WORK/f/temp/old.tmp" "$WORK/f/temp/deep/old.log" "$WORK/f/temp/mixed/old.log"
    put "$WORK/f/local/Microsoft/Windows/Explorer/thumbcache_32.db" 700
    put "$WORK/f/local/Microsoft/Windows/Explorer/iconcache_32.db" 900
    put "$WORK/f/roaming/Microsoft/Windows/Recent/a.lnk" 300
    mkdir -p "$WORK/f/windows/Temp"
    put "$WORK/f/windows/Temp/w.tmp" 11
}
listing() { (cd "$WORK/f" && find . | LC_ALL=C sort); }

run() { # run OUT ERR [VAR=VALUE...] -- ARGS...: the program with the fixture's environment
    local out="$1" err="$2"; shift 2
    local vars=()
    while [[ "$1" != -- ]]; do vars+=("$1"); shift; done
    shift
    env TEMP="$WORK/f/temp" TMP= LOCALAPPDATA="$WORK/f/local" APPDATA="$WORK/f/roaming" WINDIR="$WORK/f/windows" \
        "${vars[@]}" "$PROGRAM" "$@" >"$out" 2>"$err"
}

json_field() { # json_field FILE EXPRESSION: a Python expression over the document `d`
    python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print($2)" "$1"
}

# ---- --scan --json on filled folders: valid JSON, each row's bytes what the fixture holds ----
fill
filled="$(listing)"
run "$WORK/out" "$WORK/err" -- --scan --json --rows user-temp,windows-temp,thumbnails,recent
code=$?
check "scan exits 0" test "$code" = 0
check "scan gives valid JSON" python3 -m json.tool "$WORK/out" /dev/null
check "schema, command and started" \
    test "$(json_field "$WORK/out" 'd["schema"], d["command"], d["started"][-1]')" = "1 scan Z"
check "User Temp holds 15000 bytes" test "$(json_field "$WORK/out" 'd["rows"][0]["bytes"]')" = 15000
check "Windows Temp holds 11 bytes" test "$(json_field "$WORK/out" 'd["rows"][1]["bytes"]')" = 11
check "thumbnails hold 700 bytes" test "$(json_field "$WORK/out" 'd["rows"][2]["bytes"]')" = 700
check "Recent holds 300 bytes" test "$(json_field "$WORK/out" 'd["rows"][3]["bytes"]')" = 300
check "the total is their sum" test "$(json_field "$WORK/out" 'd["totals"]["bytes"]')" = 16011
check "rows in table order with ids" test "$(json_field "$WORK/out" '",".join(r["id"] for r in d["rows"])')" = \
    "user-temp,windows-temp,thumbnails,recent"
check "every row found" test "$(json_field "$WORK/out" '",".join(r["state"] for r in d["rows"])')" = \
    "found,found,found,found"
check "a scan removes nothing" test "$(listing)" = "$filled"

# ---- the console form alone gives the same rows ----
if [[ -n "$TWIN" ]]; then
    rows() { json_field "$1" '[(r["id"], r["state"], r["bytes"]) for r in d["rows"]]'; }
    cp "$WORK/out" "$WORK/program.json"
    PROGRAM="$TWIN" run "$WORK/out" "$WORK/err" -- --scan --json --rows user-temp,windows-temp,thumbnails,recent
    code=$?
    check "dustrova-console: the same rows, exit 0" test "$code:$(rows "$WORK/out")" = "0:$(rows "$WORK/program.json")"
fi

# ---- the human lines, in the activity log's words ----
run "$WORK/out" "$WORK/err" -- --scan --rows user-temp
check "human scan lines" grep -qx '→ 14.6 KB ditemukan' "$WORK/out"
check "human closing line" grep -qx '✓ Scan selesai. Total: 14.6 KB' "$WORK/out"

# ---- --clean --rows user-temp --older-than 1d: exactly the files made old go ----
run "$WORK/out" "$WORK/err" -- --scan --json --rows user-temp --older-than 1d
check "an aged scan counts the old files" test "$(json_field "$WORK/out" 'd["rows"][0]["bytes"]')" = 8000
run "$WORK/out" "$WORK/err" -- --clean --json --rows user-temp --older-than 1d
code=$?
check "aged clean exits 0" test "$code" = 0
check "aged clean frees what the aged scan found" test "$(json_field "$WORK/out" 'd["rows"][0]["freed"]')" = 8000
left="$(cd "$WORK/f/temp" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
check "only the new files stay" test "$left" = "./mixed/new.log ./new.tmp "
check "a folder emptied by the rule goes" test ! -e "$WORK/f/temp/deep"
check "the other rows are left alone" test -e "$WORK/f/windows/Temp/w.tmp"

# ---- every wrong command line exits 2, says why in one line that points to --help, and touches nothing ----
fill
before="$(listing)"
while IFS= read -r line; do
    read -ra args <<<"$line"
    run "$WORK/out" "$WORK/err" -- "${args[@]}"
    code=$?
    check "exit 2 for: $line" test "$code" = 2
    check "one line on stderr, ending \"Lihat --help.\", for: $line" \
        bash -c "test \$(wc -l <'$WORK/err') = 1 && grep -q '^Dustrova: .*\\. Lihat --help\\.\$' '$WORK/err'"
    check "nothing on stdout for: $line" test ! -s "$WORK/out"
done <<'EOF_LINES'
--clean --bogus
--clean --rows user-temp,nothing
--clean --older-than 7x
--clean --older-than
--clean --scan
--clean --rows recycle-bin --older-than 1d
--clean --rows
--schedule sometimes
--json
--clean --rows user-temp --json --older-than 1d --all-profiles --bogus
--scan --json --json
--clean --all-profiles --all-profiles
--scan --quiet --quiet
--scan --quiet --json
--clean --all-profiles
--schedule weekly --all-profiles
--schedule daily --at 3:00
--schedule weekly --day someday
--schedule daily --day monday
--clean --at 03:00
EOF_LINES
run "$WORK/out" "$WORK/err" -- --clean --bogus
check "the wrong option is named" grep -qx 'Dustrova: Pilihan tidak dikenal: --bogus. Lihat --help.' "$WORK/err"
run "$WORK/out" "$WORK/err" -- --clean --all-profiles
check "--all-profiles off Windows says why" grep -q '^Dustrova: --all-profiles hanya ada di Windows' "$WORK/err"
if [[ -n "$TWIN" ]]; then
    # The window program takes a name it does not know for the window's; the console form alone refuses it.
    PROGRAM="$TWIN" run "$WORK/out" "$WORK/err" -- /h
    code=$?
    check "dustrova-console /h: exit 2, one line naming it" \
        bash -c "test $code = 2 && grep -qx 'Dustrova: Pilihan tidak dikenal: /h. Lihat --help.' '$WORK/err'"
fi
check "wrong command lines deleted nothing" test "$(listing)" = "$before"

# ---- a refused row: exit 1, nothing of it touched, and the same words as the window ----
mkdir -p "$WORK/f/temp/sub"
run "$WORK/out" "$WORK/err" TEMP="$WORK/f/temp/sub/.." -- --clean --json --rows user-temp,recent
code=$?
check "a refused row makes exit 1" test "$code" = 1
check "the row is refused" test "$(json_field "$WORK/out" 'd["rows"][0]["state"]')" = refused
check "the others still run" test "$(json_field "$WORK/out" 'd["rows"][1]["freed"]')" = 300
check "the refused folder keeps its files" test -e "$WORK/f/temp/new.tmp"
run "$WORK/out" "$WORK/err" TEMP=/usr -- --scan --rows user-temp
code=$?
check "a system folder is refused with exit 1" test "$code" = 1
check "in the window's words, naming the folder and the rule" \
    grep -qx '→ Lokasi tidak aman, dilewati: /usr (folder yang dilindungi)' "$WORK/out"
check "the closing line says the run had a problem" grep -qx '✗ Selesai dengan masalah: 1 kategori dilewati.' "$WORK/out"
check "and no line says it went well" bash -c "! grep -q '✓' '$WORK/out'"

# ---- --quiet: nothing but the problems, on stderr, and the exit code ----
fill
run "$WORK/out" "$WORK/err" -- --clean --quiet --rows recent
code=$?
check "--quiet clean: exit 0, nothing on stdout or stderr" bash -c "test $code = 0 && test ! -s '$WORK/out' && test ! -s '$WORK/err'"
check "--quiet clean: the row emptied all the same" test ! -e "$WORK/f/roaming/Microsoft/Windows/Recent/a.lnk"
run "$WORK/out" "$WORK/err" TEMP=/usr -- --scan --quiet --rows user-temp,windows-temp
code=$?
check "--quiet with a refused row: exit 1, nothing on stdout" bash -c "test $code = 1 && test ! -s '$WORK/out'"
check "--quiet with a refused row: one line naming the row, its folder and why" \
    bash -c "test \$(wc -l <'$WORK/err') = 1 && grep -qx 'Dustrova: User Temp di /usr: Lokasi tidak aman, dilewati (folder yang dilindungi)' '$WORK/err'"

# ---- a missing row is no error ----
run "$WORK/out" "$WORK/err" TEMP="$WORK/f/nowhere" -- --scan --json --rows user-temp
code=$?
check "a missing row exits 0" test "$code" = 0
check "a missing row is missing" test "$(json_field "$WORK/out" 'd["rows"][0]["state"]')" = missing

# ---- help, version, and the schedule off Windows ----
run "$WORK/out" "$WORK/err" -- --help
code=$?
check "--help exits 0 with the usage" bash -c "test $code = 0 && grep -q '^Penggunaan:' '$WORK/out'"
for program in "$PROGRAM" ${TWIN:+"$TWIN"}; do
    for switch in --help -h '-?' '/?'; do
        PROGRAM="$program" run "$WORK/out" "$WORK/err" -- "$switch"
        code=$?
        check "$(basename "$program") $switch: exit 0, the usage on stdout, nothing on stderr" \
            bash -c "test $code = 0 && grep -q '^Penggunaan:' '$WORK/out' && grep -qF -- '/?' '$WORK/out' && test ! -s '$WORK/err'"
    done
done
run "$WORK/out" "$WORK/err" -- --version
check "--version" grep -qx 'Dustrova [0-9.]*' "$WORK/out"
run "$WORK/out" "$WORK/err" -- --version --json
check "--version --json is JSON" test "$(json_field "$WORK/out" 'd["schema"], d["command"], d["version"]')" = \
    "$(sed -n 's/^Dustrova \([0-9.]*\)$/1 version \1/p' <<<"$(PROGRAM="$PROGRAM" "$PROGRAM" --version)")"
run "$WORK/out" "$WORK/err" -- --schedule daily
code=$?
check "no Task Scheduler off Windows: exit 1" test "$code" = 1

echo "console: $passed passed, $failed failed"
((failed == 0))
