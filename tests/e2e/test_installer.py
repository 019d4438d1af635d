"""The installer and its uninstaller by their pages, as a user meets them, under Wine on a private
1366 × 768 display with the fonts every test prefix has. Each page is read as JSON through
tools/wine-windows.c and driven at its controls' own centres; every page seen must lie on the screen and
show Indonesian texts (checked at the end, page by page), and a picture of each goes to --shots.

The story: a new install (the project's own side picture; a refused folder says why under the folder box and
Instal goes off; the finish page's folder on a line of its own); the same version again over the running
copy (offered as installing it again, not as an update); over an older version (the update offered, and
left); uninstalling while Dustrova hides in the tray; installing again beside the user's
file; uninstalling while another program holds a file open, then Wine's restart.
"""

import re
import shutil
import tempfile
from pathlib import Path

import pytest

from harness.dustrova import Window
from harness.pages import Pages
from harness.session import wine_on_display
from harness.waiting import poll_until, wait_for
from harness.wine import UNINSTALL_KEY

SCREEN = (1366, 768)

# The pages, by a text each shows.
WELCOME = "Selamat datang"
FOLDER = "Dustrova dipasang ke folder"
FINISHED = "Jalankan Dustrova"
UPGRADE_WELCOME = r"sudah terpasang di folder:\s*C:.Program Files.Dustrova"
UPDATE_WELCOME = "memperbaruinya ke versi 1.0"
LEAVE_QUESTION = "yakin ingin menghentikan"
# The installed folder on a line of its own (the welcome page over an installed copy, the finish page).
FOLDER_ON_ITS_LINE = re.compile(r"di folder:[ \t]*\r?\n[ \t]*C:\\Program Files\\Dustrova[ \t]*(\r?\n|$)")
CLOSE_QUESTION = "Tutup Dustrova sekarang"
UNINSTALL_CONFIRM = "Dustrova akan dihapus dari folder"
UNINSTALL_CLOSE_QUESTION = "Dustrova perlu ditutup sebelum dihapus"
UNINSTALLED = "Dustrova sudah dihapus dari komputer"
UNINSTALLED_AT_RESTART = "dihapus saat komputer dimulai ulang"
# Their controls' texts.
NEXT, INSTALL, FINISH, RUN_BOX, REMOVE = "&Lanjut >", "&Instal", "&Selesai", "&Jalankan Dustrova", "&Hapus"
CANCEL = "Batalkan"
RESTART_NOW, RESTART_LATER = "Mulai ulang sekarang", "Saya akan memulai ulang nanti"
FOLDER_GROUP = "Lokasi instalasi"  # the group box whose line below says why a folder is refused

# The folder page's answer to a typed folder: (name, folder, a part of the reason under the box, or None
# for an accepted folder with Instal on).
FOLDER_CASES = [
    ("another program's folder", r"C:\Program Files\Shared", "Qt6Core.dll"),
    ("through a folder link", r"C:\Program Files\Linked\Dustrova", r"tautan (link atau junction) di C:\Program Files\Linked"),
    ("outside Program Files", r"C:\Elsewhere", r"di bawah C:\Program Files"),
    ("back to Program Files\\Dustrova", r"C:\Program Files\Dustrova", None),
]

# The page's picture is the project's own (packaging/side.bmp, in the window's colours), not the installer
# system's: its cyan and its background colour each fill at least this many of the page's pixels.
SIDE_COLOURS = [(0x1E, 0xD0, 0xF0), (0x0B, 0x10, 0x20)]
SIDE_PIXELS = 500

# The English a page would show if a text were left untranslated.
ENGLISH = re.compile(
    r"(^|[^A-Za-z])(Next|Back|Cancel|Install|Installing|Installation|Uninstall|Uninstalling|Browse|Finish|Close"
    r"|Setup|Nullsoft|Space required|Space available|Destination|Completed|Please|Click|Show details|Run|Reboot)"
    r"([^A-Za-z]|$)"
)

