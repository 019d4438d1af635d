"""The real Dustrova.exe end to end under Wine, on a private 1920 × 1080 display with a tray host and in
one private prefix: the window's place, size and region, a screenshot, SCAN and BERSIHKAN over a fixture
in every junk location, the start-with-Windows value, one copy per session, the tray, the start from the
Run value, the one-copy name taken first by another program, and a silent install and uninstall. (The Qt test programs: test_qt_programs.py.)

The window has no native controls: it is found by its title and size and driven at the places of its
layout (harness/dustrova.py), and what it shows is read from its activity log.
"""

import json
import os
import re
import shutil
import time
from pathlib import Path

import pytest

from harness.dustrova import HEIGHT, WIDTH, Window, human, tray_icon, tray_menu
from harness.pages import build_reader
from harness.session import wine_on_display
from harness.waiting import poll_until, wait_for
from harness.wine import RUN_KEY, UNINSTALL_KEY
from harness.xserver import Rect

# The fixture: (location, relative path, bytes[, days old]). Whole 4 KiB blocks, so allocated and logical
# sizes agree.
FIXTURE = [
    ("user_temp", "setup.tmp", 40960),
    ("user_temp", "sub/b.tmp", 8192),
    ("user_temp", "sub/deep/c.log", 4096),
    ("win_temp", "cab_1.tmp", 2097152),
    ("win_temp", "logs/x.etl", 524288),
    # Traces Windows has not written for a week go; a fresh one, and what is not a trace, stay.
    ("prefetch", "NOTEPAD.EXE-0AB1C2D3.pf", 16384, 30),
    ("prefetch", "DUSTROVA.EXE-11223344.pf", 32768, 30),
    ("prefetch", "FRESH.EXE-55667788.pf", 8192),
    ("prefetch", "Layout.ini", 4096, 30),
    ("download", "6f1a2b3c4d/windows10.0-kb5031356.cab", 3145728),
    ("download", "6f1a2b3c4d/metadata.xml", 524288),
    ("explorer", "thumbcache_32.db", 20480),
    ("explorer", "thumbcache_idx.db", 8192),
    ("explorer", "iconcache_32.db", 4096),  # not a thumbnail cache: stays
    ("explorer", "thumbcache_32.db.old", 4096),  # nor is this
    ("recent", "report.docx.lnk", 4096),
    ("recent", "notes.txt.lnk", 4096),
    # The jump lists, which hold the user's pinned items, stay.
    ("recent", "AutomaticDestinations/f01b4d95cf55d32a.automaticDestinations-ms", 8192),
    ("windir", "SoftwareDistribution/ReportingEvents.log", 4096),  # beside the download cache: stays
    ("localappdata", "keep.txt", 4096),
    ("trash", "files/old.txt", 12288),
]
# The rows in the window's order: (row, bytes the scan finds, checked at start).
ROWS = [
    ("User Temp", 53248, True),
    ("Windows Temp", 2621440, True),
    ("Prefetch", 49152, True),
    ("Windows Update Cache", 3670016, True),
    ("Thumbnail Cache", 28672, True),
    ("Recycle Bin", 12288, False),
    ("Recent Files Log", 8192, True),
]
# The other places under Tempat Lain (Browser Cache, Delivery Optimization, Shader Cache, Error Reports, the
# previous installation) hold nothing in the prefix; the scan lists them after the rows.
OTHER_PLACES = 5
CHECKED_TOTAL = sum(b for _, b, checked in ROWS if checked)
RESET = ["user_temp", "win_temp", "prefetch", "download", "recent"]
EMPTIED = ["user_temp", "win_temp", "download"]
# What stays in a folder of a checked row: (location, the names left directly in it).
LEFT_IN = [
    ("prefetch", ["FRESH.EXE-55667788.pf", "Layout.ini"]),
    ("recent", ["AutomaticDestinations"]),
]
DELETED = [("explorer", "thumbcache_32.db"), ("explorer", "thumbcache_idx.db")]
STAYED = [
    ("explorer", "iconcache_32.db"),
    ("explorer", "thumbcache_32.db.old"),
    ("windir", "SoftwareDistribution/ReportingEvents.log"),
    ("localappdata", "keep.txt"),
    ("recent", "AutomaticDestinations/f01b4d95cf55d32a.automaticDestinations-ms"),
    ("trash", "files/old.txt"),
    ("trash", "info/old.txt.trashinfo"),
]


