"""The console form of the Windows build under Wine with no display: Dustrova.exe and its console twin
Dustrova.com run from a shell and from cmd on fixture folders in the prefix's own profile, as an
administrator's script would run them; then the console's GoogleTest programs."""

import json
import os
import re
import shutil
import subprocess
import time

import pytest

from harness import gtest
from harness.session import wine_without_display
from harness.waiting import poll_until

SCAN_ROWS = "user-temp,windows-temp,thumbnails,recent"
EVENT_SOURCE = r"HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Dustrova"
PROFILE_LIST = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\S-1-5-21-1-2-3-1001"
INSTALLED_COM = r"C:\Program Files\Dustrova\Dustrova.com"

# The fixture: (folder, relative path, bytes, old). Old files are three days old by write time, and so
# by creation time under Wine, which makes the one follow the other.
FIXTURE = [
    ("temp", "old.tmp", 1000, True),
    ("temp", "deep/old.log", 3000, True),
    ("temp", "new.tmp", 2000, False),
    ("temp", "mixed/new.log", 5000, False),
    ("temp", "mixed/old.log", 4000, True),
    ("wintemp", "w.tmp", 11, False),
    ("explorer", "thumbcache_32.db", 700, False),
    ("explorer", "iconcache_32.db", 900, False),
    ("recent", "a.lnk", 300, False),
]

# What a scan of SCAN_ROWS finds in the fixture, row by row.
SCAN_EXPECTED = {"bytes": [15000, 11, 700, 300], "state": ["found"] * 4}

# Command lines the console refuses: exit 2, one line on standard error that ends by pointing to --help,
# nothing deleted.
WRONG_LINES = [
    "--clean --bogus",
    "--clean --rows user-temp,nothing",
    "--clean --older-than 7x",
    "--clean --scan",
    "--clean --rows recycle-bin --older-than 1d",
    "--schedule sometimes",
    "--json",
    "--scan --json --json",
    "--clean --all-profiles --all-profiles",
    "--scan --quiet --json",
    "--schedule daily --at 25:00",
    "--schedule weekly --day someday",
    "/x",
]
ONE_LINE = re.compile(r"^Dustrova: .*\. Lihat --help\.$")

# Windows' help switches and wrong options typed in cmd, with both files: (the line, None for the help with
# exit 0, else the one line naming the option with exit 2). "Dustrova" alone in the folder is Dustrova.com:
# cmd tries .com before .exe.
CMD_LINES = [
    *[(f"{program} {switch}", None) for program in ("Dustrova.com", "Dustrova.exe")
      for switch in ("/?", "-?", "-h", "--help")],
    ("Dustrova /?", None),
    ("Dustrova.com /x", "Pilihan tidak dikenal: /x. Lihat --help."),
    ("Dustrova.com --bogus", "Pilihan tidak dikenal: --bogus. Lihat --help."),
    ("Dustrova.exe --bogus", "Pilihan tidak dikenal: --bogus. Lihat --help."),
]

# What the twin imports is KnownDLLs alone, which Windows loads from System32 whatever lies beside the
# program (the MinGW runtime is linked in); the rest it loads from System32 by itself.
KNOWN_DLLS = {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
              "shell32.dll", "user32.dll"}
# A DLL planted beside a copy of the twin under the names a loader could look for there: it says it was
# loaded by writing its own name into a marker file.
PLANTED_NAMES = ["USERENV.dll", "taskschd.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"]
PLANTED_C = r"""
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
"""
# A program that imports userenv: the fixture holds when it loads the copy beside it.
CONTROL_C = r"""
#include <windows.h>
#include <userenv.h>
int main(void) {
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    HANDLE token = NULL;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    return GetUserProfileDirectoryW(token, path, &size) ? 0 : 1;
}
"""
PENDING_RENAMES = (r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager", "PendingFileRenameOperations")


class Console:
    def __init__(self, prefix, stage):
        self.prefix = prefix
        self.stage = stage
        c = prefix.drive_c
        self.user, self.home, self.folders = prefix.profile_folders()
        self.installed = c / "Program Files/Dustrova"
        self.tasks = c / "windows/system32/tasks"

    def run(self, program, *args, env=None):
        exe = program if "\\" in program else str(self.stage / program)
        return self.prefix.run(exe, *args, timeout=120, env=env)

    def json(self, program, *args):
        result = self.run(program, *args)
        return result, json.loads(result.out)

    def fill(self):
        for d in self.folders.values():
            shutil.rmtree(d, ignore_errors=True)
            d.mkdir(parents=True)
        three_days_ago = time.time() - 3 * 86400
        for folder, rel, size, old in FIXTURE:
            path = self.folders[folder] / rel
            put(path, size)
            if old:
                os.utime(path, (three_days_ago, three_days_ago))

    def listing(self):
        return sorted(str(p) for d in self.folders.values() for p in d.rglob("*")) + sorted(
            str(d) for d in self.folders.values() if d.exists()
        )

    def event_source(self):
        return self.prefix.reg_value(EVENT_SOURCE, "EventMessageFile") or ""

    def tasks_listing(self):
        return sorted(os.listdir(self.tasks)) if self.tasks.exists() else []


def put(path, size):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"j" * size)