# Every page the story meets, in order: its pictures and the checks at the end are named by these.
SEEN = {}
PAGE_NAMES = [
    "install: welcome", "install: folder", "install: folder refused (another program)", "install: finished",
    "upgrade: welcome", "upgrade: question before closing Dustrova", "upgrade: question again", "upgrade: finished",
    "update: welcome", "update: the question before leaving",
    "uninstall: confirm", "uninstall: question before closing Dustrova", "uninstall: finished",
    "reinstall: welcome", "reinstall: folder", "reinstall: finished",
    "uninstall, file held: confirm", "uninstall, file held: finished",
]


class Installer:
    def __init__(self, display, prefix, setup_exe, work, shots):
        self.display = display
        self.prefix = prefix
        self.work = work
        self.shots = shots
        self.pages = Pages(prefix, display)
        self.drive_c = prefix.drive_c
        self.installed = self.drive_c / "Program Files" / "Dustrova"
        self.window = Window(display)
        self.app = None
        self.hold = None
        shutil.copy(setup_exe, self.drive_c / "dustrova-setup.exe")
        # Another program's folder below Program Files, for the folder page to refuse; and a folder link there
        # (a Unix link shows as a reparse point under Wine), which would put the files wherever it leads.
        (self.drive_c / "Program Files/Shared").mkdir(parents=True)
        (self.drive_c / "Program Files/Shared/Qt6Core.dll").write_text("other\n")
        (self.drive_c / "Real").mkdir()
        (self.drive_c / "Program Files/Linked").symlink_to("../Real")

    def see(self, name, pattern, timeout=90):
        """Waits for the page, keeps it for the checks at the end and takes its picture."""
        page = self.pages.wait(pattern, timeout)
        SEEN[name] = page
        shot = f"{len(SEEN):02d}-{re.sub(r'[^A-Za-z0-9]+', '-', name).strip('-')}.png"
        self.display.screenshot(page.rect, str(self.shots / shot))
        return page

    def side_picture(self, page):
        """Whether the page shows the project's side picture: enough pixels of each of its colours."""
        picture = self.display.grab(page.rect)
        if picture is None:
            return False
        data = picture.data
        counts = {c: 0 for c in SIDE_COLOURS}
        for i in range(0, len(data) - 2, 3):
            c = (data[i], data[i + 1], data[i + 2])
            if c in counts:
                counts[c] += 1
        return all(n >= SIDE_PIXELS for n in counts.values())

    def start_setup(self):
        self.prefix.start(r"C:\dustrova-setup.exe", cwd=str(self.drive_c), log=self.work / "setup.log")

    def start_uninstaller(self):
        program = self.prefix.uninstaller()
        assert program, "no uninstall entry"
        self.prefix.start(program, log=self.work / "uninstall.log")

    def answer(self, pattern, n):
        """A message box's first (yes) or second (no) button. Its buttons are the system's (Yes and No on an
        English Windows, Ya and Tidak on an Indonesian one); its question is the installer's."""
        page = self.pages.wait(pattern, 30, lambda p: len(p.all("Button")) >= n)
        self.display.click_at(*page.all("Button")[n - 1].rect.centre)

    def reason(self, page):
        group = page.find("Button", FOLDER_GROUP)
        line = page.below(group) if group else None
        return line.text if line else ""

    def folder_answer(self, want):
        """The folder page once it answers as `want` says: a reason holding it with Instal off, or (None)
        no reason with Instal on."""
        def ok(page):
            button = page.find("Button", INSTALL)
            if button is None:
                return False
            if want is None:
                return self.reason(page) == "" and button.enabled
            return want in self.reason(page) and not button.enabled

        return self.pages.wait(FOLDER, 20, ok)

    def dustrova_shown(self):
        return self.window.find(viewable=True) is not None

    def installed_files(self):
        if not self.installed.exists():
            return []
        return sorted(str(p.relative_to(self.installed)) for p in self.installed.rglob("*") if p.is_file())

    def entry_there(self):
        return self.prefix.reg_key_exists(UNINSTALL_KEY)

    def untick_and_finish(self, pattern=FINISHED):
        page = self.pages.click(pattern, RUN_BOX)
        self.pages.wait(pattern, 20, lambda p: (b := p.find("Button", RUN_BOX)) is not None and b.checked == 0)
        self.pages.click(pattern, FINISH)
        assert self.pages.gone(pattern, 60), "the finish page stays"
        return page


