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
        "${vars[@]}" "${CLOCK[@]}" "$PROGRAM" "$@" >"$out" 2>"$err"
}
CLOCK=() # what the program is started through: libfaketime for the age rule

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
# A file's status change, which the age rule reads too, cannot be set back: the program's clock is moved
# three days on instead (libfaketime), and the new files are written after its cut. A sanitized program
# cannot take libfaketime's preload, so the case is left to the plain build there.
clock_skip=""
if [[ -n "${DUSTROVA_SANITIZED:-}" ]]; then
    clock_skip="a sanitized build cannot preload libfaketime"
elif ! command -v faketime >/dev/null; then
    clock_skip="faketime is not installed"
fi
MOVED_CLOCK=(env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f +3d)
later="@$(($(date +%s) + 3 * 86400))" # a last write after the moved clock's cut
if [[ -n "$clock_skip" ]]; then
    echo "SKIP the age rule end to end: $clock_skip"
else
    CLOCK=("${MOVED_CLOCK[@]}")
    touch -d "$later" "$WORK/f/temp/new.tmp" "$WORK/f/temp/mixed/new.log"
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
    CLOCK=()
    # Without the moved clock every file here was changed just now: the rule takes none of them.
    fill
    run "$WORK/out" "$WORK/err" -- --clean --json --rows user-temp --older-than 1d
    check "files made old by their last write alone stay" test "$(json_field "$WORK/out" 'd["rows"][0]["freed"]')" = 0
fi

# ---- --scan --list names exactly the files the following --clean removes, and removes nothing ----
# The rows' own rules all take part: the age rule (--older-than and Prefetch's week), Recent's items, the
# thumbnail caches' names, the browser caches beside what a browser keeps, a running browser's profile.
# Its age rule reads the status change too: the program's clock is moved on as above.
if [[ -n "$clock_skip" ]]; then
    echo "SKIP --scan --list against the clean: $clock_skip"
else
    CLOCK=("${MOVED_CLOCK[@]}")
    fill
    put "$WORK/f/temp/readonly.tmp" 600
    chmod 444 "$WORK/f/temp/readonly.tmp" # Linux removes a read-only name from a folder it may change
    put "$WORK/f/temp/held.tmp" 800
    exec {held}<"$WORK/f/temp/held.tmp" # held open: on Linux its name goes all the same
    ln "$WORK/f/temp/old.tmp" "$WORK/f/temp/deep/old-twin" # one file, two names: listed once, as counted
    put "$WORK/outside/target" 50
    ln -s "$WORK/outside/target" "$WORK/f/temp/link" # goes itself, holds no bytes: not a file to list
    put "$WORK/f/windows/Prefetch/OLD.EXE-1234.pf" 400
    put "$WORK/f/windows/Prefetch/YOUNG.EXE-5678.pf" 500
    put "$WORK/f/windows/Prefetch/Layout.ini" 90
    put "$WORK/f/roaming/Microsoft/Windows/Recent/notes.txt" 50
    put "$WORK/f/home/.cache/google-chrome/Default/Cache/Cache_Data/f_1" 6000
    put "$WORK/f/home/.cache/google-chrome/Default/Cookies" 100
    put "$WORK/f/home/.cache/vivaldi/Default/Cache/v" 4000
    mkdir -p "$WORK/f/home/.config/vivaldi"
    ln -s host-1234 "$WORK/f/home/.config/vivaldi/SingletonLock" # Vivaldi running: its profile is left whole
    touch -h -d '10 days ago' "$WORK/f/temp/readonly.tmp" "$WORK/f/temp/held.tmp" "$WORK/f/temp/link" \
        "$WORK/f/windows/Prefetch/OLD.EXE-1234.pf" "$WORK/f/windows/Prefetch/Layout.ini" \
        "$WORK/f/roaming/Microsoft/Windows/Recent/"* "$WORK/f/home/.cache/"*/Default/Cache/*/* \
        "$WORK/f/home/.cache/"*/Default/Cache/v "$WORK/f/home/.cache/google-chrome/Default/Cookies" \
        "$WORK/f/local/Microsoft/Windows/Explorer/"*.db "$WORK/f/windows/Temp/w.tmp"
    touch -d "$later" "$WORK/f/temp/new.tmp" "$WORK/f/temp/mixed/new.log"
    list_rows=(--rows user-temp,windows-temp,prefetch,thumbnails,recent,browser-cache --older-than 1d)
    files_of() { find "$WORK/f" "$WORK/outside" \( -type f -o -type l \) -printf '%i %y %p\n' | LC_ALL=C sort; }
    files_of >"$WORK/before-list"
    run "$WORK/list.json" "$WORK/err" HOME="$WORK/f/home" -- --scan --list --json "${list_rows[@]}"
    code=$?
    check "--scan --list --json exits 0 with valid JSON" bash -c "test $code = 0 && python3 -m json.tool '$WORK/list.json' >/dev/null"
    files_of >"$WORK/after-list"
    check "--scan --list removes nothing" cmp -s "$WORK/before-list" "$WORK/after-list"
    # What the list names, by identity: a file with two names is one file, whichever name the list gives.
    python3 - "$WORK/list.json" >"$WORK/listed" <<'EOF_PY'