@pytest.fixture(scope="module")
def console(paths, work):
    stage = paths.build / "stage" / "Dustrova-1.0-win64"
    assert (stage / "Dustrova.exe").exists() and (stage / "Dustrova.com").exists(), (
        f"no staged Dustrova.exe and Dustrova.com in {stage} (run scripts/windows.sh)"
    )
    subprocess.run(
        ["ninja", "-C", str(paths.build), "-j", os.environ.get("JOBS", "2"), "console_tests", "console_faces_tests"],
        check=True, stdout=subprocess.DEVNULL,
    )
    with wine_without_display(work) as prefix:
        yield Console(prefix, stage)


@pytest.fixture(scope="module")
def installed(console, paths):
    """The installer run silently, which puts the copy that is scheduled under Program Files and registers
    the Event Log source; without an installer the staged folder is copied there."""
    if paths.setup.exists():
        shutil.copy(paths.setup, console.prefix.drive_c / "dustrova-setup.exe")
        console.prefix.cmd(r"C:\dustrova-setup.exe /S")
        return True
    shutil.copytree(console.stage, console.installed, dirs_exist_ok=True)
    return False


def test_installer_puts_the_twin_beside_the_program(console, installed):
    if not installed:
        pytest.skip("no installer: the staged folder was copied under Program Files")
    assert (console.installed / "Dustrova.com").is_file() and (console.installed / "Dustrova.exe").is_file()


def test_installer_registers_the_event_log_source(console, installed):
    if not installed:
        pytest.skip("no installer: nothing registers the Event Log source")
    assert r"C:\Program Files\Dustrova\Dustrova.exe" in console.event_source()


@pytest.mark.parametrize("program", ["Dustrova.com", "Dustrova.exe"])
def test_scan_as_json(console, installed, program):
    console.fill()
    before = console.listing()
    result = console.run(program, "--scan", "--json", "--rows", SCAN_ROWS)
    assert result.code == 0, result
    data = json.loads(result.out)  # valid JSON
    assert [r["bytes"] for r in data["rows"]] == SCAN_EXPECTED["bytes"]
    assert [r["state"] for r in data["rows"]] == SCAN_EXPECTED["state"]
    assert console.listing() == before, "a scan removed something"


def test_human_lines_use_the_activity_logs_words(console):
    result = console.run("Dustrova.com", "--scan", "--rows", "user-temp")
    assert any(line.startswith("→ 14.6 KB ditemukan") for line in result.out.splitlines()), result


def test_the_twin_imports_known_dlls_only(console):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(console.stage / "Dustrova.com")],
                          check=True, capture_output=True, text=True).stdout
    imports = {m.lower() for m in re.findall(r"^\s*DLL Name: (\S+)", dump, re.M)}
    assert imports and imports <= KNOWN_DLLS, f"not KnownDLLs: {sorted(imports - KNOWN_DLLS)}"


@pytest.fixture(scope="module")
def planted(console):
    """A copy of the twin in C:\\planted beside DLLs of every name in PLANTED_NAMES, and the override that makes
    Wine, which prefers its own builtin DLLs, look beside the program first, as Windows does for a DLL that is
    not a KnownDLL."""
    folder = console.prefix.drive_c / "planted"
    folder.mkdir(parents=True, exist_ok=True)
    work = console.prefix.path
    (work / "planted.c").write_text(PLANTED_C)
    (work / "control.c").write_text(CONTROL_C)
    gcc = "x86_64-w64-mingw32-gcc"
    subprocess.run([gcc, "-shared", "-o", str(folder / "USERENV.dll"), str(work / "planted.c")], check=True)
    subprocess.run([gcc, "-o", str(folder / "control.exe"), str(work / "control.c"), "-luserenv"], check=True)
    for name in PLANTED_NAMES:
        if not (folder / name).exists():
            shutil.copy(folder / "USERENV.dll", folder / name)
    shutil.copy(console.stage / "Dustrova.com", folder)
    env = {"WINEDLLOVERRIDES": console.prefix.env["WINEDLLOVERRIDES"] + ";userenv,taskschd=n,b"}
    return folder, env, console.prefix.drive_c / "planted-loaded.txt"


