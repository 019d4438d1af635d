"""What the program and its installer trust, under Wine, in one private prefix on a private X display.

Qt variables planted in HKCU\\Environment (where any program of the user can write) with a Qt platform
plugin in C:\\planted: the window shows all the same. The installer refuses a folder holding another
program, a folder outside Program Files and one that leaves it through "..": status 2, why on standard
error, nothing written; so is a folder reached through a folder link (a Unix link shows as a reparse point
under Wine, which makes no junctions). Installing twice gives one copy and one uninstall entry and closes a running
Dustrova; uninstalling leaves the user's own files (and so the folder) and takes everything the installer
wrote, and nothing through a folder of the install that was replaced by a link. Wine makes every user an administrator, so the program always runs here as the elevated copy does.
The installer's pages: test_installer.py.
"""

import os
import re
import shutil

import pytest

from harness.dustrova import Window
from harness.session import wine_on_display
from harness.waiting import poll_until
from harness.wine import RUN_KEY, UNINSTALL_KEY, UNINSTALL_ROOT

PLANTED_NAMES = [
    # As the report found them, and again in lower case: Windows finds a variable whatever its case.
    ("QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_PLUGIN_PATH"),
    ("qt_qpa_platform", "qt_qpa_platform_plugin_path", "qt_plugin_path"),
]

# Folders a silent install must refuse before Dustrova is installed: (name, /D= folder, a part of the
# Indonesian reason on standard error, or "").
REFUSED_FOLDERS = [
    ("a folder holding another program (Program Files\\Shared)", r"C:\Program Files\Shared", "Qt6Core.dll"),
    ("outside Program Files (C:\\Shared, holding another program)", r"C:\Shared", ""),
    ("outside Program Files (a new C:\\Dustrova)", r"C:\Dustrova", r"di bawah C:\Program Files"),
    ("outside Program Files written with forward slashes (C:/Dustrova)", "C:/Dustrova", "di bawah"),
    ("Program Files itself", r"C:\Program Files", ""),
    ("leaving Program Files through ..", r"C:\Program Files\..\Dustrova", ""),
    ("the other program's folder, written with a trailing \\", "C:\\Program Files\\Shared\\", ""),
    ("the other program's folder, written with a trailing .", r"C:\Program Files\Shared\.", ""),
]
# Below Program Files by their text, but through a folder link there: the files would go wherever it leads.
# (name, /D= folder, a part of the reason on standard error)
LINKED_FOLDERS = [
    ("through a folder link below Program Files (Program Files\\Linked\\Dustrova)", r"C:\Program Files\Linked\Dustrova",
     r"tautan (link atau junction) di C:\Program Files\Linked"),
    ("into a folder link itself (Program Files\\Linked)", r"C:\Program Files\Linked", "tautan"),
]
OTHER_PROGRAM = {"Qt6Core.dll": "other\n", "other.dll": "other\n", "platforms/qother.dll": "other\n"}
USER_FILES = {"notes.txt": "mine\n", "platforms/mine.dll": "mine\n"}


class Trust:
    def __init__(self, display, prefix, app_dir, setup_exe, kit, work):
        self.display = display
        self.prefix = prefix
        self.app_dir = app_dir
        self.kit = kit
        self.work = work
        self.drive_c = prefix.drive_c
        self.pf = self.drive_c / "Program Files"
        self.installed = self.pf / "Dustrova"
        self.start_menu = self.drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs/Dustrova.lnk"
        self.window = Window(display)
        self.app = None
        shutil.copy(setup_exe, self.drive_c / "dustrova-setup.exe")
        self.shipped = sorted(str(p.relative_to(app_dir)) for p in app_dir.rglob("*") if p.is_file())
        self.shipped_bytes = sum(p.stat().st_size for p in app_dir.rglob("*") if p.is_file())
        for shared in (self.pf / "Shared", self.drive_c / "Shared"):
            write_files(shared, OTHER_PROGRAM)

    def setup(self, *args):
        """The installer's exit status and standard error. Through cmd, so that "/D=C:\\Program Files\\x"
        reaches it unquoted: it reads /D= to the end of its command line and takes no quotes there."""
        result = self.prefix.cmd(" ".join([r"C:\dustrova-setup.exe", *args]))
        return result.code, result.err.strip()

    def snapshot(self):
        """Everything an install could touch: the Program Files trees, the drive's top, the Start menu, the
        uninstall entry."""
        seen = []
        for top in ("Program Files", "Program Files (x86)", "ProgramData/Microsoft/Windows/Start Menu"):
            for p in (self.drive_c / top).rglob("*"):
                st = p.lstat()
                seen.append(f"{p.relative_to(self.drive_c)} {st.st_size} {st.st_mtime_ns}")
        seen += sorted(os.listdir(self.drive_c))
        return sorted(seen) + [self.prefix.reg_query(UNINSTALL_KEY).out]

    def start(self, exe):
        self.app = self.prefix.start(exe, cwd=str(exe.parent), log=self.work / "app.log")

    def has_window(self):
        return self.window.find(viewable=True) is not None

    def stop(self):
        if self.app is None:
            return
        w = self.window.find(viewable=True)
        if w:
            self.display.run(["xdotool", "windowclose", str(w)], check=False)
        self.prefix.end(self.app, 30)  # ended by force when it does not close; each case starts a fresh copy
        self.app = None

    def entry(self, name):
        return self.prefix.reg_value(UNINSTALL_KEY, name)

    def installed_gone(self):
        return not (self.installed / "Dustrova.exe").exists() and not (self.installed / "Uninstall.exe").exists()


