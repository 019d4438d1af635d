"""The cross-built test programs (engine, platform, pictures, window, the window's extra row and other places,
entry, chrome, scale and tray suites)
under Wine, on an X display of their own with a tray host, each judged by its GoogleTest JSON report;
the identity cases again with a non-ASCII profile; then the Windows benchmarks, whose figures are
printed, never judged."""

import os
import re

import pytest

from harness import gtest
from harness.wine import Prefix
from harness.xserver import Display

PROGRAMS = ["junk_tests", "platform_tests", "ui_tests", "app_tests", "extra_row_tests", "other_places_tests",
            "entry_tests", "chrome_tests", "scale_tests", "tray_tests"]
TIMEOUT = int(os.environ.get("TIMEOUT", "1500"))  # per program, s
BENCH_TIMEOUT = int(os.environ.get("BENCH_TIMEOUT", "600"))

# (name, program, arguments, the figure lines to report). Three alternating rounds of the walker: under
# Wine every open in the 1,000-deep chain costs tens of milliseconds, so the run takes minutes (the README's
# figures are of seven). Its own time limit keeps a slow machine from spending the tests' time on figures.
BENCHMARKS = [
    ("walk_win_bench", "walk_win_bench", ["3", "1000"], r"^ratio (wide|deep)[^:]*:.*$"),
    ("resolve_bench", "resolve_bench", ["5"], r"^resolve:.*$"),
]


def prepare(prefix):
    """Makes the prefix look as a Windows profile does where the identity cases need it: Wine links the
    profile's Pictures, Music and Videos to the host's home, Windows has folders of their own there; and a
    second fixed drive, T:, for a TEMP the user made on another drive (taken in at its first use)."""
    for profile in (prefix.drive_c / "users").iterdir():
        if profile.name == "Public":
            continue
        for folder in ("Pictures", "Music", "Videos"):
            link = profile / folder
            if link.is_symlink():
                link.unlink()
                link.mkdir()
    drive = prefix.path / "t-drive"
    drive.mkdir(exist_ok=True)
    letter = prefix.path / "dosdevices" / "t:"
    if letter.is_symlink():
        letter.unlink()
    letter.symlink_to(drive)
    prefix.cmd(r"dir T:\ ", timeout=120)
    return prefix


@pytest.fixture(scope="module")
def qt(paths, work):
    for p in PROGRAMS:
        assert (paths.build / f"{p}.exe").exists(), f"{paths.build}/{p}.exe is missing (run scripts/windows.sh)"
    display = Display(str(work), ["1366x768"], tray=True)
    prefix = None
    try:
        prefix = prepare(Prefix(work / "prefix", display, user=os.environ.get("USER") or "user"))
        yield display, prefix
    finally:
        if prefix is not None:
            prefix.close()
        display.stop()


@pytest.mark.parametrize("program", PROGRAMS)
def test_program(qt, paths, note, program):
    _, prefix = qt
    report = gtest.run(prefix, paths.kit, str(paths.build / f"{program}.exe"), str(paths.build), TIMEOUT)
    note(report.summary())
    assert report.code == 0 and report.complete, report.explain()


def test_identity_cases_with_a_non_ascii_profile(qt, paths, work, note):
    # Wine names the profile after USER, at the prefix's making and at every start.
    display, _ = qt
    okan = prepare(Prefix(work / "okan" / "prefix", display, user="Ökan"))
    try:
        report = gtest.run(okan, paths.kit, str(paths.build / "junk_tests.exe"), str(paths.build), TIMEOUT,
                           ["--gtest_filter=IdentityWin.*:ProtectedFolders.*"])
    finally:
        okan.close()
    note(report.summary().replace("junk_tests", "junk_tests (profile Ökan)"))
    assert report.code == 0 and report.complete and report.ran > 0, report.explain()


@pytest.mark.parametrize("name,program,args,figures", BENCHMARKS, ids=[b[0] for b in BENCHMARKS])
def test_benchmark_figures(qt, paths, note, name, program, args, figures):
    """The figures go to the closing summary; only a benchmark that crashes fails."""
    _, prefix = qt
    exe = paths.build / f"{program}.exe"
    if not exe.exists():
        pytest.skip(f"{exe} was not built")
    result = prefix.run_tool(
        [gtest.WINE_RUN, f"--qt={paths.kit}",
         f"--prefix={prefix.path}", str(exe), *args],
        timeout=BENCH_TIMEOUT, cwd=str(paths.build),
    )
    print(result.out)
    shown = [m.group(0) for m in re.finditer(figures, result.out, re.M)]
    note(f"BENCH {name} (exit {result.code}): " + ("; ".join(shown) if shown else "not measured"))
    if result.code == 124:
        pytest.skip(f"{name} did not finish within its {BENCH_TIMEOUT} s: figures not measured")
    assert result.code == 0 and shown, f"{name} ended with exit {result.code}: {result.err[-800:]}"