def test_the_planted_dll_fixture_holds(console, planted):
    folder, env, marker = planted
    marker.unlink(missing_ok=True)
    console.run(str(folder / "control.exe"), env=env)
    assert marker.exists() and marker.stat().st_size > 0, "a program that imports userenv does not load the copy beside it"


PLANTED_RUNS = [("scans", "--scan --json --rows user-temp,recent"), ("reaches Task Scheduler", "--schedule off")]


@pytest.mark.parametrize("what,args", PLANTED_RUNS, ids=[r[0] for r in PLANTED_RUNS])
def test_the_twin_beside_planted_dlls_loads_none_of_them(console, planted, what, args):
    folder, env, marker = planted
    marker.unlink(missing_ok=True)
    result = console.run(str(folder / "Dustrova.com"), *args.split(), env=env)
    assert result.code == 0, result
    loaded = marker.read_bytes().decode("utf-16-le", "replace") if marker.exists() else ""
    assert not marker.exists(), f"loaded: {loaded}"


def test_aged_scan_and_clean(console):
    _, scan = console.json("Dustrova.com", "--scan", "--json", "--rows", "user-temp", "--older-than", "1d")
    assert scan["rows"][0]["bytes"] == 8000, "an aged scan counts the old files"
    result, clean = console.json("Dustrova.com", "--clean", "--json", "--rows", "user-temp", "--older-than", "1d")
    assert result.code == 0
    assert clean["rows"][0]["freed"] == 8000, "an aged clean frees what the scan found"
    temp = console.folders["temp"]
    assert sorted(str(p.relative_to(temp)) for p in temp.rglob("*") if p.is_file()) == ["mixed/new.log", "new.tmp"]
    assert not (temp / "deep").exists(), "a folder emptied by the rule goes"
    assert (console.folders["wintemp"] / "w.tmp").exists(), "Windows Temp is left alone"


def test_quiet_clean_says_nothing_when_all_goes_well(console):
    console.fill()
    result = console.run("Dustrova.com", "--clean", "--quiet", "--rows", "recent")
    assert (result.code, result.out, result.err) == (0, "", ""), result
    assert not (console.folders["recent"] / "a.lnk").exists(), "the row was not emptied"


def test_a_clean_is_recorded_in_the_event_log(console):
    # Wine's event log only traces the record.
    console.fill()
    result = console.run("Dustrova.exe", "--clean", "--rows", "recent", env={"WINEDEBUG": "trace+eventlog"})
    assert 'trace:eventlog:ReportEventW L"{\\n  \\"schema\\": 1' in result.err


def test_a_percent_in_a_folder_name_is_never_an_insertion_in_the_record(console):
    # A folder whose name holds "%%1": in the record it is the JSON escape of '%'. The user's own TEMP is put
    # back after it, so the later cases still find their Temp.
    env_key = r"HKCU\Environment"
    before = console.prefix.reg_value(env_key, "TEMP")
    console.prefix.reg_add(env_key, "TEMP", r"C:\pct%%1")
    console.prefix.settle()
    try:
        result = console.run("Dustrova.com", "--clean", "--json", "--rows", "user-temp",
                             env={"WINEDEBUG": "trace+eventlog"})
        assert r"C:\\pct%%1" in result.out, "the JSON does not name the folder as it is"
        traced = [l for l in result.err.splitlines() if "trace:eventlog:ReportEventW" in l]
        assert any(r"pct\\u0025\\u00251" in l for l in traced), traced
        assert not any("%" in l for l in traced), traced
    finally:
        if before is not None:
            console.prefix.reg_add(env_key, "TEMP", before, "REG_EXPAND_SZ")
        else:
            console.prefix.reg_delete(env_key, "TEMP")
        console.prefix.settle()


def one_line(err):
    lines = err.splitlines()
    return len(lines) == 1 and ONE_LINE.match(lines[0]) is not None


