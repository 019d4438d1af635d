#!/usr/bin/env bash
# The console form of the Windows build under Wine with no display: Dustrova.exe and its console twin
# Dustrova.com run from a shell on fixture folders in the prefix's own profile, as an administrator's
# script would run them. Also the console's GoogleTest programs. Prints PASS/FAIL per check and
# "N passed, M failed"; exits non-zero on any failure. Every run is bounded.
#
# Usage: tools/wine-console.sh [build-dir [setup]]
#   build-dir: the Windows build of scripts/windows.sh (default build-win), whose staged portable folder
#   is run; the test programs console_tests and console_faces_tests are built there when missing.
#   setup: the installer (default dist/Dustrova-1.0-setup.exe), which puts the copy that is scheduled
#   under Program Files and registers the Event Log source; without one the staged folder is copied there.
# Environment: WINE (default /usr/lib/wine/wine64), JOBS (default 2), KEEP=1 keeps the prefix.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${1:-$ROOT/build-win}")"
STAGE="$BUILD/stage/Dustrova-1.0-win64"
SETUP="$(realpath -m "${2:-$ROOT/dist/Dustrova-1.0-setup.exe}")"
# WINE, WINESERVER, wait_until and the report lines.
source "$ROOT/tools/wine-common.sh"
[[ -f "$STAGE/Dustrova.exe" && -f "$STAGE/Dustrova.com" ]] || {
    echo "wine-console: no staged Dustrova.exe and Dustrova.com in $STAGE (run scripts/windows.sh)" >&2
    exit 2
}
ninja -C "$BUILD" -j "${JOBS:-2}" console_tests console_faces_tests >/dev/null || exit 2

started=$SECONDS

PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-wine-console.XXXXXX")"
cleanup() {
    WINEPREFIX="$PREFIX" "$WINESERVER" -k >/dev/null 2>&1 || true
    [[ "${KEEP:-}" == 1 ]] && { note "kept $PREFIX"; return; }
    rm -rf "$PREFIX"
}
trap cleanup EXIT
export WINEPREFIX="$PREFIX" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

note "creating the Wine prefix"
timeout 300 "$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w
C="$PREFIX/drive_c"
USER_NAME="$(ls "$C/users" | grep -vx Public | head -n 1)"
HOME_DIR="$C/users/$USER_NAME"
# Wine's TEMP is the profile's Temp; LOCALAPPDATA and APPDATA are the profile's own folders.
TEMP_DIR="$HOME_DIR/Temp"
EXPLORER="$HOME_DIR/AppData/Local/Microsoft/Windows/Explorer"
RECENT="$HOME_DIR/AppData/Roaming/Microsoft/Windows/Recent"
WINTEMP="$C/windows/temp"
INSTALLED="$C/Program Files/Dustrova"
EVENT_SOURCE='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Dustrova'
event_source() { timeout 60 "$WINE" reg query "$EVENT_SOURCE" /v EventMessageFile 2>/dev/null | tr -d '\r'; }
if [[ -f "$SETUP" ]]; then
    cp "$SETUP" "$C/dustrova-setup.exe"
    timeout 300 "$WINE" cmd /c 'C:\dustrova-setup.exe /S' >"$PREFIX/setup.log" 2>&1
    check "the installer puts Dustrova.com beside Dustrova.exe" \
        test -f "$INSTALLED/Dustrova.com" -a -f "$INSTALLED/Dustrova.exe"
    source_installed() { event_source | grep -qF 'C:\Program Files\Dustrova\Dustrova.exe'; }
    check "the installer registers the Event Log source" source_installed
else
    note "no installer at $SETUP: the staged folder is copied under Program Files instead"
    mkdir -p "$INSTALLED" && cp -r "$STAGE/." "$INSTALLED/"
fi

