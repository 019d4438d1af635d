"""The native windows of the installer and the uninstaller, read as a screen reader reads them.

tools/wine-windows.c, run inside the prefix, prints every visible top-level window with its controls as
JSON; a control is found by its class and text and clicked at its own centre, so a page whose layout
changes keeps its cases.
"""

import json
import re
import subprocess
from dataclasses import dataclass, field

from .waiting import poll_until, wait_for
from .wine import ROOT
from .xserver import Rect

READER_SOURCE = ROOT / "tools" / "wine-windows.c"


def build_reader(prefix):
    """Compiles the reader into the prefix's C: drive; returns its Windows path."""
    target = prefix.drive_c / "wine-windows.exe"
    subprocess.run(
        ["x86_64-w64-mingw32-gcc", "-O1", "-Wall", "-Wextra", "-o", str(target), str(READER_SOURCE)],
        check=True, capture_output=True, text=True, timeout=120,
    )
    return r"C:\wine-windows.exe"


@dataclass
class Control:
    cls: str
    text: str
    rect: Rect
    enabled: bool
    visible: bool
    checked: int = 0
    id: int = 0

    @classmethod
    def from_json(cls, d):
        return cls(
            d["class"], d["text"].strip(), Rect(d["x"], d["y"], d["width"], d["height"]),
            d["enabled"], d["visible"], d.get("checked", 0), d.get("id", 0),
        )


@dataclass
class Page:
    """One top-level window: its title and its visible controls."""

    title: str
    cls: str
    rect: Rect
    controls: list = field(default_factory=list)

    @property
    def texts(self):
        return [self.title] + [c.text for c in self.controls]

    def has_text(self, text):
        return any(text in t for t in self.texts)

    def matches(self, pattern):
        return any(re.search(pattern, t) for t in self.texts)

    def find(self, cls, text=None):
        """The first visible control of that class whose text is `text` (any text when None)."""
        for c in self.controls:
            if c.cls == cls and (text is None or c.text == text):
                return c
        return None

    def all(self, cls):
        return [c for c in self.controls if c.cls == cls]

    def below(self, control, cls="Static", within=20):
        """The first control of that class whose top lies just below `control`'s bottom."""
        for c in self.controls:
            if c.cls == cls and control.rect.bottom <= c.rect.y < control.rect.bottom + within:
                return c
        return None


class Pages:
    """Reads and drives the prefix's native windows on its display."""

    def __init__(self, prefix, display):
        self.prefix = prefix
        self.display = display
        self.reader = build_reader(prefix)

    def read(self):
        """Every visible top-level window with its visible controls; [] when a read comes back broken
        (Wine busy: the caller's wait reads again)."""
        result = self.prefix.run(self.reader, "list", timeout=60)
        try:
            windows = json.loads(result.out)["windows"]
        except (ValueError, KeyError):
            return []
        pages = []
        for w in windows:
            controls = [Control.from_json(c) for c in w["controls"] if c["visible"]]
            pages.append(Page(w["text"].strip(), w["class"], Rect(w["x"], w["y"], w["width"], w["height"]), controls))
        return pages

    def find(self, pattern):
        """The first visible window any of whose texts matches the regular expression; None when none does."""
        for page in self.read():
            if page.matches(pattern):
                return page
        return None

    def wait(self, pattern, timeout=90, accept=lambda page: True):
        """The window showing `pattern`, once it is there and reads the same twice in a row (a page still
        being filled in reads differently), and `accept` holds for it."""
        last = [None]

        def settled():
            page = self.find(pattern)
            same = page is not None and page == last[0] and accept(page)
            last[0] = page
            return page if same else None

        return wait_for(settled, timeout, f"a window showing /{pattern}/ (windows: {self.titles()})")

    def gone(self, pattern, timeout=30):
        return poll_until(lambda: self.find(pattern) is None, timeout)

    def titles(self):
        return [p.title for p in self.read()]

    def click(self, pattern, text, cls="Button", timeout=30):
        """Clicks the control of that class and text at its own centre, once the window showing `pattern`
        has it enabled."""
        page = self.wait(pattern, timeout, lambda p: (c := p.find(cls, text)) is not None and c.enabled)
        x, y = page.find(cls, text).rect.centre
        self.display.click_at(x, y)
        return page

    def type_into(self, pattern, text, cls="Edit", timeout=30):
        """Replaces the text of the window's first control of that class, key by key, as a user does."""
        page = self.wait(pattern, timeout, lambda p: p.find(cls) is not None)
        x, y = page.find(cls).rect.centre
        self.display.run(
            ["xdotool", "mousemove", str(x), str(y), "click", "1", "key", "End", "shift+Home", "BackSpace"],
            check=False,
        )
        self.display.type_text(text)
        wait_for(
            lambda: (p := self.find(pattern)) is not None and (e := p.find(cls)) is not None and e.text == text,
            30, f"the folder box reading {text!r}",
        )