@pytest.mark.parametrize("line", WRONG_LINES)
def test_a_wrong_command_line_exits_2_says_why_in_one_line_and_deletes_nothing(console, line):
    console.fill()
    before = console.listing()
    result = console.run("Dustrova.com", *line.split())
    assert result.code == 2, result
    assert one_line(result.err), f"not one line ending \"Lihat --help.\": {result.err!r}"
    assert console.listing() == before


def test_the_program_itself_exits_2_too_in_one_line(console):
    console.fill()
    before = console.listing()
    result = console.run("Dustrova.exe", "--clean", "--rows", "nothing")
    assert result.code == 2, result
    assert one_line(result.err), result.err
    assert console.listing() == before


def in_cmd(console, line):
    """LINE run by cmd from a batch file in the staged folder, as an administrator's script has it: the
    program's code is cmd's %ERRORLEVEL% and the batch's own exit status."""
    batch = console.prefix.drive_c / "line.bat"
    stage = "Z:" + str(console.stage).replace("/", "\\")
    batch.write_bytes(f'@cd /d "{stage}"\r\n@{line}\r\n@exit /b %ERRORLEVEL%\r\n'.encode())
    return console.prefix.run("cmd", "/c", r"C:\line.bat", timeout=120)


@pytest.mark.parametrize("line,says", CMD_LINES, ids=[c[0] for c in CMD_LINES])
def test_help_switches_and_wrong_options_from_cmd(console, line, says):
    result = in_cmd(console, line)
    if says is None:
        assert result.code == 0, result
        assert any(l.startswith("Penggunaan:") for l in result.out.splitlines()) and "-h, -?, /?" in result.out, result
    else:
        assert result.code == 2, result
        assert says in result.err and len(result.err.splitlines()) == 1, result


def test_dustrova_alone_in_cmd_is_the_twin(console):
    result = in_cmd(console, "Dustrova --version --json")
    data = json.loads(result.out)
    assert (data["command"], data["version"]) == ("version", "1.0"), result


# Task Scheduler. Wine keeps no owner or access list: every file reads as the user's, so even the installed
# copy's folder is one the user's programs could change, and the program refuses it as it would a loosened
# folder on Windows. Task Scheduler's own road (register, then delete) is console_tests' ConsoleSchedule case.
SCHEDULE_CASES = [
    # (name, program, arguments, exit status, what standard error says)
    ("a portable copy", "Dustrova.com", "--schedule daily", 1, "Hanya salinan yang terpasang di Program Files"),
    ("the installed copy, whose files all read as the user's under Wine", INSTALLED_COM,
     "--schedule daily --rows user-temp --older-than 7d", 1, "dapat diubah oleh"),
]


@pytest.mark.parametrize("name,program,args,code,says", SCHEDULE_CASES, ids=[c[0] for c in SCHEDULE_CASES])
def test_schedule_is_refused(console, installed, name, program, args, code, says):
    result = console.run(program, *args.split())
    assert result.code == code, result
    assert says in result.err
    assert not (console.tasks / "Dustrova").exists(), "a task was registered"


def test_schedule_started_through_a_folder_link_is_judged_at_the_final_path(console, installed):
    # The checks and the task go by the final path of the file this process runs from, never by the link's
    # path, which the user could aim at another file later. Under Wine the installed folder reads as the
    # user's, so the final path is refused too, and by its own name.
    link = console.prefix.drive_c / "linked-dustrova"
    link.symlink_to("Program Files/Dustrova")
    try:
        result = console.run(r"C:\linked-dustrova\Dustrova.com", "--schedule", "daily", "--rows", "user-temp")
    finally:
        link.unlink()
    assert result.code == 1, result
    assert INSTALLED_COM.rsplit("\\", 1)[0] in result.err and "linked-dustrova" not in result.err.lower(), result
    assert not (console.tasks / "Dustrova").exists(), "a task was registered"


def test_schedule_off_leaves_task_scheduler_as_it_was(console, installed):
    before = console.tasks_listing()
    result = console.run(INSTALLED_COM, "--schedule", "off")
    assert result.code == 0, result
    assert console.tasks_listing() == before


@pytest.fixture(scope="module")
def second(console):
    """A second local profile in the profile list, C:\\users\\second."""
    folder = console.prefix.drive_c / "users" / "second"
    folder.mkdir(parents=True, exist_ok=True)
    console.prefix.reg_add(PROFILE_LIST, "ProfileImagePath", r"C:\users\second")
    console.prefix.settle()
    return folder


