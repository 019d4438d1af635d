"""The real window as a screen reader meets it, read and driven through AT-SPI.

One X server (Xvfb picks a free display itself, -displayfd), one private session bus and one
Dustrova per module, over fixture folders of their own. Controls are found by role and name and
pressed through their action interface; every wait is a poll on a condition with a generous bound.
The cases run in file order over the one window: what it shows before a scan, the scan, then after.
"""

import contextlib
import ctypes
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import time
from pathlib import Path

import pytest

MISSING = [
    what
    for what, found in (
        ("python3-pyatspi", importlib.util.find_spec("pyatspi") is not None),
        ("Xvfb", shutil.which("Xvfb") is not None),
        ("dbus-daemon", shutil.which("dbus-daemon") is not None),
    )
    if not found
]
pytestmark = pytest.mark.skipif(bool(MISSING), reason="not installed: " + ", ".join(MISSING))

APP = Path(os.environ.get("DUSTROVA_EXE", Path(__file__).resolve().parents[2] / "build" / "app" / "Dustrova"))
START_BOUND = 60.0  # start-up of the X server, the buses and the window on a loaded machine
FIND_BOUND = 10.0  # a control the window already has, or shows after a press
RUN_BOUND = 60.0  # a scan of a few small folders

# Roles a user operates or reads; each must say what it is. Containers (filler, panel), the cards'
# frames and decorative images carry nothing to say.
CONTROL_ROLES = {
    "push button",
    "toggle button",
    "check box",
    "radio button",
    "progress bar",
    "text",
    "entry",
    "label",
    "scroll bar",
    "slider",
    "spin button",
    "combo box",
    "menu item",
}
STATE_WORDS = re.compile(r"dicentang|centang|checked|\d|—|,")
FIXTURE_FILES = 4
FIXTURE_FILE_BYTES = 64 * 1024


def poll(condition, bound, what):
    """Polls `condition` until it gives a true value or `bound` seconds pass; the value."""
    until = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > until:
            pytest.fail(f"not within {bound:.0f} s: {what}")
        time.sleep(0.05)


def end_with_us():
    """Run in each child before it starts: the child ends when this process does, even when it is killed."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def start_x_server(tmp):
    """Xvfb on a display it finds free and writes back: two runs on one machine never share one."""
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,),
        preexec_fn=end_with_us,
        stdout=subprocess.DEVNULL,
        stderr=open(tmp / "xvfb.log", "wb"),
    )
    os.close(write_fd)
    with os.fdopen(read_fd) as answer:
        number = answer.readline().strip()  # written once the server accepts clients
    if not number:
        server.kill()
        pytest.fail("Xvfb gave no display: " + (tmp / "xvfb.log").read_text(errors="replace"))
    return server, ":" + number


def start_session_bus(tmp, runtime):
    """A session bus of this module's own. The accessibility bus it starts when first asked for puts its
    socket in XDG_RUNTIME_DIR (else in ~/.cache, where two runs would share it): a folder of our own."""
    bus = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
        env=dict(os.environ, XDG_RUNTIME_DIR=str(runtime)),
        preexec_fn=end_with_us,
        stdout=subprocess.PIPE,
        stderr=open(tmp / "dbus.log", "wb"),
        text=True,
        start_new_session=True,
    )
    address = bus.stdout.readline().strip()
    if not address:
        bus.kill()
        pytest.fail("dbus-daemon gave no address: " + (tmp / "dbus.log").read_text(errors="replace"))
    return bus, address


def make_fixture(root):
    """The folders the rows measure; only the user's temporary folder holds anything."""
    folders = {
        "temp": root / "temp",
        "windows": root / "windows",
        "local": root / "local",
        "roaming": root / "roaming",
        "home": root / "home",
        "runtime": root / "runtime",
    }
    for folder in folders.values():
        folder.mkdir(parents=True)
    folders["runtime"].chmod(0o700)
    for sub in ("Temp", "Prefetch", "SoftwareDistribution/Download"):
        (folders["windows"] / sub).mkdir(parents=True)
    for i in range(FIXTURE_FILES):
        (folders["temp"] / f"junk{i}.tmp").write_bytes(b"x" * FIXTURE_FILE_BYTES)
    return folders