@pytest.fixture(scope="module")
def inst(work, setup_exe, request, note):
    shots = request.config.getoption("--shots")
    shots = tempfile.mkdtemp(prefix="dustrova-installer-pages.") if shots is None else shots
    shots = Path(shots)
    shots.mkdir(parents=True, exist_ok=True)
    with wine_on_display(work, [f"{SCREEN[0]}x{SCREEN[1]}"], tray=True) as (display, prefix):
        i = Installer(display, prefix, setup_exe, work, shots)
        yield i
        if i.hold is not None:
            i.hold.kill()
    note(f"the installer's pages' pictures: {shots}")


# ---- A new install, by its pages ----
def test_install_welcome_leads_to_the_folder_page(inst):
    inst.start_setup()
    page = inst.see("install: welcome", WELCOME, 120)
    assert inst.side_picture(page), "the side picture is not the project's own, in the window's colours"
    inst.pages.click(WELCOME, NEXT)
    page = inst.see("install: folder", FOLDER)
    assert "Dustrova 1.0" in page.texts, "the branding reads \"Dustrova 1.0\""


def test_install_folder_the_default_is_accepted(inst):
    inst.folder_answer(None)


@pytest.mark.parametrize("name,folder,reason", FOLDER_CASES, ids=[c[0] for c in FOLDER_CASES])
def test_install_folder_page_answers(inst, name, folder, reason):
    inst.pages.type_into(FOLDER, folder)
    inst.folder_answer(reason)
    if reason == "Qt6Core.dll":
        inst.see("install: folder refused (another program)", FOLDER)


def test_install_finishes_and_starts_dustrova(inst):
    inst.pages.click(FOLDER, INSTALL)
    page = inst.see("install: finished", FINISHED, 180)
    assert (inst.installed / "Dustrova.exe").is_file()
    assert any(FOLDER_ON_ITS_LINE.search(t) for t in page.texts), "the finish page's folder is not on a line of its own"
    assert inst.side_picture(page), "the finish page's side picture is not the project's own"
    # "Jalankan Dustrova" is ticked: Selesai starts the program.
    inst.pages.click(FINISHED, FINISH)
    inst.window.wait_shown(120)
    # The window's start-up fixes hide and show it again just after it appears.
    inst.window.wait_settled(60)


# ---- An upgrade over the running copy ----
def test_upgrade_welcome_leads_straight_to_instal(inst):
    assert inst.dustrova_shown(), "no running Dustrova after the install"
    # What the version before wrote and this one no longer ships, and a file of the user's.
    (inst.installed / "old-plugin.dll").write_text("old\n")
    with open(inst.installed / "installed-files.txt", "ab") as f:
        f.write(b"old-plugin.dll\r\n")
    (inst.installed / "notes.txt").write_text("mine\n")
    inst.start_setup()
    page = inst.see("upgrade: welcome", UPGRADE_WELCOME, 120)
    assert any(FOLDER_ON_ITS_LINE.search(t) for t in page.texts), "the folder is not on a line of its own"
    # The same version is installed again, not updated.
    assert page.has_text("memasangnya lagi") and not page.has_text("memperbarui"), page.texts
    # The folder is fixed: the welcome page is the last before the files are written.
    assert (b := page.find("Button", INSTALL)) is not None and b.enabled