def test_all_profiles_empties_a_second_profiles_temp(console, second):
    console.fill()
    for rel, size in [("AppData/Local/Temp/a.tmp", 1234), ("AppData/Local/Temp/sub/b.tmp", 766),
                      ("AppData/Local/Other/keep.dat", 50), ("Documents/keep.doc", 60)]:
        put(second / rel, size)
    result, data = console.json("Dustrova.com", "--clean", "--all-profiles", "--rows", "user-temp", "--json")
    assert result.code == 0, result
    assert sorted(r["profile"] for r in data["rows"]) == sorted([console.user, "second"]), "one row per profile"
    assert [r["freed"] for r in data["rows"] if r["profile"] == "second"] == [2000]
    assert not any((second / "AppData/Local/Temp").iterdir()), "its Temp is empty"
    assert (second / "AppData/Local/Other/keep.dat").exists() and (second / "Documents/keep.doc").exists()


# The browsers' caches of a second profile: (path under the profile, bytes, goes).
BROWSER_FILES = [
    ("AppData/Local/Google/Chrome/User Data/Default/Cache/Cache_Data/f_1", 3000, True),
    ("AppData/Local/Google/Chrome/User Data/Default/Cookies", 100, False),
    ("AppData/Local/Google/Chrome/User Data/Default/Login Data", 100, False),
    ("AppData/Local/Google/Chrome/User Data/Default/Local Storage/leveldb/1.log", 100, False),
    ("AppData/Local/Microsoft/Edge/User Data/Profile 1/Code Cache/js/i", 1000, True),
    ("AppData/Local/Microsoft/Edge/User Data/Profile 1/History", 100, False),
    ("AppData/Local/Microsoft/Edge/User Data/Profile 1/Service Worker/CacheStorage/s", 100, False),
    ("AppData/Local/Mozilla/Firefox/Profiles/p.default/cache2/entries/E", 500, True),
    ("AppData/Roaming/Mozilla/Firefox/Profiles/p.default/cookies.sqlite", 100, False),
]


def test_all_profiles_empties_a_second_profiles_browser_caches_only(console, second):
    for rel, size, _ in BROWSER_FILES:
        put(second / rel, size)
    result, data = console.json("Dustrova.com", "--clean", "--all-profiles", "--rows", "browser-cache", "--json")
    assert result.code == 0, result
    assert [r["freed"] for r in data["rows"] if r["profile"] == "second"] == [sum(b for _, b, g in BROWSER_FILES if g)]
    for rel, _, goes in BROWSER_FILES:
        assert (second / rel).exists() != goes, f"{rel} {'stays' if goes else 'went'}"


# The other places: the machine's caches and reports, the previous installation. (where, path, bytes)
OTHER_FILES = [
    ("c", "windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache/a/b.dat", 400),
    ("home", "AppData/Local/D3DSCache/x/y.idx", 600),
    ("c", "ProgramData/NVIDIA Corporation/NV_Cache/z.bin", 100),
    ("c", "ProgramData/Microsoft/Windows/WER/ReportQueue/r/Report.wer", 300),
    ("c", "ProgramData/Microsoft/Windows/WER/Temp/keep.dat", 10),  # WER's own other folders stay
    ("home", "AppData/Local/CrashDumps/app.exe.1.dmp", 800),
    ("c", "windows/Minidump/010127-1.dmp", 200),
    # The memory dump is the one file of the Windows folder itself that a row takes; its neighbours stay.
    ("c", "windows/MEMORY.DMP", 900),
    *[("c", f"windows/{name}", 10) for name in ("OTHER.DMP", "MEMORY.DMP.bak", "MEMORY1.DMP")],
    ("c", "Windows.old/Windows/System32/old.dll", 5000),
]
DUMP_NEIGHBOURS = ["OTHER.DMP", "MEMORY.DMP.bak", "MEMORY1.DMP"]
# (row, what its clean frees): User Temp all but the file an installer replaces at the next restart.
OTHER_FREED = [("user-temp", 13000), ("delivery-optimization", 400), ("shader-cache", 700), ("error-reports", 2200)]


@pytest.fixture(scope="module")
def other_places(console):
    console.fill()
    for where, rel, size in OTHER_FILES:
        put((console.prefix.drive_c if where == "c" else console.home) / rel, size)
    # A file an installer replaces at the next restart, in the user's Temp: it stays whatever row holds it.
    key, name = PENDING_RENAMES
    console.prefix.reg_add(key, name, f"\\??\\C:\\users\\{console.user}\\Temp\\new.tmp\\0", "REG_MULTI_SZ")
    console.prefix.settle()
    yield console.prefix.drive_c
    console.prefix.reg_delete(key, name)
    console.prefix.settle()
    windows = console.prefix.drive_c / "windows"
    shutil.rmtree(windows / "MEMORY.DMP", ignore_errors=True)
    for name in ["MEMORY.DMP", *DUMP_NEIGHBOURS]:
        (windows / name).unlink(missing_ok=True)


