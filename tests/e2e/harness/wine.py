"""A private Wine prefix and the programs run in it.

The prefix is made through tools/wine-run.sh, as CTest's runs make theirs: the font names every Windows
has, no crash dialog, and (without a display) Wine's null graphics driver.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import warnings
from pathlib import Path

from .waiting import poll_until

ROOT = Path(__file__).resolve().parents[3]
WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
WINESERVER = str(Path(WINE).with_name("wineserver"))
if not os.access(WINESERVER, os.X_OK):
    WINESERVER = "wineserver"
WINE_RUN = str(ROOT / "tools" / "wine-run.sh")
FONTS = str(ROOT / "tools" / "wine-fonts.conf")

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_ROOT = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL_ROOT + r"\Dustrova"


def windows_path(path):
    """The Z: path Wine gives a host path."""
    return "Z:" + str(path).replace("/", "\\")


class Result:
    def __init__(self, code, out, err):
        self.code = code
        self.out = out
        self.err = err

    def __repr__(self):
        return f"exit {self.code}; out {self.out[-400:]!r}; err {self.err[-400:]!r}"


class Prefix:
    """A Wine prefix in a folder of its own, made at construction with `display` (or none: null driver)."""

    def __init__(self, path, display=None, user=None, env=None, make=True):
        self.path = Path(path)
        self.display = display
        base = dict(os.environ)
        for name in list(base):
            # What the test's own shell has must not leak into the Windows side's judgement.
            if name.startswith("QT_") or name in ("WAYLAND_DISPLAY", "DUSTROVA_WINEPREFIX"):
                del base[name]
        base.pop("DISPLAY", None)
        if display is not None:
            base["DISPLAY"] = display.name
        if user is not None:
            base["USER"] = user
        base.update(
            WINEPREFIX=str(self.path),
            WINEARCH="win64",
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml=",  # no Mono or Gecko prompts
            FONTCONFIG_FILE=FONTS,  # DejaVu only (why: wine-fonts.conf)
        )
        base.update(env or {})
        self.env = base
        self._started = []
        if make:
            self.make()

    @property
    def drive_c(self):
        return self.path / "drive_c"

    def profile_folders(self):
        """The prefix's user (the one profile that is not Public, as made), its profile folder, and the rows'
        folders by name: Wine's TEMP is the profile's Temp; LOCALAPPDATA and APPDATA are the profile's own."""
        user = sorted(p.name for p in (self.drive_c / "users").iterdir() if p.name != "Public")[0]
        home = self.drive_c / "users" / user
        folders = {
            "temp": home / "Temp",
            "explorer": home / "AppData/Local/Microsoft/Windows/Explorer",
            "recent": home / "AppData/Roaming/Microsoft/Windows/Recent",
            "wintemp": self.drive_c / "windows/temp",
        }
        return user, home, folders

    def make(self):
        # Once more from nothing when the first making fails: it is the harness's own ground, not a case, and a
        # wineboot that ends early on a loaded machine (or one another program's clean-up cut short) would
        # otherwise fail every case of the module. The first failure is told in the run's warnings.
        for attempt in (1, 2):
            result = self.run_tool([WINE_RUN, f"--prefix={self.path}", "cmd", "/c", "exit"], timeout=300)
            # The registry files are written when the server ends; drive_c is there once the prefix is.
            if result.code == 0 and (self.path / "drive_c").is_dir():
                return
            if attempt == 1:
                warnings.warn(f"the Wine prefix {self.path} was made again after: {result}")
                self.run_tool([WINESERVER, "-k"], timeout=60)
                shutil.rmtree(self.path, ignore_errors=True)
        raise RuntimeError(f"the Wine prefix {self.path} was not made: {result}")

    # ---- programs ----
    def run_tool(self, args, timeout=120, cwd=None, env=None):
        """A host command (wine-run.sh, wineserver) with the prefix's environment."""
        full = dict(self.env)
        full.update(env or {})
        # Output goes to files, not pipes: the Wine server a program starts keeps what it inherited open,
        # and a pipe would reach its end only when that server ends, seconds after the program.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen(args, env=full, cwd=cwd, stdout=out, stderr=err, start_new_session=True)
            try:
                code = process.wait(timeout=timeout)
                note = ""
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                code, note = 124, f"\n(ended after {timeout} s)"
            out.seek(0)
            err.seek(0)
            return Result(code, _text(out.read()), _text(err.read()) + note)

    def run(self, *args, timeout=120, cwd=None, env=None):
        """A Windows program to its end; its exit status is the program's."""
        return self.run_tool([WINE, *[str(a) for a in args]], timeout=timeout, cwd=cwd, env=env)

    def cmd(self, line, timeout=300):
        """A command line through cmd, which hands it on as written (an installer's /D= takes no quotes)."""
        return self.run("cmd", "/c", line, timeout=timeout)

    def start(self, *args, cwd=None, log=None, env=None):
        """A Windows program started and left running; the Popen is Wine's process, which is the program."""
        full = dict(self.env)
        full.update(env or {})
        out = open(log, "ab") if log else subprocess.DEVNULL
        process = subprocess.Popen(
            [WINE, *[str(a) for a in args]], env=full, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
            start_new_session=True,
        )
        self._started.append(process)
        return process

    def end(self, process, timeout=30):
        """The exit status of a started program once it ends; None (and ended) when it has not in time."""
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return None

    def kill(self):
        """Ends every process of the prefix, as a restart would."""
        self.run_tool([WINESERVER, "-k"], timeout=60)
        self.run_tool([WINESERVER, "-w"], timeout=60)

    def settle(self):
        """Waits until the prefix's server has written everything (after registry changes)."""
        self.run_tool([WINESERVER, "-w"], timeout=60)

    def close(self):
        for process in self._started:
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        self._started.clear()
        self.kill()

    # ---- paths ----
    def unix_path(self, path):
        return self.run("winepath", "-u", path, timeout=60).out.strip()

    def windows_path(self, path):
        return self.run("winepath", "-w", str(path), timeout=60).out.strip()

    def variables(self, *names):
        """The values a new process of the user sees for these environment variables."""
        line = "&".join(f"echo %{n}%" for n in names)
        return self.cmd(line, timeout=60).out.splitlines()

    # ---- registry ----
    def reg_query(self, key, name=None, recurse=False):
        args = ["reg", "query", key]
        if name is not None:
            args += ["/v", name]
        if recurse:
            args.append("/s")
        return self.run(*args, timeout=60)

    def reg_value(self, key, name):
        """A value's data as `reg query` shows it; None when the key or value is absent."""
        result = self.reg_query(key, name)
        if result.code != 0:
            return None
        match = re.search(rf"^\s*{re.escape(name)}\s+REG_\w+\s*(.*)$", result.out, re.M | re.I)
        return match.group(1).strip() if match else None

    def reg_key_exists(self, key):
        return self.reg_query(key).code == 0

    def reg_add(self, key, name, data, kind="REG_SZ"):
        result = self.run("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f", timeout=60)
        assert result.code == 0, f"reg add {key} {name}: {result}"

    def reg_delete(self, key, name):
        self.run("reg", "delete", key, "/v", name, "/f", timeout=60)

    # ---- installer ----
    def uninstaller(self):
        """The uninstall entry's UninstallString, unquoted; None without an entry."""
        value = self.reg_value(UNINSTALL_KEY, "UninstallString")
        return value.strip('"') if value else None

    def uninstall_silently(self, gone, timeout=120):
        """Runs the uninstaller with /S; it copies itself away and returns at once, so what counts is the
        result `gone` reports, awaited."""
        program = self.uninstaller()
        assert program, f"no UninstallString under {UNINSTALL_KEY}"
        self.run(program, "/S", timeout=300)
        return poll_until(gone, timeout)


def _text(data):
    if data is None:
        return ""
    if isinstance(data, bytes):
        data = data.decode("utf-8", "replace")
    return data.replace("\r", "")