def test_upgrade_no_to_the_question_keeps_dustrova(inst):
    inst.pages.click(UPGRADE_WELCOME, INSTALL)
    inst.see("upgrade: question before closing Dustrova", CLOSE_QUESTION)
    inst.answer(CLOSE_QUESTION, 2)
    assert inst.pages.gone(CLOSE_QUESTION, 20), "after \"no\" the question stays"
    inst.pages.wait(UPGRADE_WELCOME, 30, lambda p: (b := p.find("Button", INSTALL)) is not None and b.enabled)
    assert inst.dustrova_shown(), "Dustrova does not run on after \"no\""


def test_upgrade_yes_closes_dustrova_and_replaces_the_old_version(inst):
    inst.pages.click(UPGRADE_WELCOME, INSTALL)
    inst.see("upgrade: question again", CLOSE_QUESTION)
    assert inst.dustrova_shown(), "Dustrova does not run while the question is open"
    inst.answer(CLOSE_QUESTION, 1)
    assert poll_until(lambda: not inst.dustrova_shown(), 60), "after the answer Dustrova still runs"
    inst.see("upgrade: finished", FINISHED, 180)
    assert not (inst.installed / "old-plugin.dll").exists(), "the old version's file stays"
    assert (inst.installed / "notes.txt").read_text() == "mine\n", "the user's file changed"
    copies = [p for p in inst.drive_c.rglob("Dustrova.exe") if "Program Files" in str(p)]
    assert len(copies) == 1, copies
    inst.untick_and_finish()


# ---- Over an older version: the update is offered, and left ----
def test_over_an_older_version_the_update_is_offered(inst):
    inst.prefix.reg_add(UNINSTALL_KEY, "DisplayVersion", "0.9")
    try:
        inst.start_setup()
        page = inst.see("update: welcome", UPDATE_WELCOME, 120)
        assert any(re.search(r"Dustrova 0\.9 sudah terpasang di folder:[ \t]*\r?\n[ \t]*C:\\Program Files\\Dustrova", t)
                   for t in page.texts), page.texts
        inst.pages.click(UPDATE_WELCOME, CANCEL)
        inst.see("update: the question before leaving", LEAVE_QUESTION, 30)
        inst.answer(LEAVE_QUESTION, 1)
        assert inst.pages.gone(UPDATE_WELCOME, 30), "left, the installer does not end"
    finally:
        inst.prefix.reg_add(UNINSTALL_KEY, "DisplayVersion", "1.0")


# ---- Uninstalling while Dustrova runs, hidden in the tray ----
def test_uninstall_closes_dustrova_in_the_tray_and_keeps_the_users_file(inst):
    exe = inst.installed / "Dustrova.exe"
    inst.app = inst.prefix.start(exe, cwd=str(inst.installed), log=inst.work / "app.log")
    inst.window.wait_shown(120)
    inst.window.wait_settled(60)
    inst.window.click("minimize")  # hides it in the tray
    assert inst.window.wait_hidden(20) and inst.app.poll() is None, "Dustrova did not hide in the tray"
    inst.start_uninstaller()
    page = inst.see("uninstall: confirm", UNINSTALL_CONFIRM, 120)
    assert "Folder:" in page.texts, "the folder's label is \"Folder:\""
    assert page.has_text(r"C:\Program Files\Dustrova")
    inst.pages.click(UNINSTALL_CONFIRM, REMOVE)
    inst.see("uninstall: question before closing Dustrova", UNINSTALL_CLOSE_QUESTION)
    inst.answer(UNINSTALL_CLOSE_QUESTION, 1)
    assert inst.prefix.end(inst.app, 60) is not None, "after the answer Dustrova still runs"
    inst.see("uninstall: finished", UNINSTALLED, 180)
    assert inst.installed_files() == ["notes.txt"], "everything the installer wrote goes, the user's file stays"
    assert not inst.entry_there(), "the uninstall entry stays"
    inst.pages.click(UNINSTALLED, FINISH)


