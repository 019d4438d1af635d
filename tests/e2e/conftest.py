"""The end-to-end harness of the Windows build under Wine: options, and what every module shares.

Each module makes its own X server, Wine prefix and program copy once (module-scoped fixtures), so a
module runs alone (`python3 -m pytest tests/e2e/test_console.py`) as well as with the others.
"""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness.dustrova import unpack_portable
from harness.wine import ROOT

# The Debian packages the harness drives Wine and X with.
PACKAGES = [
    "wine64", "xvfb", "xserver-xephyr", "xdotool", "x11-utils", "xclip", "imagemagick", "trayer", "unzip",
    "gcc-mingw-w64-x86-64-posix", "python3-pytest",
]

_notes = []


def pytest_addoption(parser):
    group = parser.getgroup("dustrova", "the Windows build under Wine")
    group.addoption("--build", default=str(ROOT / "build-win"), help="the cross build (scripts/windows.sh)")
    group.addoption("--zip", default=str(ROOT / "dist" / "Dustrova-1.0-win64.zip"), help="the portable zip")
    group.addoption("--setup", default=str(ROOT / "dist" / "Dustrova-1.0-setup.exe"), help="the installer")
    group.addoption("--app", default=None, help="a folder with a deployed Dustrova.exe (default: the zip unpacked)")
    group.addoption("--kit", default=None, help="the Qt kit (default: the one the cross build names)")
    group.addoption("--shots", default=None, help="where the installer's page pictures go (default: a temporary folder)")
    group.addoption("--screenshot", default=None, help="where the window's picture goes (docs/windows.png to update it)")
    group.addoption("--scale-screenshot", default=None, help="where the window's picture at 150 %% goes")
    group.addoption("--engine-build", default=None,
                    help="build folder for the Qt-free MinGW build (test_engine_only.py; default build-mingw)")
    group.addoption("--keep", action="store_true", help="keep each module's work folder (prefix, logs)")


def pytest_configure(config):
    os.environ.setdefault("PYTHONDONTWRITEBYTECODE", "1")
    if not os.environ.get("DUSTROVA_E2E_NO_DEPS"):
        subprocess.run([str(ROOT / "scripts" / "install-deps.sh"), *PACKAGES], check=True, stdout=subprocess.DEVNULL)


def pytest_terminal_summary(terminalreporter):
    if _notes:
        terminalreporter.section("Dustrova under Wine")
        for line in _notes:
            terminalreporter.write_line(line)


@pytest.fixture(scope="session")
def note():
    """Adds a line to the run's closing summary (figures, where pictures went)."""
    return _notes.append


class Paths:
    def __init__(self, config):
        opt = config.getoption
        self.build = Path(opt("--build")).resolve()
        self.zip = Path(opt("--zip")).resolve()
        self.setup = Path(opt("--setup")).resolve()
        self.app = Path(opt("--app")).resolve() if opt("--app") else None
        self.kit = opt("--kit") or self._kit_of_build()
        self.keep = opt("--keep")

    def _kit_of_build(self):
        cache = self.build / "CMakeCache.txt"
        if cache.exists():
            for line in cache.read_text(errors="replace").splitlines():
                if line.startswith("DUSTROVA_QT_KIT:INTERNAL="):
                    return line.split("=", 1)[1]
        base = os.environ.get("DUSTROVA_CACHE") or os.path.join(
            os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "dustrova"
        )
        return os.path.join(base, "qt6-6.4.2-mingw-w64-x86_64")


@pytest.fixture(scope="session")
def paths(request):
    return Paths(request.config)


@pytest.fixture(scope="module")
def work(request, paths, note):
    """The module's own work folder: its prefix, logs and program copy; removed at the end (--keep keeps it)."""
    name = request.module.__name__.rsplit(".", 1)[-1].replace("test_", "")
    folder = Path(tempfile.mkdtemp(prefix=f"dustrova-{name}.", dir=os.environ.get("TMPDIR")))
    yield folder
    if paths.keep:
        note(f"{name}: work folder kept: {folder}")
    else:
        shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture(scope="module")
def app_dir(paths, work):
    """The folder with Dustrova.exe: --app, or the portable zip unpacked into the module's work folder."""
    if paths.app:
        assert (paths.app / "Dustrova.exe").exists(), f"no Dustrova.exe in {paths.app}"
        return paths.app
    assert paths.zip.exists(), f"{paths.zip} is missing (scripts/windows.sh makes it)"
    return unpack_portable(paths.zip, work / "portable")


@pytest.fixture(scope="module")
def setup_exe(paths):
    assert paths.setup.exists(), f"{paths.setup} is missing (scripts/windows.sh makes it)"
    return paths.setup