# The program with its output and error captured; its exit status is the program's.
run() { # run OUT ERR PROGRAM ARGS...
    local out="$1" err="$2"; shift 2
    timeout 120 "$WINE" "$@" >"$out" 2>"$err"
}
put() { mkdir -p "$(dirname "$1")"; head -c "$2" /dev/zero | tr '\0' j >"$1"; }
field() { python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print($2)" "$1"; }
listing() { find "$TEMP_DIR" "$EXPLORER" "$RECENT" "$WINTEMP" | LC_ALL=C sort; }
OUT="$PREFIX/out" ERR="$PREFIX/err"

fill() {
    rm -rf "$TEMP_DIR" "$WINTEMP" "$EXPLORER" "$RECENT"
    mkdir -p "$TEMP_DIR" "$WINTEMP" "$EXPLORER" "$RECENT"
    put "$TEMP_DIR/old.tmp" 1000
    put "$TEMP_DIR/deep/old.log" 3000
    put "$TEMP_DIR/new.tmp" 2000
    put "$TEMP_DIR/mixed/new.log" 5000
    put "$TEMP_DIR/mixed/old.log" 4000
    # Under Wine a file's creation time follows its last write time: these are old by both.
    touch -d '3 days ago' "$TEMP_DIR/old.tmp" "$TEMP_DIR/deep/old.log" "$TEMP_DIR/mixed/old.log"
    put "$WINTEMP/w.tmp" 11
    put "$EXPLORER/thumbcache_32.db" 700
    put "$EXPLORER/iconcache_32.db" 900
    put "$RECENT/a.lnk" 300
}

# ---- the twin and the program itself, each a whole process from a shell ----
for program in Dustrova.com Dustrova.exe; do
    fill
    before="$(listing)"
    run "$OUT" "$ERR" "$STAGE/$program" --scan --json --rows user-temp,windows-temp,thumbnails,recent
    code=$?
    check "$program: --scan exits 0" test "$code" = 0
    check "$program: --scan gives valid JSON" python3 -m json.tool "$OUT" /dev/null
    check "$program: bytes equal the fixture" test "$(field "$OUT" '[r["bytes"] for r in d["rows"]]')" = \
        "[15000, 11, 700, 300]"
    check "$program: rows found" test "$(field "$OUT" '",".join(r["state"] for r in d["rows"])')" = \
        "found,found,found,found"
    check "$program: a scan removes nothing" test "$(listing)" = "$before"
done

run "$OUT" "$ERR" "$STAGE/Dustrova.com" --scan --rows user-temp
check "human lines in the activity log's words" grep -q '^→ 14.6 KB ditemukan' "$OUT"

# ---- no DLL from beside the twin: it runs with rights from wherever an administrator starts it ----
# What the twin imports is KnownDLLs alone, which Windows loads from System32 whatever lies beside the program
# (the MinGW runtime is linked in); the rest it loads from System32 by itself.
KNOWN_DLLS=" advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll shell32.dll user32.dll "
imports="$(x86_64-w64-mingw32-objdump -p "$STAGE/Dustrova.com" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | tr '\n' ' ')"
not_known=""
for dll in $imports; do [[ "$KNOWN_DLLS" == *" $dll "* ]] || not_known+="$dll "; done
check "Dustrova.com imports KnownDLLs only (imports: $imports)" test -z "$not_known"
# A DLL planted beside a copy of the twin, under the names a loader could look for there: it says it was
# loaded by writing its own name into a marker file. Wine prefers its own builtin DLLs, so the override
# makes it look beside the program first, as Windows does for a DLL that is not a KnownDLL.
PLANTED="$C/planted"
mkdir -p "$PLANTED"
cat >"$PREFIX/planted.c" <<'EOF_C'
#include <windows.h>
BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID unused) {
    (void)unused;
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t name[MAX_PATH] = L"";
        GetModuleFileNameW(self, name, MAX_PATH);
        HANDLE marker = CreateFileW(L"C:\\planted-loaded.txt", FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
        DWORD written = 0;
        WriteFile(marker, name, (DWORD)(lstrlenW(name) * sizeof(wchar_t)), &written, NULL);
        CloseHandle(marker);
    }
    return TRUE;
}
EOF_C
cat >"$PREFIX/control.c" <<'EOF_C'
#include <windows.h>
#include <userenv.h>
int main(void) {
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    HANDLE token = NULL;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    return GetUserProfileDirectoryW(token, path, &size) ? 0 : 1;
}
EOF_C
PLANTED_NAMES="USERENV.dll taskschd.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll"
if x86_64-w64-mingw32-gcc -shared -o "$PLANTED/USERENV.dll" "$PREFIX/planted.c" &&
    x86_64-w64-mingw32-gcc -o "$PLANTED/control.exe" "$PREFIX/control.c" -luserenv; then
    for name in $PLANTED_NAMES; do [[ -e "$PLANTED/$name" ]] || cp "$PLANTED/USERENV.dll" "$PLANTED/$name"; done
    cp "$STAGE/Dustrova.com" "$PLANTED/"
    MARKER="$C/planted-loaded.txt"
    overrides="$WINEDLLOVERRIDES;userenv,taskschd=n,b"
    rm -f "$MARKER"
    WINEDLLOVERRIDES="$overrides" run "$OUT" "$ERR" "$PLANTED/control.exe"
    check "the planted DLL fixture holds: a program that imports userenv loads the copy beside it" test -s "$MARKER"
    rm -f "$MARKER"
    WINEDLLOVERRIDES="$overrides" run "$OUT" "$ERR" "$PLANTED/Dustrova.com" --scan --json --rows user-temp,recent
    code=$?
    check "the twin beside planted $PLANTED_NAMES scans (exit $code)" test "$code" = 0
    WINEDLLOVERRIDES="$overrides" run "$OUT" "$ERR" "$PLANTED/Dustrova.com" --schedule off
    code=$?
    check "... and reaches Task Scheduler (exit $code)" test "$code" = 0
    check "... and loads none of them (loaded: $(cat "$MARKER" 2>/dev/null | tr -d '\0'))" test ! -e "$MARKER"
