"""The real Dustrova window under Wine, seen from outside.

Qt draws its widgets itself: the window has no native controls to read. It is found by its title and
its size; its controls are reached at their places in its layout, scaled with the window, and what it
shows is read from its activity log through the clipboard (select all, copy; Wine hands the clipboard to
X). The controls' own behaviour is the Qt test programs' to check (tests/e2e/test_qt_programs.py runs them
under Wine).
"""

import subprocess
import zipfile
from pathlib import Path

from .waiting import poll_until, wait_for
from .xserver import Rect

TITLE = "^Dustrova$"
WIDTH, HEIGHT = 560, 778  # the window at 100 %, without a system frame

# Places inside the 560 × 778 window, from its layout: caption buttons 44 × 30 at the right of a
# 44-pixel title bar, the two run buttons under the summary card (its seven rows and Tempat Lain), the log
# at the bottom; the settings
# card centred over the whole window. One table, so that a layout change is one edit here.
LAYOUT = {
    "gear": (439, 22),
    "minimize": (485, 22),
    "close": (531, 22),
    "scan": (144, 467),
    "clean": (414, 467),
    "log": (279, 700),
    "startup_box": (120, 324),
    "close_settings": (278, 487),
}


def human(n):
    """The program's size text: B whole, KB and MB with one decimal, GB and TB with two."""
    if n < 1024:
        return f"{n} B"
    for unit, digits in (("KB", 1), ("MB", 1), ("GB", 2)):
        n /= 1024
        if n < 1024:
            return f"{n:.{digits}f} {unit}"
    return f"{n / 1024:.2f} TB"


def corner_inside(width):
    """How far in along a corner's diagonal a point lies inside the rounded region: 30 % of the radius."""
    return width // 20 // 2 // 2 + 1


def unpack_portable(zip_path, into):
    """The portable zip unpacked; returns the folder holding Dustrova.exe."""
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(into)
    found = sorted(Path(into).rglob("Dustrova.exe"))
    assert found, f"no Dustrova.exe in {zip_path}"
    return found[0].parent


class Window:
    """The program's top-level window on a display: found by title, told from its tray menu (which has
    the same name) by its size."""

    def __init__(self, display, min_width=200):
        self.display = display
        self.min_width = min_width
        self.id = None

    def find(self, viewable=None):
        """The widest window named Dustrova (at least min_width wide); None when there is none."""
        best, most = None, self.min_width
        for w in self.display.search("--name", TITLE):
            info = self.display.info(w)
            if info and info["rect"].width >= most and (viewable is None or info["viewable"] == viewable):
                best, most = w, info["rect"].width
        return best

    def wait_shown(self, timeout=120):
        self.id = wait_for(lambda: self.find(viewable=True), timeout, "the Dustrova window on the screen")
        return self.id

    @property
    def rect(self):
        return self.display.rect(self.id)

    @property
    def viewable(self):
        return self.id is not None and self.display.viewable(self.id)

    def wait_hidden(self, timeout=20):
        return poll_until(lambda: not self.viewable, timeout)

    def wait_viewable(self, timeout=20):
        return poll_until(lambda: self.viewable, timeout)

    def count_shown(self, width=WIDTH):
        return sum(
            1
            for w in self.display.search("--name", TITLE)
            if (i := self.display.info(w)) and i["viewable"] and i["rect"].width == width
        )

    # ---- the window's shape ----
    def rounded(self, rect=None, corner_in=None, screen_height=None, behind=None):
        """The window's region: its very corners show what is behind it, a point `corner_in` pixels in
        along each corner's diagonal (default: 30 % of the corner's radius, which is a 40th of the width)
        and its edges' middles are its own. Judged by its top corners when it hangs over the screen's
        bottom edge."""
        rect = rect or self.rect
        if rect is None:
            return False
        if corner_in is None:
            corner_in = corner_inside(rect.width)
        picture = self.display.grab(Rect(rect.x - 4, rect.y - 4, rect.width + 8, rect.height + 8))
        if picture is None:
            return False
        if behind is None:
            behind = picture.pixel(max(rect.x - 3, 0), max(rect.y - 3, 0))
        x, y, w, h = rect.x, rect.y, rect.width, rect.height
        cut = [(x, y), (x + w - 1, y)]
        inside = [(x + corner_in, y + corner_in), (x + w - 1, y + h // 4)]
        if screen_height is None or y + h <= screen_height:
            cut += [(x, y + h - 1), (x + w - 1, y + h - 1)]
            inside += [(x + w - 1 - corner_in, y + h - 1 - corner_in), (x + w // 2, y + h - 1)]
        return all(picture.pixel(*p) == behind for p in cut) and all(
            picture.pixel(*p) not in (behind, None) for p in inside
        )

    def wait_settled(self, timeout=60, corner_in=None, screen_height=None):
        """The start-up fixes done (hide, show, centre, icon, then the rounded region last): the same
        place twice in a row, on the screen, with its corners cut. False when that does not come."""
        last = [None]

        def settled():
            info = self.display.info(self.id) if self.id else None
            rect = info["rect"] if info and info["viewable"] else None
            same = rect is not None and rect == last[0]
            last[0] = rect
            return same and self.rounded(rect, corner_in, screen_height)

        return poll_until(settled, timeout)

    # ---- its controls, at their places in the layout ----
    def point(self, name):
        x, y = LAYOUT[name]
        scale = (self.rect.width / WIDTH) if self.rect else 1
        return round(x * scale), round(y * scale)

    def click(self, name, button=1):
        self.display.click_in(self.id, *self.point(name), button=button)

    def picture(self):
        return self.display.grab(self.rect)

    def click_and_redraw(self, name, timeout=20):
        """Clicks a control and waits until the window has redrawn and stopped changing (a card that
        opens or closes, a box that ticks)."""
        before = self.picture()
        self.click(name)
        wait_for(lambda: self.picture() != before, timeout, f"the window to redraw after a click on {name}")
        self.display.steady_picture(self.rect, timeout, f"the window to settle after a click on {name}")

    def read_log(self):
        """The activity log's text: a click into it, select all and copy, then the clipboard once the
        copy has replaced the mark put there before."""
        mark = "dustrova-e2e: nothing copied yet"
        subprocess.run(
            ["xclip", "-selection", "clipboard", "-i"], input=mark, text=True, env=self.display.env(), timeout=30
        )
        self.click("log")
        self.display.keys(self.id, "ctrl+a", "ctrl+c")

        def copied():
            text = self.display.out("xclip", "-o", "-selection", "clipboard", timeout=10).replace("\r", "")
            return text if text and text != mark else None

        return poll_until(copied, 20) or ""

    def wait_log(self, text, timeout=120):
        """The log once it holds `text`; raises when it does not within the bound."""
        found = [""]

        def has():
            found[0] = self.read_log()
            return text in found[0]

        wait_for(has, timeout, f"the log to show {text!r} (last read: {found[0][-300:]!r})")
        return found[0]


def tray_icon(display):
    """The icon docked in trayer's panel, as a Rect; None when none is docked."""
    panels = display.search("--classname", "^panel$")
    if not panels:
        return None
    for child in display.children(panels[0]):
        rect = display.rect(child)
        if rect and rect.width > 4:
            return rect
    return None


def tray_menu(display, window_id):
    """The tray menu's window (named Dustrova too, smaller than the window), as a Rect; None when none."""
    for m in display.search("--onlyvisible", "--name", TITLE):
        if m == window_id:
            continue
        rect = display.rect(m)
        if rect and 60 < rect.width < WIDTH and rect.height > 20:
            return rect
    return None
