"""The console form of the Windows build under Wine with no display: Dustrova.exe and its console twin
Dustrova.com run from a shell on fixture folders in the prefix's own profile, as an administrator's
script would run them; then the console's GoogleTest programs."""

import json
import os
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

# Command lines the console refuses: exit 2, its usage on standard error, nothing deleted.
WRONG_LINES = [
    "--clean --bogus",
    "--clean --rows user-temp,nothing",
    "--clean --older-than 7x",
    "--clean --scan",
    "--clean --rows recycle-bin --older-than 1d",
    "--schedule sometimes",
    "--json",
]


class Console:
    def __init__(self, prefix, stage):
        self.prefix = prefix
        self.stage = stage
        c = prefix.drive_c
        self.user = sorted(p.name for p in (c / "users").iterdir() if p.name != "Public")[0]
        home = c / "users" / self.user
        # Wine's TEMP is the profile's Temp; LOCALAPPDATA and APPDATA are the profile's own folders.
        self.folders = {
            "temp": home / "Temp",
            "explorer": home / "AppData/Local/Microsoft/Windows/Explorer",
            "recent": home / "AppData/Roaming/Microsoft/Windows/Recent",
            "wintemp": c / "windows/temp",
        }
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


def test_a_clean_is_recorded_in_the_event_log(console):
    # Wine's event log only traces the record.
    console.fill()
    result = console.run("Dustrova.exe", "--clean", "--rows", "recent", env={"WINEDEBUG": "trace+eventlog"})
    assert 'trace:eventlog:ReportEventW L"{\\n  \\"schema\\": 1' in result.err


@pytest.mark.parametrize("line", WRONG_LINES)
def test_a_wrong_command_line_exits_2_and_deletes_nothing(console, line):
    console.fill()
    before = console.listing()
    result = console.run("Dustrova.com", *line.split())
    assert result.code == 2, result
    assert any(l.startswith("Penggunaan:") for l in result.err.splitlines()), "no usage on standard error"
    assert console.listing() == before


def test_the_program_itself_exits_2_too(console):
    console.fill()
    before = console.listing()
    assert console.run("Dustrova.exe", "--clean", "--rows", "nothing").code == 2
    assert console.listing() == before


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


def test_schedule_off_leaves_task_scheduler_as_it_was(console, installed):
    before = console.tasks_listing()
    result = console.run(INSTALLED_COM, "--schedule", "off")
    assert result.code == 0, result
    assert console.tasks_listing() == before


def test_all_profiles_empties_a_second_profiles_temp(console):
    console.fill()
    second = console.prefix.drive_c / "users" / "second"
    for rel, size in [("AppData/Local/Temp/a.tmp", 1234), ("AppData/Local/Temp/sub/b.tmp", 766),
                      ("AppData/Local/Other/keep.dat", 50), ("Documents/keep.doc", 60)]:
        put(second / rel, size)
    console.prefix.reg_add(PROFILE_LIST, "ProfileImagePath", r"C:\users\second")
    console.prefix.settle()
    result, data = console.json("Dustrova.com", "--clean", "--all-profiles", "--rows", "user-temp", "--json")
    assert result.code == 0, result
    assert sorted(r["profile"] for r in data["rows"]) == sorted([console.user, "second"]), "one row per profile"
    assert [r["freed"] for r in data["rows"] if r["profile"] == "second"] == [2000]
    assert not any((second / "AppData/Local/Temp").iterdir()), "its Temp is empty"
    assert (second / "AppData/Local/Other/keep.dat").exists() and (second / "Documents/keep.doc").exists()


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