else
    fail "the planted DLL" "x86_64-w64-mingw32-gcc could not build it"
fi

# ---- --clean --rows user-temp --older-than 1d ----
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --scan --json --rows user-temp --older-than 1d
check "an aged scan counts the old files" test "$(field "$OUT" 'd["rows"][0]["bytes"]')" = 8000
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --json --rows user-temp --older-than 1d
code=$?
check "aged clean exits 0" test "$code" = 0
check "aged clean frees what the scan found" test "$(field "$OUT" 'd["rows"][0]["freed"]')" = 8000
left="$(cd "$TEMP_DIR" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
check "only the new files stay" test "$left" = "./mixed/new.log ./new.tmp "
check "a folder emptied by the rule goes" test ! -e "$TEMP_DIR/deep"
check "Windows Temp left alone" test -e "$WINTEMP/w.tmp"

# ---- --quiet: nothing but the exit code when all goes well ----
fill
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --quiet --rows recent
code=$?
check "--quiet clean: exit 0, nothing on stdout or stderr" bash -c "test $code = 0 && test ! -s '$OUT' && test ! -s '$ERR'"
check "--quiet clean: the row emptied all the same" test ! -e "$RECENT/a.lnk"

# ---- the Event Log record of a clean: Wine's event log only traces it ----
fill
WINEDEBUG=trace+eventlog run "$OUT" "$ERR" "$STAGE/Dustrova.exe" --clean --rows recent
check "the clean's JSON reaches ReportEventW" grep -aq 'trace:eventlog:ReportEventW L"{\\n  \\"schema\\": 1' "$ERR"
# A folder whose name holds "%%1": in the record it is the JSON escape of '%', never an insertion. The user's
# own TEMP is put back after it, so the later cases still find their Temp.
temp_before="$("$WINE" reg query 'HKCU\Environment' /v TEMP 2>/dev/null | tr -d '\r' | sed -n 's/^ *TEMP *REG_[A-Z_]* *//p')"
"$WINE" reg add 'HKCU\Environment' /v TEMP /t REG_SZ /d 'C:\pct%%1' /f >/dev/null 2>&1
"$WINESERVER" -w
WINEDEBUG=trace+eventlog run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --json --rows user-temp
check "a '%' in a folder's name reaches the JSON as it is" grep -qF 'C:\\pct%%1' "$OUT"
check "... and the record as \u0025, with no '%' left in it" bash -c \
    "grep -aF 'trace:eventlog:ReportEventW' '$ERR' | grep -qF 'pct\\\\u0025\\\\u00251' &&
     ! grep -aF 'trace:eventlog:ReportEventW' '$ERR' | grep -qF '%'"