# ---- Installing again into the folder the user's file kept ----
def test_reinstall_into_the_folder_with_the_users_file(inst):
    inst.start_setup()
    inst.see("reinstall: welcome", WELCOME, 120)
    inst.pages.click(WELCOME, NEXT)
    inst.see("reinstall: folder", FOLDER)
    inst.folder_answer(None)
    inst.pages.click(FOLDER, INSTALL)
    inst.see("reinstall: finished", FINISHED, 180)
    assert (inst.installed / "Dustrova.exe").is_file()
    assert (inst.installed / "notes.txt").read_text() == "mine\n"
    inst.untick_and_finish()


# ---- Uninstalling while another program holds a file open ----
HELD_LEFT = ["Qt6Core.dll", "Uninstall.exe", "installed-files.txt", "notes.txt"]


def test_uninstall_with_a_held_file_leaves_the_rest_for_the_restart(inst):
    hold_out = inst.work / "hold.out"
    inst.hold = inst.prefix.start(r"C:\wine-windows.exe", "hold", r"C:\Program Files\Dustrova\Qt6Core.dll", log=hold_out)
    wait_for(lambda: hold_out.exists() and "held" in hold_out.read_text(), 60, "the file held open")
    inst.start_uninstaller()
    inst.see("uninstall, file held: confirm", UNINSTALL_CONFIRM, 120)
    inst.pages.click(UNINSTALL_CONFIRM, REMOVE)
    page = inst.see("uninstall, file held: finished", UNINSTALLED_AT_RESTART, 180)
    assert (b := page.find("Button", RESTART_NOW)) is not None and b.enabled, "the page offers the restart"
    assert (b := page.find("Button", RESTART_LATER)) is not None and b.enabled, "... or a restart later"
    inst.pages.click(UNINSTALLED_AT_RESTART, RESTART_LATER)
    inst.pages.wait(UNINSTALLED_AT_RESTART, 20, lambda p: (b := p.find("Button", RESTART_LATER)) is not None and b.checked == 1)
    inst.pages.click(UNINSTALLED_AT_RESTART, FINISH)
    assert inst.pages.gone(UNINSTALLED_AT_RESTART, 60)
    assert inst.installed_files() == HELD_LEFT, "the held file, the uninstaller and the list stay until the restart"
    assert inst.entry_there(), "the uninstall entry stays until the restart"
    pending = inst.prefix.reg_query(r"HKLM\System\CurrentControlSet\Control\Session Manager",
                                    "PendingFileRenameOperations").out
    assert r"Dustrova\Qt6Core.dll" in pending, "Qt6Core.dll is not to go at the restart"


def test_a_silent_install_before_the_restart_says_why_it_cannot(inst):
    result = inst.prefix.cmd(r"C:\dustrova-setup.exe /S")
    assert result.code == 2 and "dimulai ulang" in result.err, result


def test_after_the_restart_everything_is_gone_and_an_install_goes_there_again(inst):
    # Wine's restart: the held file's program ends, the prefix starts again and does what was left for it.
    inst.hold.kill()
    inst.hold.wait()
    inst.hold = None
    inst.prefix.kill()
    inst.prefix.run("wineboot", "-r", timeout=300)
    assert inst.installed_files() == ["notes.txt"], "only the user's file is left"
    assert not inst.entry_there(), "the uninstall entry is gone"
    result = inst.prefix.cmd(r"C:\dustrova-setup.exe /S")
    assert result.code == 0 and (inst.installed / "Dustrova.exe").is_file(), result


# ---- Every page seen: on the screen, in Indonesian ----
@pytest.mark.parametrize("name", PAGE_NAMES)
def test_page_fits_the_screen(name):
    assert name in SEEN, "the page was not reached"
    r = SEEN[name].rect
    assert r.x >= 0 and r.y >= 0 and r.right <= SCREEN[0] and r.bottom <= SCREEN[1], f"{r} on {SCREEN}"


@pytest.mark.parametrize("name", PAGE_NAMES)
def test_page_texts_are_indonesian(name):
    assert name in SEEN, "the page was not reached"
    english = [t for t in SEEN[name].texts if ENGLISH.search(t)]
    assert not english, english
