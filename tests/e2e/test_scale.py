"""The real Dustrova.exe under Wine at every display scale and on two monitors.

For each LogPixels value (96, 120, 144, 192 = 100, 125, 150, 200 %) on 1920 × 1080, 2560 × 1440 and
3840 × 2160 screens the window lies wholly on the screen, is centred when it fits, is 560 × scale pixels
wide, and its rounded region matches its size. On two monitors side by side (Xephyr +xinerama) it is
centred on the primary one and whole after being moved to the other, lower one, its corners still rounded.
With the cross build's scale_tests.exe at hand, that program runs too at 150 and 200 % on 1920 × 1080.

What Wine cannot show: a monitor whose scale differs from another's (Wine has one LogPixels for all
monitors), nor the scale changing while the program runs; tests/chrome/scale_test.cpp covers both offscreen.
The cases are measured once each, then judged one check at a time.
"""

import os

import pytest

from harness import gtest
from harness.dustrova import HEIGHT, WIDTH, Window, corner_inside
from harness.waiting import poll_until
from harness.wine import Prefix
from harness.xserver import Display, Rect

SCALES = [int(s) for s in os.environ.get("SCALES", "96 120 144 192").split()]
SCREENS = os.environ.get("SCREENS", "1920x1080 2560x1440 3840x2160").split()
CASES = [(screen, dpi) for screen in SCREENS for dpi in SCALES]
CASE_IDS = [f"{dpi * 100 // 96}% on {screen}" for screen, dpi in CASES]
SCALE_TESTS_AT = [(s, d) for s, d in CASES if s == "1920x1080" and d in (144, 192)]
# The primary 1920 × 1080 on the left, a 1366 × 768 laptop screen to its right: at 125 % lower than the
# window, which then takes the height that screen allows.
TWO_MONITORS = ["1920x1080", "1366x768"]
TWO_MONITOR_SCALES = [96, 120]
BLACK = (0, 0, 0)  # the root behind the window's cut corners


def scaled(n, dpi):
    return (n * dpi + 48) // 96


def corner_in(dpi):
    return corner_inside(scaled(WIDTH, dpi))