if [[ -n "$temp_before" ]]; then
    "$WINE" reg add 'HKCU\Environment' /v TEMP /t REG_EXPAND_SZ /d "$temp_before" /f >/dev/null 2>&1
else
    "$WINE" reg delete 'HKCU\Environment' /v TEMP /f >/dev/null 2>&1
fi
"$WINESERVER" -w

# ---- every wrong command line exits 2, says why in one line, and deletes nothing ----
fill
before="$(listing)"
one_line() { # one_line FILE: a single line that ends by pointing to --help
    test "$(tr -d '\r' <"$1" | wc -l)" = 1 && tr -d '\r' <"$1" | grep -q '^Dustrova: .*\. Lihat --help\.$'
}
while IFS= read -r line; do
    read -ra args <<<"$line"
    run "$OUT" "$ERR" "$STAGE/Dustrova.com" "${args[@]}"
    code=$?
    check "exit 2 for: $line" test "$code" = 2
    check "one line on stderr, \"Lihat --help.\", for: $line" one_line "$ERR"
done <<'EOF_LINES'
--clean --bogus
--clean --rows user-temp,nothing
--clean --older-than 7x
--clean --scan
--clean --rows recycle-bin --older-than 1d
--schedule sometimes
--json
--scan --json --json
--clean --all-profiles --all-profiles
--scan --quiet --json
--schedule daily --at 25:00
--schedule weekly --day someday
/x
EOF_LINES
run "$OUT" "$ERR" "$STAGE/Dustrova.exe" --clean --rows nothing
code=$?
check "Dustrova.exe: exit 2 too" test "$code" = 2
check "Dustrova.exe: in one line too" one_line "$ERR"
check "wrong command lines deleted nothing" test "$(listing)" = "$before"

# ---- Windows' help switches and a wrong option, typed in cmd: both files, the exit code cmd sees ----
# Each line is a batch file's, as an administrator's script has it: cmd runs it, the program's code is
# cmd's %ERRORLEVEL% and the batch's own exit status.
WIN_STAGE="Z:${STAGE//\//\\}"
in_cmd() { # in_cmd OUT ERR LINE: LINE run by cmd from a batch file in the staged folder
    printf '@cd /d "%s"\r\n@%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$WIN_STAGE" "$3" >"$C/line.bat"
    timeout 120 "$WINE" cmd /c 'C:\line.bat' >"$1" 2>"$2"
}
while IFS='|' read -r line want; do
    in_cmd "$OUT" "$ERR" "$line"
    code=$?
    if [[ "$want" == 0 ]]; then
        check "cmd: $line: exit 0 with the usage on stdout" \
            bash -c "test $code = 0 && grep -q '^Penggunaan:' '$OUT' && grep -qF -- '-h, -?, /?' '$OUT'"
    else
        check "cmd: $line: exit 2 with one line naming the option (status $code)" \
            bash -c "test $code = 2 && grep -qF -- '$want' '$ERR' && test \"\$(tr -d '\r' <'$ERR' | wc -l)\" = 1"
    fi