class Window:
    """The running program's accessible tree."""

    def __init__(self, atspi, app):
        self.atspi = atspi
        self.app = app

    def nodes(self, root=None):
        """Every accessible object under `root` (the application), depth first."""
        stack = [root or self.app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            stack.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))

    def find(self, role, name, bound=FIND_BOUND):
        def match():
            for node in self.nodes():
                if node.getRoleName() == role and node.name == name and self.showing(node):
                    return node
            return None

        return poll(match, bound, f"a showing {role} named {name!r}")

    def all_of(self, role):
        return [n for n in self.nodes() if n.getRoleName() == role and self.showing(n)]

    def showing(self, node):
        return node.getState().contains(self.atspi.STATE_SHOWING)

    def checked(self, node):
        return node.getState().contains(self.atspi.STATE_CHECKED)

    def press(self, node):
        """Presses `node` through its action interface, as a screen reader's activate does."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "Toggle", "click"):
            if wanted in names:
                assert action.doAction(names.index(wanted))
                return
        pytest.fail(f"{node.getRoleName()} {node.name!r} has no press action, only {names}")

    @staticmethod
    def text_of(node):
        text = node.queryText()
        return text.getText(0, text.characterCount)

    @staticmethod
    def value_of(node):
        return node.queryValue().currentValue

    def nameless_controls(self):
        found = []
        for node in self.nodes():
            role = node.getRoleName()
            if role in CONTROL_ROLES and not node.name.strip():
                found.append(f"{role} under {node.parent.getRoleName() if node.parent else '-'}")
        return found


@contextlib.contextmanager
def running_window(tmp_path_factory, name, environment=None):
    """The real program on an X server and a session bus of its own, over a fixture; `environment` changes the
    program's environment (a value of None takes a variable out). Yields the program's accessible tree."""
    if not os.access(APP, os.X_OK):
        pytest.fail(f"no program at {APP} (build first, or set DUSTROVA_EXE)")
    tmp = tmp_path_factory.mktemp(name)
    folders = make_fixture(tmp / "fixture")
    x_server, display = start_x_server(tmp)
    bus, address = start_session_bus(tmp, folders["runtime"])
    # This process talks to the same bus and display as the program; set before the binding starts.
    os.environ.update({"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": address})
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    import pyatspi

    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": display,
        "DBUS_SESSION_BUS_ADDRESS": address,
        "XDG_RUNTIME_DIR": str(folders["runtime"]),
        "HOME": str(folders["home"]),
        "TMPDIR": str(folders["temp"]),
        "TEMP": str(folders["temp"]),
        "TMP": str(folders["temp"]),
        "WINDIR": str(folders["windows"]),
        "LOCALAPPDATA": str(folders["local"]),
        "APPDATA": str(folders["roaming"]),
        "QT_QPA_PLATFORM": "xcb",
        "QT_ACCESSIBILITY": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
    }
    for variable, value in (environment or {}).items():
        if value is None:
            env.pop(variable, None)
        else:
            env[variable] = value
    program = subprocess.Popen(
        [str(APP)],
        env=env,
        stdout=open(tmp / "app.log", "wb"),
        stderr=subprocess.STDOUT,
        cwd=tmp,
        preexec_fn=end_with_us,
    )
    try:
        desktop = pyatspi.Registry.getDesktop(0)

        def our_app():
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == program.pid and app.childCount > 0:
                    return app
            assert program.poll() is None, "Dustrova ended at start: " + (tmp / "app.log").read_text(errors="replace")
            return None

        seen = Window(pyatspi, poll(our_app, START_BOUND, "Dustrova on the accessibility bus"))
        seen.find("push button", "SCAN", START_BOUND)
        yield seen
    finally:
        program.terminate()
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        os.killpg(bus.pid, signal.SIGTERM)  # the bus and the accessibility buses it started
        bus.wait()
        x_server.terminate()
        x_server.wait()


@pytest.fixture(scope="module")
def window(tmp_path_factory):
    with running_window(tmp_path_factory, "a11y") as seen:
        yield seen


def test_the_window_is_a_named_frame(window):
    frames = [window.app.getChildAtIndex(i) for i in range(window.app.childCount)]
    assert [(f.getRoleName(), f.name) for f in frames if window.showing(f)] == [("frame", "Dustrova")]


@pytest.mark.parametrize(
    "role,name",
    [
        ("push button", "Pengaturan"),
        ("push button", "Minimalkan"),
        ("push button", "Tutup"),
        ("push button", "SCAN"),
        ("push button", "BERSIHKAN"),
        ("progress bar", "Kemajuan"),
        ("text", "Log aktivitas"),
        ("label", "Status"),
        ("label", "Total sampah"),
        ("label", "Belum ada scan"),
        ("check box", "User Temp"),
        ("check box", "Windows Temp"),
        ("check box", "Prefetch"),
        ("check box", "Windows Update Cache"),
        ("check box", "Thumbnail Cache"),
        ("check box", "Recycle Bin"),
        ("check box", "Recent Files Log"),
    ],
)
def test_each_control_is_found_by_role_and_name(window, role, name):
    window.find(role, name)


def test_no_control_of_the_window_is_nameless(window):
    assert window.nameless_controls() == []


@pytest.mark.parametrize(
    "name,checked",
    [
        ("User Temp", True),
        ("Windows Temp", True),
        ("Prefetch", True),
        ("Windows Update Cache", True),
        ("Thumbnail Cache", True),
        ("Recycle Bin", False),
        ("Recent Files Log", True),
    ],
)
def test_a_box_says_its_state_as_state_and_its_size_apart(window, name, checked):
    box = window.find("check box", name)
    assert not STATE_WORDS.search(box.name), box.name
    assert window.checked(box) == checked
    assert box.description == "belum diukur"


def test_scan_reads_out_through_the_log_the_bar_and_the_rows(window):
    bar = window.find("progress bar", "Kemajuan")
    log = window.find("text", "Log aktivitas")
    assert window.value_of(bar) == 0.0
    assert bar.queryValue().maximumValue == 1.0
    assert "Tekan SCAN untuk memulai." in window.text_of(log)

    window.press(window.find("push button", "SCAN"))
    closing = poll(
        lambda: re.search(r"✓ Scan selesai\. Total: (.+)", window.text_of(log)),
        RUN_BOUND,
        "the scan's closing line in the log",
    )
    poll(lambda: window.value_of(bar) >= 1.0, RUN_BOUND, "the bar at 1")
    window.find("push button", "SCAN", RUN_BOUND)  # relabelled back from "MEMINDAI…"

    total = closing.group(1).strip()
    assert total not in ("0 B", ""), window.text_of(log)
    # Only the user's temporary folder holds files: its row, the total and the closing line agree.
    poll(lambda: window.find("check box", "User Temp").description == total, RUN_BOUND, "the row's size")
    assert window.find("label", "Total sampah").description == total
    assert window.find("check box", "Prefetch").description == "0 B"
    assert any(label.name.startswith("Scan terakhir ") for label in window.all_of("label"))
    assert window.find("check box", "User Temp").name == "User Temp"


def test_a_box_pressed_changes_its_state_and_the_total(window):
    box = window.find("check box", "User Temp")
    total = window.find("label", "Total sampah")
    before = total.description
    window.press(box)
    poll(lambda: not window.checked(box), RUN_BOUND, "User Temp cleared")
    poll(lambda: total.description != before, RUN_BOUND, "the total lowered")
    assert box.name == "User Temp"
    window.press(box)
    poll(lambda: window.checked(box), RUN_BOUND, "User Temp checked again")
    poll(lambda: total.description == before, RUN_BOUND, "the total back")


def test_the_settings_card_is_named_throughout_and_closes(window):
    window.press(window.find("push button", "Pengaturan"))
    startup = window.find("check box", "Jalankan saat Windows mulai")
    assert not window.checked(startup)  # no Run value off Windows
    window.find("push button", "Tutup pengaturan")
    window.find("label", "Pengaturan")
    assert window.nameless_controls() == []
    # The card's own "Tutup" shares the card with the box; the window's close button is in the title bar.
    done = poll(
        lambda: next((b for b in window.all_of("push button") if b.name == "Tutup" and b.parent == startup.parent), None),
        RUN_BOUND,
        "the card's Tutup button",
    )
    window.press(done)
    poll(lambda: not window.showing(startup), RUN_BOUND, "the card closed")
    window.find("push button", "SCAN")


# The places beyond the summary card, as the row table names them.
OTHER_PLACES = ["Browser Cache", "Delivery Optimization", "Shader Cache", "Error Reports"]


def test_the_other_places_card_is_named_throughout_and_closes(window):
    row = window.find("push button", "Tempat Lain")
    assert row.description not in ("", None)  # its total, or "belum diukur"
    window.press(row)
    close = window.find("push button", "Tutup tempat lain")
    assert window.nameless_controls() == []
    for name in OTHER_PLACES:
        box = window.find("check box", name)
        assert not window.checked(box), f"{name} is unchecked at start"
        assert not STATE_WORDS.search(box.name), box.name
    # The installation Windows alone removes: a button to Windows' own page, and no box.
    window.find(
        "push button",
        next(b.name for b in window.all_of("push button") if b.name.endswith(" lewat Pengaturan Windows")),
    )
    window.press(close)
    poll(lambda: not window.showing(close), RUN_BOUND, "the card closed")
    window.find("push button", "SCAN")