class Scale:
    def __init__(self, work, app_dir, paths, screenshot):
        self.work = work
        self.exe = app_dir / "Dustrova.exe"
        self.paths = paths
        self.screenshot_path = screenshot
        self.display = None
        self.screens = None
        self.process = None
        self.measured = {}
        self.use(["1920x1080"])
        # Made with the display up, so windows go to X and Wine keeps this desktop's size.
        self.prefix = Prefix(work / "prefix", self.display)

    def use(self, screens):
        """A private X server with these screens (one: Xvfb; two: Xephyr with Xinerama inside an Xvfb)."""
        if self.screens == screens:
            return
        self.stop_app()
        if self.display:
            self.display.stop()
        self.display = Display(str(self.work), screens)
        self.screens = screens
        if getattr(self, "prefix", None):
            self.prefix.env["DISPLAY"] = self.display.name

    def stop_app(self):
        if getattr(self, "prefix", None):
            self.prefix.close()  # the program and every other process of the prefix
        self.process = None

    def start(self, dpi, screen_height):
        """Sets the scale, starts the program and waits for its window to settle; returns the window."""
        self.stop_app()
        self.prefix.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", str(dpi), "REG_DWORD")
        self.process = self.prefix.start(self.exe, cwd=str(self.exe.parent), log=self.work / "app.log")
        window = Window(self.display)
        window.wait_shown(120)
        window.wait_settled(60, corner_in(dpi), screen_height)
        return window

    def _once(self, key, measure):
        """A case measured once: its figures, or the failure every check of it then reports."""
        if key not in self.measured:
            try:
                self.measured[key] = measure()
            except Exception as e:  # noqa: BLE001 - the checks report it
                self.stop_app()
                self.measured[key] = {"error": f"{type(e).__name__}: {e}"}
        m = self.measured[key]
        assert "error" not in m, m.get("error")
        return m

    def measure(self, screen, dpi):
        return self._once((screen, dpi), lambda: self._measure(screen, dpi))

    def measure_two_monitors(self, dpi):
        return self._once(("two", dpi), lambda: self._measure_two_monitors(dpi))

    def _measure(self, screen, dpi):
        key = (screen, dpi)
        self.use([screen])
        sw, sh = (int(n) for n in screen.split("x"))
        window = self.start(dpi, sh)
        r = window.rect
        m = {"rect": r, "screen": (sw, sh),
             "rounded": window.rounded(r, corner_in(dpi), sh, BLACK)}
        if self.screenshot_path and key == ("1920x1080", 144):
            self.display.move_pointer(0, 0)
            self.display.steady_picture(r, 20, "the window to stop redrawing")
            m["screenshot"] = self.display.screenshot(r, self.screenshot_path)
        if key in SCALE_TESTS_AT and (self.paths.build / "scale_tests.exe").exists():
            self.stop_app()
            m["scale_tests"] = gtest.run(self.prefix, self.paths.kit, str(self.paths.build / "scale_tests.exe"),
                                         str(self.paths.build), 300)
        self.stop_app()
        return m

    def _measure_two_monitors(self, dpi):
        self.use(TWO_MONITORS)
        window = self.start(dpi, 1080)
        m = {"start": window.rect}
        # Moved onto the other monitor, its top at that monitor's top, by the window system, as a window
        # manager would move it: it then fits that monitor's height.
        target = Rect(1920, 0, 1366, 768)
        self.display.run(["xdotool", "windowmove", str(window.id), str(1920 + (1366 - m["start"].width) // 2), "0"],
                         check=False)
        poll_until(lambda: (r := window.rect) is not None and r.inside(target), 30)
        m["moved"] = window.rect
        window.wait_settled(30, corner_in(dpi), 1080)
        m["after"] = window.rect
        m["rounded"] = window.rounded(m["after"], corner_in(dpi), 1080, BLACK)
        self.stop_app()
        return m


@pytest.fixture(scope="module")
def scale(work, app_dir, paths, request):
    s = Scale(work, app_dir, paths, request.config.getoption("--scale-screenshot"))
    yield s
    s.stop_app()
    s.display.stop()


# ---- One monitor at every scale ----
@pytest.mark.parametrize("screen,dpi", CASES, ids=CASE_IDS)
def test_width_follows_the_scale(scale, screen, dpi):
    assert scale.measure(screen, dpi)["rect"].width == scaled(WIDTH, dpi)


@pytest.mark.parametrize("screen,dpi", CASES, ids=CASE_IDS)
def test_wholly_on_the_screen(scale, screen, dpi):
    m = scale.measure(screen, dpi)
    r, (sw, sh) = m["rect"], m["screen"]
    if r.inside(Rect(0, 0, sw, sh)):
        return
    # Windows offers a scale only while the screen keeps about 600 logical lines (175 % at most on 1080
    # lines); below that even the shortest window, its log three lines high, is taller. Its top-left
    # stays on the screen.
    logical_h = sh * 96 // dpi
    assert logical_h < 600 and r.x >= 0 and r.y == 0 and r.right <= sw, f"{r} on {sw}×{sh}"


@pytest.mark.parametrize("screen,dpi", CASES, ids=CASE_IDS)
def test_centred_or_from_the_top(scale, screen, dpi):
    m = scale.measure(screen, dpi)
    r, (sw, sh) = m["rect"], m["screen"]
    full_h = scaled(HEIGHT, dpi)
    if r.height == full_h:
        # Centred to within the pixel that logical → device rounding may add.
        cx, cy = (sw - r.width) // 2, (sh - r.height) // 2
        assert abs(r.x - cx) <= 1 and abs(r.y - cy) <= 1, f"at ({r.x}, {r.y}), expected ({cx}, {cy})"
    else:
        assert r.height < full_h and r.y == 0, f"{r.height} of {full_h} pixels high at y = {r.y}"


@pytest.mark.parametrize("screen,dpi", CASES, ids=CASE_IDS)
def test_region_is_rounded_at_its_size(scale, screen, dpi):
    assert scale.measure(screen, dpi)["rounded"], f"the corners of the {scale.measure(screen, dpi)['rect']} window are not cut"


def test_screenshot_at_150_percent(scale, request, note):
    path = request.config.getoption("--scale-screenshot")
    if not path:
        pytest.skip("no --scale-screenshot given")
    if "1920x1080" not in SCREENS or 144 not in SCALES:
        pytest.skip("150 % on 1920 × 1080 is not among the cases")
    assert scale.measure("1920x1080", 144).get("screenshot"), "no picture taken"
    note(f"the window at 150 %: {path}")


@pytest.mark.parametrize("screen,dpi", SCALE_TESTS_AT, ids=[f"{d * 100 // 96}%" for _, d in SCALE_TESTS_AT])
def test_scale_tests_program(scale, note, screen, dpi):
    m = scale.measure(screen, dpi)
    if "scale_tests" not in m:
        pytest.skip("no scale_tests.exe in the cross build")
    report = m["scale_tests"]
    note(report.summary() + f" at {dpi * 100 // 96} %")
    assert report.code == 0 and report.complete, report.explain()


# ---- Two monitors ----
@pytest.mark.parametrize("dpi", TWO_MONITOR_SCALES, ids=[f"{d * 100 // 96}%" for d in TWO_MONITOR_SCALES])
def test_two_monitors_centred_on_the_primary(scale, dpi):
    r = scale.measure_two_monitors(dpi)["start"]
    cx, cy = (1920 - r.width) // 2, (1080 - r.height) // 2
    assert abs(r.x - cx) <= 1 and abs(r.y - cy) <= 1, f"at ({r.x}, {r.y}), expected ({cx}, {cy})"


@pytest.mark.parametrize("dpi", TWO_MONITOR_SCALES, ids=[f"{d * 100 // 96}%" for d in TWO_MONITOR_SCALES])
def test_two_monitors_whole_on_the_other_after_a_move(scale, dpi):
    r = scale.measure_two_monitors(dpi)["moved"]
    assert r is not None and r.inside(Rect(1920, 0, 1366, 768)), r


@pytest.mark.parametrize("dpi", TWO_MONITOR_SCALES, ids=[f"{d * 100 // 96}%" for d in TWO_MONITOR_SCALES])
def test_two_monitors_still_rounded_at_the_new_size(scale, dpi):
    assert scale.measure_two_monitors(dpi)["rounded"]