done <<'EOF_LINES'
Dustrova.com /?|0
Dustrova.com -?|0
Dustrova.com -h|0
Dustrova.com --help|0
Dustrova.exe /?|0
Dustrova.exe -?|0
Dustrova.exe -h|0
Dustrova.exe --help|0
Dustrova /?|0
Dustrova.com /x|Pilihan tidak dikenal: /x. Lihat --help.
Dustrova.com --bogus|Pilihan tidak dikenal: --bogus. Lihat --help.
Dustrova.exe --bogus|Pilihan tidak dikenal: --bogus. Lihat --help.
EOF_LINES
# "Dustrova" alone in the folder is Dustrova.com: cmd tries .com before .exe.
in_cmd "$OUT" "$ERR" "Dustrova --version --json"
check "cmd: Dustrova --version --json: the JSON of the version" \
    test "$(field "$OUT" 'd["command"], d["version"]' 2>/dev/null)" = "version 1.0"

# ---- Task Scheduler: daily then off leaves it as it was; a portable copy refuses ----
TASKS="$C/windows/system32/tasks"
tasks_before="$(ls -A "$TASKS" 2>/dev/null)"
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --schedule daily
code=$?
check "a portable copy refuses to schedule (exit 1)" test "$code" = 1
check "with a clear message" grep -q 'Hanya salinan yang terpasang di Program Files' "$ERR"
check "and registers nothing" test ! -e "$TASKS/Dustrova"
run "$OUT" "$ERR" "C:\\Program Files\\Dustrova\\Dustrova.com" --schedule daily --rows user-temp --older-than 7d
code=$?
# Wine keeps no owner or access list: every file reads as the user's, so even the installed copy's folder
# is one the user's programs could change, and the program refuses it as it would a loosened folder on
# Windows. Task Scheduler's own road (register, then delete) is console_tests' ConsoleSchedule case.
check "the installed copy under Wine, whose files all read as the user's, refuses too (exit 1)" test "$code" = 1
check "saying who could change it" grep -q 'dapat diubah oleh' "$ERR"
check "and registers nothing" test ! -e "$TASKS/Dustrova"
# Started through a folder link the user owns: the checks and the task go by the final path of the file this
# process runs from, never by the link's path, which the user could aim at another file later. Under Wine the
# installed folder reads as the user's, so the final path is refused too, and by its own name.
ln -sfn "Program Files/Dustrova" "$C/linked-dustrova"
run "$OUT" "$ERR" 'C:\linked-dustrova\Dustrova.com' --schedule daily --rows user-temp
code=$?
check "started through a folder link: refused (exit $code)" test "$code" = 1
check "... judged at the final path, C:\Program Files\Dustrova ($(tr -d '\r' <"$ERR"))" \
    bash -c "grep -qF 'C:\Program Files\Dustrova' '$ERR' && ! grep -qiF 'linked-dustrova' '$ERR'"
check "... and registers nothing" test ! -e "$TASKS/Dustrova"
rm -f "$C/linked-dustrova"
run "$OUT" "$ERR" "C:\\Program Files\\Dustrova\\Dustrova.com" --schedule off
code=$?
check "--schedule off exits 0" test "$code" = 0
check "Task Scheduler is as it was" test "$(ls -A "$TASKS" 2>/dev/null)" = "$tasks_before"

# ---- --all-profiles: a second profile's Temp is emptied, its other folders stay ----
fill
SECOND="$C/users/second"
put "$SECOND/AppData/Local/Temp/a.tmp" 1234
put "$SECOND/AppData/Local/Temp/sub/b.tmp" 766
put "$SECOND/AppData/Local/Other/keep.dat" 50
put "$SECOND/Documents/keep.doc" 60
"$WINE" reg add 'HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\S-1-5-21-1-2-3-1001' \
    /v ProfileImagePath /t REG_SZ /d 'C:\users\second' /f >/dev/null 2>&1