def test_the_previous_installation_is_shown_only_never_in_the_total(console, other_places):
    result, data = console.json("Dustrova.com", "--scan", "--rows", "windows-old,user-temp", "--json")
    assert data["rows"][1]["state"] == "shown-only" and data["rows"][1]["bytes"] == 5000, result
    assert data["totals"]["bytes"] == 13000, "the previous installation or the pending file counted"


def test_cleaning_the_previous_installation_is_a_wrong_command_line(console, other_places):
    result = console.run("Dustrova.com", "--clean", "--rows", "windows-old")
    assert result.code == 2, result
    assert len(result.err.splitlines()) == 1 and re.search(r"windows-old hanya dapat dipindai.*Lihat --help\.$", result.err)
    assert (other_places / "Windows.old/Windows/System32/old.dll").exists()


def test_the_other_places_clean(console, other_places):
    rows = ",".join(r for r, _ in OTHER_FREED)
    result, data = console.json("Dustrova.com", "--clean", "--json", "--rows", rows)
    assert result.code == 0, result
    assert [r["freed"] for r in data["rows"]] == [b for _, b in OTHER_FREED], data["rows"]
    # Wine itself carries out a pending delete when its server starts again, so the file may be gone by now
    # through Wine: what the clean left is read from what it freed and from what else is there.
    temp = console.folders["temp"]
    assert [p for p in temp.rglob("*") if p.is_file() and p.name != "new.tmp"] == [], "the rest of Temp stays"
    assert (other_places / "ProgramData/Microsoft/Windows/WER/Temp/keep.dat").exists(), "WER's own other folders went"
    windows = other_places / "windows"
    assert not (windows / "MEMORY.DMP").exists(), "the memory dump stayed"
    assert all((windows / name).exists() for name in DUMP_NEIGHBOURS), "another file of the Windows folder went"
    dumps = [f for f in data["rows"][3]["folders"] if f.upper().endswith("\\MEMORY.DMP")]
    assert dumps != [], "the dump is not named among the row's places"


def test_a_folder_named_like_the_memory_dump_stays_whole(console, other_places):
    inside = other_places / "windows/MEMORY.DMP/inside.dmp"
    (other_places / "windows/MEMORY.DMP").unlink(missing_ok=True)
    put(inside, 500)
    result, data = console.json("Dustrova.com", "--clean", "--json", "--rows", "error-reports")
    assert result.code == 0, result
    assert data["rows"][0]["freed"] == 0, "a folder of that name counted as the dump"
    assert inside.exists(), "the folder named MEMORY.DMP lost what it holds"


def test_a_refused_row_exits_1(console):
    console.prefix.reg_add(r"HKCU\Environment", "TEMP", r"C:\windows\system32")
    console.prefix.settle()
    try:
        result, data = console.json("Dustrova.com", "--clean", "--json", "--rows", "user-temp")
        assert result.code == 1, result
        assert data["rows"][0]["state"] == "refused"
        assert any((console.prefix.drive_c / "windows/system32").iterdir()), "System32 lost its files"
    finally:
        console.prefix.reg_delete(r"HKCU\Environment", "TEMP")


def test_the_uninstaller_removes_the_event_log_source(console, installed):
    if not installed:
        pytest.skip("no installer: nothing to uninstall")
    # The uninstaller copies itself away and returns at once: what counts is the result, awaited.
    console.prefix.run(r"C:\Program Files\Dustrova\Uninstall.exe", "/S", timeout=300)
    assert poll_until(lambda: not console.prefix.reg_key_exists(EVENT_SOURCE), 120)


@pytest.mark.parametrize("program", ["console_tests", "console_faces_tests"])
def test_console_test_program(console, paths, note, program):
    exe = next(p for p in paths.build.rglob(f"{program}.exe") if "stage" not in p.parts)
    report = gtest.run(console.prefix, paths.kit, str(exe), str(paths.build), 300,
                       env={"WINEPATH": "Z:" + str(console.stage).replace("/", "\\")})
    note(report.summary())
    assert report.code == 0 and report.complete, report.explain()