import json, os, sys
d = json.load(open(sys.argv[1]))
for f in d["list"]:
    print(os.lstat(f["path"]).st_ino, f["row"], f["bytes"], f["stays"], f["written"][:4], f["path"])
EOF_PY
    check "every listed file is a real file, named once" \
        test "$(cut -d' ' -f1 "$WORK/listed" | sort | uniq -d | wc -l):$(wc -l <"$WORK/listed")" = "0:$(json_field "$WORK/list.json" 'len(d["list"])')"
    check "the list's bytes are the scan's total" \
        test "$(json_field "$WORK/list.json" 'sum(f["bytes"] for f in d["list"])')" = "$(json_field "$WORK/list.json" 'd["totals"]["bytes"]')"
    check "no listed file would stay on Linux" test "$(json_field "$WORK/list.json" 'sorted({str(f["stays"]) for f in d["list"]})')" = "['None']"
    check "the last write in local time with its offset" \
        python3 -c "import json,sys,re; d=json.load(open(sys.argv[1])); sys.exit(not all(re.fullmatch(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d', f['written']) for f in d['list']))" "$WORK/list.json"
    run "$WORK/list.txt" "$WORK/err" HOME="$WORK/f/home" -- --scan --list "${list_rows[@]}"
    check "the lines name the same files" test "$(grep -c '^  [0-9-]*T' "$WORK/list.txt")" = "$(wc -l <"$WORK/listed")"
    check "a line: time, size text, path" \
        grep -qE '^  [0-9-]{10}T[0-9:]{8}[+-][0-9:]{5}  +600 B  '"$WORK"'/f/temp/readonly\.tmp$' "$WORK/list.txt"
    run "$WORK/clean.json" "$WORK/err" HOME="$WORK/f/home" -- --clean --json "${list_rows[@]}"
    code=$?
    exec {held}<&-
    files_of >"$WORK/after-clean"
    check "the clean after it exits 0" test "$code" = 0
    check "the clean frees the bytes listed" \
        test "$(json_field "$WORK/clean.json" 'd["totals"]["freed"]')" = "$(json_field "$WORK/list.json" 'd["totals"]["bytes"]')"
    # The files (not links) the clean removed, as identities, against those the list named.
    gone="$(comm -23 <(awk '$2 == "f" { print $1 }' "$WORK/before-list" | sort -u) \
        <(awk '{ print $1 }' "$WORK/after-clean" | sort -u) | tr '\n' ' ')"
    check "the list named exactly the files the clean removed" \
        test "$gone" = "$(cut -d' ' -f1 "$WORK/listed" | sort -u | tr '\n' ' ')"
    check "what the rules keep was neither listed nor removed" bash -c "
        for f in temp/new.tmp temp/mixed/new.log windows/Prefetch/YOUNG.EXE-5678.pf windows/Prefetch/Layout.ini \
            roaming/Microsoft/Windows/Recent/notes.txt local/Microsoft/Windows/Explorer/iconcache_32.db \
            home/.cache/google-chrome/Default/Cookies home/.cache/vivaldi/Default/Cache/v; do
            test -e '$WORK/f/'\$f && ! grep -q \" $WORK/f/\$f\$\" '$WORK/listed' || exit 1
        done"
    check "the link went, its target stayed" bash -c "test ! -L '$WORK/f/temp/link' && test -e '$WORK/outside/target'"
    check "the read-only, held and twin files were listed and went" bash -c "
        grep -q ' $WORK/f/temp/readonly.tmp\$' '$WORK/listed' && grep -q ' $WORK/f/temp/held.tmp\$' '$WORK/listed' &&
        test ! -e '$WORK/f/temp/readonly.tmp' && test ! -e '$WORK/f/temp/held.tmp' && test ! -e '$WORK/f/temp/deep/old-twin'"
    rm -rf "$WORK/outside"
    CLOCK=()
fi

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
--clean --list
--schedule daily --list
--scan --list --quiet
--scan --list --list
--list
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
run "$WORK/out" "$WORK/err" -- --clean --list
check "--list without --scan says so" \
    grep -qx 'Dustrova: --list hanya untuk --scan: daftar itu tidak menghapus apa pun. Lihat --help.' "$WORK/err"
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