def write_files(folder, files):
    for rel, text in files.items():
        path = folder / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def whole(folder, files):
    try:
        return all((folder / rel).read_text() == text for rel, text in files.items())
    except OSError:
        return False


@pytest.fixture(scope="module")
def trust(work, app_dir, setup_exe, paths):
    with wine_on_display(work, ["1280x1024"]) as (display, prefix):
        t = Trust(display, prefix, app_dir, setup_exe, paths.kit, work)
        yield t
        t.stop()


# ---- Qt variables planted in the user's environment ----
@pytest.mark.parametrize("names", PLANTED_NAMES, ids=["upper case", "lower case"])
def test_planted_qt_variables_are_not_used(trust, names):
    plugin = os.path.join(trust.kit, "plugins", "platforms", "qminimal.dll")
    assert os.path.exists(plugin), f"no {plugin} (--kit)"
    planted = trust.drive_c / "planted"
    (planted / "platforms").mkdir(parents=True, exist_ok=True)
    shutil.copy(plugin, planted / "platforms")
    shutil.copy(plugin, planted)
    platform, plugin_path, plugins = names
    values = {platform: "minimal", plugin_path: r"C:\planted", plugins: r"C:\planted"}
    for name, value in values.items():
        trust.prefix.reg_add(r"HKCU\Environment", name, value)
    try:
        # The fixture holds: a new process of the user gets the planted variables.
        seen = trust.prefix.cmd("set QT_", timeout=60).out
        assert re.search(r"^QT_QPA_PLATFORM=minimal$", seen, re.M | re.I), f"not planted: {seen!r}"
        trust.start(trust.app_dir / "Dustrova.exe")
        assert poll_until(trust.has_window, 90), f"with {', '.join(names)} planted the window does not show"
    finally:
        trust.stop()
        for name in names:
            trust.prefix.reg_delete(r"HKCU\Environment", name)


# ---- The installer ----
def refused(trust, folder, reason):
    before = trust.snapshot()
    code, said = trust.setup("/S", f"/D={folder}")
    after = trust.snapshot()
    assert code == 2, f"status {code}"
    assert said.startswith("Dustrova:") and reason in said, f"standard error: {said!r}"
    assert before == after, f"changes: {sorted(set(before) ^ set(after))[:5]}"


@pytest.mark.parametrize("name,folder,reason", REFUSED_FOLDERS, ids=[c[0] for c in REFUSED_FOLDERS])
def test_install_refuses(trust, name, folder, reason):
    refused(trust, folder, reason)
    assert whole(trust.pf / "Shared", OTHER_PROGRAM) and whole(trust.drive_c / "Shared", OTHER_PROGRAM), (
        "the other program is not whole"
    )


@pytest.fixture
def folder_link(trust):
    """Program Files\\Linked, a folder link to Program Files\\Real, for one case."""
    real, link = trust.pf / "Real", trust.pf / "Linked"
    real.mkdir(exist_ok=True)
    link.symlink_to("Real")
    yield real
    link.unlink()


@pytest.mark.parametrize("name,folder,reason", LINKED_FOLDERS, ids=[c[0] for c in LINKED_FOLDERS])
def test_install_refuses_a_folder_link(trust, folder_link, name, folder, reason):
    refused(trust, folder, reason)
    assert list(folder_link.iterdir()) == [], "something went where the link leads"


def test_a_silent_install_writes_exactly_the_shipped_files(trust):
    code, _ = trust.setup("/S")
    assert code == 0 and poll_until(lambda: (trust.installed / "Dustrova.exe").exists(), 60), f"status {code}"
    written = sorted(
        str(p.relative_to(trust.installed)) for p in trust.installed.rglob("*")
        if p.is_file() and p.name not in ("Uninstall.exe", "installed-files.txt")
    )
    assert written == trust.shipped, "it writes exactly the shipped files, its uninstaller and the installed list"
    listed = sorted(
        line.replace("\\", "/") for line in (trust.installed / "installed-files.txt").read_text().splitlines() if line
    )
    assert listed == trust.shipped, "the installed list names exactly the shipped files"
    size = int(trust.entry("EstimatedSize") or "-1", 0)
    assert size == (trust.shipped_bytes + 1023) // 1024, "EstimatedSize (KiB) is the shipped files' size"