class App:
    def __init__(self, display, prefix, app_dir, work):
        self.display = display
        self.prefix = prefix
        self.exe = app_dir / "Dustrova.exe"
        self.work = work
        self.window = Window(display)
        self.process = None
        temp, local, roaming, windir = [prefix.unix_path(v) for v in prefix.variables(
            "TEMP", "LOCALAPPDATA", "APPDATA", "WINDIR")]
        for d in (temp, local, roaming, windir):
            assert d.startswith(str(prefix.path) + "/"), f"{d!r} is not inside the prefix"
        windir = Path(windir)
        self.places = {
            "user_temp": Path(temp),
            "win_temp": windir / "temp",
            "prefetch": windir / "Prefetch",
            "download": windir / "SoftwareDistribution/Download",
            "explorer": Path(local) / "Microsoft/Windows/Explorer",
            "recent": Path(roaming) / "Microsoft/Windows/Recent",
            "windir": windir,
            "localappdata": Path(local),
            "trash": work / "xdg/Trash",
        }

    def path(self, place, rel):
        return self.places[place] / rel

    def make_fixture(self):
        for place in RESET:
            shutil.rmtree(self.places[place], ignore_errors=True)
            self.places[place].mkdir(parents=True)
        explorer = self.places["explorer"]
        explorer.mkdir(parents=True, exist_ok=True)
        for f in explorer.iterdir():
            if f.is_file():
                f.unlink()
        for place, rel, size, *age in FIXTURE:
            p = self.path(place, rel)
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_bytes(bytes(size))
            if age:
                then = time.time() - age[0] * 86400
                os.utime(p, (then, then))
        info = self.path("trash", "info/old.txt.trashinfo")
        info.parent.mkdir(parents=True, exist_ok=True)
        info.write_text("[Trash Info]\nPath=/root/old.txt\nDeletionDate=2026-12-01T10:00:00\n")

    def start(self, exe=None, *args):
        exe = exe or self.exe
        self.process = self.prefix.start(exe, *args, cwd=str(exe.parent), log=self.work / "app.log")
        return self.process

    def start_shown(self, exe=None, *args):
        """Starts the program and waits for its window, settled after its start-up fixes."""
        self.start(exe, *args)
        self.window.wait_shown(120)
        self.window.wait_settled(60)

    def exit_status(self, timeout=30):
        status = self.prefix.end(self.process, timeout)
        self.process = None
        return status

    def running(self):
        return self.process is not None and self.process.poll() is None

    def run_value(self):
        return self.prefix.reg_value(RUN_KEY, "Dustrova")

    def toggle_startup_box(self):
        for control in ("gear", "startup_box", "close_settings"):
            self.window.click_and_redraw(control)


@pytest.fixture(scope="module")
def app(work, app_dir):
    # Wine maps the XDG trash under here to the recycle bin.
    for sub in ("files", "info"):
        (work / "xdg/Trash" / sub).mkdir(parents=True)
    with wine_on_display(work, ["1920x1080"], tray=True, env={"XDG_DATA_HOME": str(work / "xdg")}) as (d, p):
        a = App(d, p, app_dir, work)
        a.make_fixture()
        yield a
        if a.running():
            a.process.kill()


@pytest.fixture(scope="module")
def shown(app):
    """The window of a start with one of Qt's own options: with -reverse honoured its title bar would be
    mirrored."""
    app.start_shown(None, "-reverse")
    return app.window


def test_window_appears(shown):
    assert shown.viewable


def test_window_size_has_no_system_frame(shown):
    r = shown.rect
    assert (r.width, r.height) == (WIDTH, HEIGHT)