"$WINESERVER" -w
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --all-profiles --rows user-temp --json
code=$?
check "--all-profiles exits 0" test "$code" = 0
check "one row per profile" test "$(field "$OUT" 'sorted(r["profile"] for r in d["rows"])')" = \
    "['$USER_NAME', 'second']"
check "the second profile's Temp freed" \
    test "$(field "$OUT" '[r["freed"] for r in d["rows"] if r["profile"] == "second"][0]')" = 2000
check "its Temp is empty" test -z "$(ls -A "$SECOND/AppData/Local/Temp")"
check "its other folders stay" test -e "$SECOND/AppData/Local/Other/keep.dat" -a -e "$SECOND/Documents/keep.doc"

# ---- the other places: the browsers' caches of a second profile, the machine's caches and reports ----
LOCAL2="$SECOND/AppData/Local"
put "$LOCAL2/Google/Chrome/User Data/Default/Cache/Cache_Data/f_1" 3000
put "$LOCAL2/Google/Chrome/User Data/Default/Cookies" 100
put "$LOCAL2/Google/Chrome/User Data/Default/Login Data" 100
put "$LOCAL2/Google/Chrome/User Data/Default/Local Storage/leveldb/1.log" 100
put "$LOCAL2/Microsoft/Edge/User Data/Profile 1/Code Cache/js/i" 1000
put "$LOCAL2/Microsoft/Edge/User Data/Profile 1/History" 100
put "$LOCAL2/Microsoft/Edge/User Data/Profile 1/Service Worker/CacheStorage/s" 100
put "$LOCAL2/Mozilla/Firefox/Profiles/p.default/cache2/entries/E" 500
put "$SECOND/AppData/Roaming/Mozilla/Firefox/Profiles/p.default/cookies.sqlite" 100
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --all-profiles --rows browser-cache --json
code=$?
check "--all-profiles browser-cache exits 0" test "$code" = 0
check "the second profile's browser caches freed" \
    test "$(field "$OUT" '[r["freed"] for r in d["rows"] if r["profile"] == "second"][0]')" = 4500
check "its caches are empty" test ! -e "$LOCAL2/Google/Chrome/User Data/Default/Cache/Cache_Data/f_1" \
    -a ! -e "$LOCAL2/Microsoft/Edge/User Data/Profile 1/Code Cache/js/i" \
    -a ! -e "$LOCAL2/Mozilla/Firefox/Profiles/p.default/cache2/entries/E"
check "cookies, logins, history and storage stay" test -e "$LOCAL2/Google/Chrome/User Data/Default/Cookies" \
    -a -e "$LOCAL2/Google/Chrome/User Data/Default/Login Data" \
    -a -e "$LOCAL2/Google/Chrome/User Data/Default/Local Storage/leveldb/1.log" \
    -a -e "$LOCAL2/Microsoft/Edge/User Data/Profile 1/History" \
    -a -e "$LOCAL2/Microsoft/Edge/User Data/Profile 1/Service Worker/CacheStorage/s" \
    -a -e "$SECOND/AppData/Roaming/Mozilla/Firefox/Profiles/p.default/cookies.sqlite"