def test_a_second_install_closes_the_running_copy(trust):
    trust.prefix.reg_add(RUN_KEY, "Dustrova", r'"C:\Program Files\Dustrova\Dustrova.exe"')
    trust.start(trust.installed / "Dustrova.exe")
    assert poll_until(trust.has_window, 90), "the installed copy does not start"
    code, _ = trust.setup("/S")
    assert trust.prefix.end(trust.app, 30) is not None, "a second install did not close the running Dustrova"
    trust.app = None
    assert code == 0, f"a second install: status {code}"


def test_after_two_installs_one_copy_one_entry_and_the_run_value(trust):
    copies = [p for p in trust.drive_c.rglob("Dustrova.exe") if "Program Files" in str(p)]
    assert len(copies) == 1, copies
    listing = trust.prefix.reg_query(UNINSTALL_ROOT, recurse=True).out
    assert len(re.findall(r"DisplayName\s+REG_SZ\s+Dustrova$", listing, re.M)) == 1, "one uninstall entry"
    assert "Dustrova.exe" in (trust.prefix.reg_value(RUN_KEY, "Dustrova") or ""), "the Run value kept"


def test_with_dustrova_installed_a_second_folder_is_refused(trust):
    refused(trust, r"C:\Program Files\Dustrova2", "sudah terpasang di")


def test_uninstall_leaves_the_users_files(trust):
    write_files(trust.installed, USER_FILES)
    assert trust.prefix.uninstall_silently(trust.installed_gone)
    left = sorted(str(p.relative_to(trust.installed)) for p in trust.installed.rglob("*") if p.is_file())
    assert left == sorted(USER_FILES), "uninstall takes every file the installer wrote and leaves the user's"
    assert not trust.prefix.reg_key_exists(UNINSTALL_KEY), "the uninstall entry stays"
    assert not trust.start_menu.exists(), "the Start-menu shortcut stays"


def test_a_new_install_goes_into_the_folder_the_users_files_kept(trust):
    code, _ = trust.setup("/S")
    assert code == 0, f"status {code}"
    assert whole(trust.installed, USER_FILES), "the user's files changed"
    assert trust.prefix.uninstall_silently(trust.installed_gone)


def test_an_install_with_forward_slashes_goes_into_that_folder(trust):
    fwd = trust.pf / "Fwd"
    code, _ = trust.setup("/S", "/D=C:/Program Files/Fwd")
    assert code == 0 and (fwd / "Dustrova.exe").is_file() and not (trust.installed / "Dustrova.exe").exists()
    assert trust.entry("InstallLocation") == r"C:\Program Files\Fwd"
    assert trust.prefix.uninstall_silently(lambda: not fwd.exists()), "it does not uninstall from there"


def test_the_uninstaller_takes_nothing_through_a_folder_replaced_by_a_link(trust):
    linkcase, elsewhere = trust.pf / "Linkcase", trust.drive_c / "Elsewhere"
    code, _ = trust.setup("/S", r"/D=C:\Program Files\Linkcase")
    assert code == 0 and (linkcase / "styles").is_dir(), f"an install into Program Files\\Linkcase: status {code}"
    try:
        elsewhere.mkdir()
        shutil.move(str(linkcase / "styles"), str(elsewhere / "styles"))
        (linkcase / "styles").symlink_to("../../Elsewhere/styles")
        files = sorted(str(p.relative_to(elsewhere)) for p in elsewhere.rglob("*") if p.is_file())
        assert files, "the folder the link leads to holds nothing to lose"
        gone = lambda: not (linkcase / "Dustrova.exe").exists() and not (linkcase / "Uninstall.exe").exists()
        assert trust.prefix.uninstall_silently(gone), "the uninstaller of an install with a linked folder stops"
        assert sorted(str(p.relative_to(elsewhere)) for p in elsewhere.rglob("*") if p.is_file()) == files, (
            "it removed what the link leads to"
        )
        assert (linkcase / "styles").is_symlink(), "it removed the link itself"
    finally:
        shutil.rmtree(linkcase, ignore_errors=True)
        shutil.rmtree(elsewhere, ignore_errors=True)


def test_the_other_programs_are_whole_after_all_this(trust):
    assert whole(trust.pf / "Shared", OTHER_PROGRAM) and whole(trust.drive_c / "Shared", OTHER_PROGRAM)