def test_window_is_centred_in_the_work_area(app, shown):
    area = app.display.work_area()
    r = shown.rect
    assert (r.x, r.y) == (area.x + (area.width - WIDTH) // 2, area.y + (area.height - HEIGHT) // 2), area


def corners_cut(app, window):
    """A pixel in from each very corner shows what is behind the window, a point well inside does not."""
    r = window.rect
    picture = app.display.grab(Rect(r.x - 4, r.y - 4, r.width + 8, r.height + 8)) if r else None
    if picture is None:
        return False
    behind = picture.pixel(r.x - 3, r.y - 3)
    corners = [(r.x + 1, r.y + 1), (r.right - 2, r.y + 1), (r.x + 1, r.bottom - 2), (r.right - 2, r.bottom - 2)]
    return all(picture.pixel(*c) == behind for c in corners) and picture.pixel(r.x + 30, r.y + 30) != behind


def test_window_corners_are_rounded(app, shown):
    # The region comes with the start-up chain's timers, so it is waited for.
    assert poll_until(lambda: corners_cut(app, shown) and shown.rounded(), 30)


def test_qt_options_on_the_command_line_do_nothing(app, shown):
    # The broom's warm colours at the title bar's left end, where a mirrored bar has its cool grey close button.
    r = shown.rect
    logo = Rect(r.x + 12, r.y + 8, 30, 30)
    red, _, blue = app.display.grab(logo).mean(logo)
    assert red - blue > -0.04, "the logo is not at the left (-reverse honoured?)"


@pytest.fixture(scope="module")
def scanned(app, shown):
    shown.click("scan")
    return shown.wait_log("✓ Scan selesai.", 120)


def test_scan_shows_the_fixtures_sizes(scanned):
    shown = re.findall(r"^→ (.*) ditemukan$", scanned, re.M)
    assert shown == [human(b) for _, b, _ in ROWS] + [human(0)] * OTHER_PLACES


def test_scan_total_of_the_checked_rows(scanned):
    assert f"✓ Scan selesai. Total: {human(CHECKED_TOTAL)}" in scanned.splitlines()


def test_screenshot(app, shown, scanned, request, note):
    path = request.config.getoption("--screenshot") or str(app.work / "windows.png")
    # A click ends the log's selection, so the picture shows the log as the user sees it.
    shown.click("log")
    app.display.move_pointer(5, 5)
    app.display.steady_picture(shown.rect, 20, "the window to stop redrawing")
    assert app.display.screenshot(shown.rect, path)
    note(f"the window's picture: {path}")


@pytest.fixture(scope="module")
def cleaned(app, shown, scanned):
    shown.click("clean")
    return shown.wait_log("✓ Pembersihan selesai.", 120)


def test_clean_reports_what_it_freed(cleaned):
    assert f"✓ Pembersihan selesai. {human(CHECKED_TOTAL)} dibebaskan." in cleaned


@pytest.mark.parametrize("place", EMPTIED)
def test_clean_empties_the_checked_folder(app, cleaned, place):
    assert list(app.places[place].iterdir()) == []


@pytest.mark.parametrize("place,names", LEFT_IN, ids=[p for p, _ in LEFT_IN])
def test_clean_leaves_only_what_the_rules_keep(app, cleaned, place, names):
    assert sorted(p.name for p in app.places[place].iterdir()) == names


@pytest.mark.parametrize("place,rel", DELETED, ids=[r for _, r in DELETED])
def test_clean_deletes_the_thumbnail_cache(app, cleaned, place, rel):
    assert not app.path(place, rel).exists()


@pytest.mark.parametrize("place,rel", STAYED, ids=[r for _, r in STAYED])
def test_clean_leaves_the_rest(app, cleaned, place, rel):
    assert app.path(place, rel).is_file()


# ---- What stays: read-only files and files another program holds open ----
# (relative path in User Temp, bytes): 7 files, 8.0 MB that a clean cannot remove, beside some it can.
READ_ONLY = [("kept/ro-1.dat", 1048576), ("kept/ro-2.dat", 1048576), ("kept/ro-3.dat", 1048576),
             ("kept/sub/ro-4.dat", 1048576)]
HELD = [("kept/held-1.dat", 2097152), ("kept/held-2.dat", 1048576), ("kept/sub/held-3.dat", 1048576)]
GOES = [("kept/goes-1.tmp", 8192), ("kept/goes-2.tmp", 4096)]
KEPT_BYTES = sum(b for _, b in READ_ONLY + HELD)
KEPT_LINES = [
    f"  {len(HELD)} file tetap ({human(sum(b for _, b in HELD))}): sedang dipakai",
    f"  {len(READ_ONLY)} file tetap ({human(sum(b for _, b in READ_ONLY))}): hanya-baca",
]
CLEAN_CLOSED = "✓ Pembersihan selesai."


def user_temp_block(log):
    """The lines a clean's log (the log holds one run) wrote for User Temp: its result line and those under it."""
    lines = log.splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith("Membersihkan: User Temp")), None)
    if start is None:
        return []
    out = []
    for line in lines[start + 1:]:
        if not (line.startswith("→") or line.startswith("  ")):
            break
        out.append(line)
    return out