fill
DO_CACHE="$C/windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache"
put "$DO_CACHE/a/b.dat" 400
put "$HOME_DIR/AppData/Local/D3DSCache/x/y.idx" 600
put "$C/ProgramData/NVIDIA Corporation/NV_Cache/z.bin" 100
put "$C/ProgramData/Microsoft/Windows/WER/ReportQueue/r/Report.wer" 300
put "$C/ProgramData/Microsoft/Windows/WER/Temp/keep.dat" 10
put "$HOME_DIR/AppData/Local/CrashDumps/app.exe.1.dmp" 800
put "$C/windows/Minidump/010127-1.dmp" 200
put "$C/Windows.old/Windows/System32/old.dll" 5000
# A file an installer replaces at the next restart, in the user's Temp: it stays whatever row holds it.
"$WINE" reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    /t REG_MULTI_SZ /d "\\??\\C:\\users\\$USER_NAME\\Temp\\new.tmp\\0" /f >/dev/null 2>&1
"$WINESERVER" -w
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --scan --rows windows-old,user-temp --json
check "the previous installation is shown only" test "$(field "$OUT" 'd["rows"][1]["state"]')" = shown-only
check "measured" test "$(field "$OUT" 'd["rows"][1]["bytes"]')" = 5000
check "never in the total" test "$(field "$OUT" 'd["totals"]["bytes"]')" = 13000
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --rows windows-old
code=$?
check "--clean --rows windows-old is a wrong command line (exit 2)" test "$code" = 2
ends_with_help() { test "$(tr -d '\r' <"$ERR" | wc -l)" = 1 && tr -d '\r' <"$ERR" | grep -q 'windows-old hanya dapat dipindai.*Lihat --help\.$'; }
check "one line ending \"Lihat --help.\"" ends_with_help
check "the previous installation stays" test -e "$C/Windows.old/Windows/System32/old.dll"
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --json \
    --rows user-temp,delivery-optimization,shader-cache,error-reports
code=$?
check "the other places' clean exits 0" test "$code" = 0
# Wine itself carries out a pending delete when its server starts again, so the file may be gone by now
# through Wine: what the clean left is read from what it freed (below) and from what else is there.
check "the rest of Temp goes" \
    test "$(cd "$TEMP_DIR" && find . -type f ! -name new.tmp | LC_ALL=C sort | tr '\n' ' ')" = ""
check "User Temp freed all but the pending file" test "$(field "$OUT" 'd["rows"][0]["freed"]')" = 13000
check "Delivery Optimization freed" test "$(field "$OUT" 'd["rows"][1]["freed"]')" = 400
check "Shader Cache freed" test "$(field "$OUT" 'd["rows"][2]["freed"]')" = 700
check "Error Reports freed" test "$(field "$OUT" 'd["rows"][3]["freed"]')" = 1300
check "WER's own other folders stay" test -e "$C/ProgramData/Microsoft/Windows/WER/Temp/keep.dat"
"$WINE" reg delete 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /f \
    >/dev/null 2>&1
"$WINESERVER" -w

# ---- a refused row: exit 1 ----
"$WINE" reg add 'HKCU\Environment' /v TEMP /t REG_SZ /d 'C:\windows\system32' /f >/dev/null 2>&1
"$WINESERVER" -w
run "$OUT" "$ERR" "$STAGE/Dustrova.com" --clean --json --rows user-temp
code=$?
check "a refused row makes exit 1" test "$code" = 1
check "the row is refused" test "$(field "$OUT" 'd["rows"][0]["state"]')" = refused
check "System32 keeps its files" test -n "$(ls -A "$C/windows/system32")"

# ---- the uninstaller takes the Event Log source away ----
if [[ -f "$SETUP" ]]; then
    # The uninstaller copies itself away and returns at once: what counts is the result, awaited.
    timeout 300 "$WINE" "C:\\Program Files\\Dustrova\\Uninstall.exe" /S >"$PREFIX/uninstall.log" 2>&1
    no_event_source() { ! timeout 60 "$WINE" reg query "$EVENT_SOURCE" >/dev/null 2>&1; }
    check "the uninstaller removes the Event Log source" wait_until 120 no_event_source
fi

# ---- the console's test programs ----
export WINEPATH="Z:${STAGE//\//\\}"
for program in console_tests console_faces_tests; do
    exe="$(find "$BUILD" -name "$program.exe" -not -path "*/stage/*" -print -quit)"
    log="$PREFIX/$program.log"
    timeout 300 "$WINE" "$exe" --gtest_color=no >"$log" 2>&1
    code=$?
    check "$program under Wine" test "$code" = 0
    ((code == 0)) || tr -d '\r' <"$log" | grep -E '^\[  FAILED|Failure|Expected|Which is' | head -20
done

echo "wine-console: $passed passed, $failed failed in $((SECONDS - started)) s"
((failed == 0))