@pytest.fixture(scope="module")
def holding(app, shown, cleaned):
    """The kept fixture in User Temp: its read-only files (no write bit: Wine reads them as read-only) and
    its held files, each held open without delete sharing by a process of its own, as another program would."""
    temp = app.places["user_temp"]
    for rel, size in READ_ONLY + HELD + GOES:
        path = temp / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(bytes(size))
    for rel, _ in READ_ONLY:
        (temp / rel).chmod(0o444)
    reader = build_reader(app.prefix)
    holders = []
    try:
        for i, (rel, _) in enumerate(HELD):
            out = app.work / f"hold-{i}.out"
            holders.append(app.prefix.start(reader, "hold", app.prefix.windows_path(temp / rel), log=out))
            wait_for(lambda: out.exists() and "held" in out.read_text(errors="replace"), 60, f"{rel} held open")
        yield temp
    finally:
        for h in holders:
            h.kill()
            h.wait()
        for rel, _ in READ_ONLY:
            (temp / rel).chmod(0o644)


def clean_again(window):
    """BERSIHKAN once more; the log once that clean has closed it (a run starts the log afresh)."""
    before = window.read_log()
    window.click("clean")
    found = [""]

    def closed():
        found[0] = window.read_log()
        return found[0] != before and CLEAN_CLOSED in found[0]

    wait_for(closed, 120, f"the clean to close (last read: {found[0][-300:]!r})")
    return found[0]


@pytest.fixture(scope="module")
def kept_clean(app, shown, holding):
    return clean_again(shown)


def test_a_clean_that_leaves_files_names_why_under_the_row(kept_clean):
    block = user_temp_block(kept_clean)
    assert block[:1] == [f"→ {human(sum(b for _, b in GOES))} dibersihkan"], block
    assert sorted(block[1:]) == sorted(KEPT_LINES), block


def test_a_clean_that_leaves_files_says_what_stayed_at_its_close(kept_clean):
    closing = [l for l in kept_clean.splitlines() if l.startswith(CLEAN_CLOSED)][-1]
    assert re.fullmatch(rf"✓ Pembersihan selesai\. .+ dibebaskan, {re.escape(human(KEPT_BYTES))} tetap\.", closing), closing


def test_what_a_clean_leaves_is_exactly_the_read_only_and_held_files(app, holding, kept_clean):
    left = sorted(str(p.relative_to(holding)) for p in holding.rglob("*") if p.is_file())
    assert left == sorted(rel for rel, _ in READ_ONLY + HELD)


def test_the_consoles_json_counts_what_stayed(app, holding, kept_clean):
    result = app.prefix.run(app.exe.with_name("Dustrova.com"), "--clean", "--json", "--rows", "user-temp", timeout=120)
    assert result.code == 0, result
    row = json.loads(result.out)["rows"][0]
    assert row["freed"] == 0, row
    assert row["kept_bytes"] == KEPT_BYTES and row["kept_files"] == len(READ_ONLY + HELD), row
    assert row["kept"]["in_use"] == {"files": len(HELD), "bytes": sum(b for _, b in HELD)}, row
    assert row["kept"]["read_only"] == {"files": len(READ_ONLY), "bytes": sum(b for _, b in READ_ONLY)}, row


def test_a_second_clean_frees_nothing_and_says_the_same_stayed(app, shown, holding, kept_clean):
    log = clean_again(shown)
    block = user_temp_block(log)
    assert block[:1] == [f"→ {human(0)} dibersihkan"], block
    assert sorted(block[1:]) == sorted(KEPT_LINES), block
    closing = [l for l in log.splitlines() if l.startswith(CLEAN_CLOSED)][-1]
    assert closing.endswith(f"dibebaskan, {human(KEPT_BYTES)} tetap."), closing


def test_ticking_the_box_writes_the_run_value(app, shown, cleaned):
    app.toggle_startup_box()
    win_exe = app.prefix.windows_path(app.exe)
    assert poll_until(lambda: (app.run_value() or "").startswith(f'"{win_exe}"'), 20), app.run_value()


def test_unticking_the_box_deletes_the_run_value(app, shown):
    app.toggle_startup_box()
    assert poll_until(lambda: app.run_value() is None, 20), app.run_value()


def test_a_second_start_brings_the_first_window_back(app, shown):
    shown.click("minimize")
    assert shown.wait_hidden(15), "minimize did not hide the window"
    second = app.prefix.start(app.exe, cwd=str(app.exe.parent), log=app.work / "second.log")
    assert app.prefix.end(second, 90) == 0, "a second start does not end with status 0 within 90 s"
    assert shown.wait_viewable(15), "the first window did not come back from the tray"
    # The second copy has ended, so no window of its own can come after this.
    assert shown.count_shown() == 1
    assert app.running(), "the first copy ended"


def test_minimize_docks_an_icon_and_a_click_brings_the_window_back(app, shown):
    shown.click("minimize")
    assert shown.wait_hidden(15) and poll_until(lambda: tray_icon(app.display), 15), (
        "the window stayed on screen or no icon docked in the tray host"
    )
    app.display.click_at(*tray_icon(app.display).centre)
    assert shown.wait_viewable(15)


def test_keluar_in_the_tray_menu_ends_the_program(app, shown):
    shown.click("minimize")
    assert shown.wait_hidden(15)
    app.display.click_at(*tray_icon(app.display).centre, button=3)
    menu = wait_for(lambda: tray_menu(app.display, shown.id), 15, "the tray menu")
    # Two items, "Buka Dustrova" over "Keluar".
    app.display.click_at(menu.x + menu.width // 3, menu.y + menu.height * 3 // 4)
    assert app.exit_status(30) == 0


def test_started_with_tray_only_the_icon_shows(app):
    if app.running():
        app.window.click("close")
        app.exit_status(30)
    assert poll_until(lambda: tray_icon(app.display) is None, 30), "the last copy's icon stayed"
    app.start(None, "--tray")
    shown_at_start = []

    def docked():
        # Whatever would show the window at start runs before the icon is docked; watched all along.
        if app.window.find(viewable=True):
            shown_at_start.append(True)
        return tray_icon(app.display)

    wait_for(docked, 90, "the tray icon of a copy started with --tray")
    assert not shown_at_start and not app.window.find(viewable=True)


def test_started_with_tray_a_click_on_the_icon_opens_the_window(app):
    app.display.click_at(*tray_icon(app.display).centre)
    app.window.wait_shown(30)
    # As at a start, the taskbar, icon and corner fixes hide and show it once more.
    app.window.wait_settled(60)
    app.window.click("close")
    assert app.exit_status(30) == 0, "the copy started with --tray does not close with status 0"


# ---- The one-copy name taken by another program ----
# Any program of the user's can make the session's one-copy name first, as a mutex or as an event whose list
# refuses the user: that is no copy of Dustrova's, and the start opens its window as the only copy.
ONE_COPY_NAME = r"Local\Dustrova.SmartCleaner.OneCopy"


@pytest.mark.parametrize("kind", ["mutex", "refused"])
def test_the_one_copy_name_taken_first_does_not_stop_a_start(app, kind):
    reader = build_reader(app.prefix)
    out = app.work / f"squat-{kind}.out"
    squatter = app.prefix.start(reader, "squat", ONE_COPY_NAME, kind, log=out)
    try:
        wait_for(lambda: out.exists() and "squatting" in out.read_text(errors="replace"), 60, "the name taken first")
        app.start_shown()
        app.window.click("close")
        assert app.exit_status(30) == 0, "the start beside the squatter does not close with status 0"
    finally:
        squatter.kill()
        squatter.wait()


# ---- A silent install and uninstall ----
@pytest.fixture(scope="module")
def installed(app, setup_exe):
    app.prefix.run(setup_exe, "/S", timeout=300)
    return app.prefix.drive_c / "Program Files" / "Dustrova"


def test_silent_install_puts_the_program_into_program_files(installed):
    assert poll_until(lambda: (installed / "Dustrova.exe").exists(), 60)


def test_the_installed_copy_starts_writes_its_run_value_and_closes(app, installed):
    app.start_shown(installed / "Dustrova.exe")
    app.toggle_startup_box()  # the uninstaller must take this value away
    assert poll_until(app.run_value, 20), "the installed copy writes no Run value"
    app.window.click("close")
    assert app.exit_status(30) == 0


def test_silent_uninstall_takes_everything_away(app, installed):
    assert app.prefix.uninstall_silently(lambda: not installed.exists()), "Program Files\\Dustrova stays"
    assert app.run_value() is None, "the Run value stays"
    assert not app.prefix.reg_key_exists(UNINSTALL_KEY), "the uninstall entry stays"
