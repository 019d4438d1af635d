"""The Qt-free tests (platform layer, and the engine when it builds for Windows) cross-built on their own
with MinGW-w64 (DUSTROVA_ENGINE_ONLY) and run under Wine in a fresh prefix without any display. Not part
of .ci/run, whose Windows build holds the same programs with Qt beside them (test_qt_programs.py):
    python3 -m pytest tests/e2e/test_engine_only.py -m engine_only [--engine-build DIR]
Needs the Debian packages cmake ninja-build googletest g++-mingw-w64-x86-64 wine64."""

import os
import shutil
import subprocess

import pytest

from harness import gtest
from harness.session import wine_without_display
from harness.wine import ROOT

pytestmark = pytest.mark.engine_only

TARGETS = ["platform_tests", "junk_tests"]


@pytest.fixture(scope="module")
def engine_build(request):
    missing = [t for t in ("cmake", "ninja", "x86_64-w64-mingw32-g++-posix") if not shutil.which(t)]
    if not os.path.exists("/usr/src/googletest/CMakeLists.txt"):
        missing.append("/usr/src/googletest")
    assert not missing, f"missing {missing}: apt-get install -y cmake ninja-build googletest g++-mingw-w64-x86-64 wine64"
    build = request.config.getoption("--engine-build") or str(ROOT / "build-mingw")
    subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", build, "-G", "Ninja", "--log-level=WARNING",
         f"-DCMAKE_TOOLCHAIN_FILE={ROOT / 'cmake' / 'mingw-w64.cmake'}", "-DCMAKE_BUILD_TYPE=Release",
         "-DDUSTROVA_ENGINE_ONLY=ON"],
        check=True, stdout=subprocess.DEVNULL,
    )
    return build


@pytest.fixture(scope="module")
def prefix(work):
    # Wine's null graphics driver gives real windows (styles, regions, icons, minimize) with no X server.
    with wine_without_display(work) as p:
        yield p


@pytest.mark.parametrize("target", TARGETS)
def test_engine_only_program(engine_build, prefix, note, target):
    targets = subprocess.run(["ninja", "-C", engine_build, "-t", "targets", "all"], capture_output=True,
                             text=True, check=True).stdout
    if f"{target}: phony" not in targets.splitlines():
        pytest.skip(f"{target} is not defined in the engine-only build")
    subprocess.run(["ninja", "-C", engine_build, "-j", os.environ.get("JOBS", "2"), target], check=True)
    exe = next(p for p in (ROOT / engine_build / "tests").rglob(f"{target}.exe"))
    report = gtest.run(prefix, None, str(exe), engine_build, 1500)
    note(report.summary() + " (engine-only build)")
    assert report.code == 0 and report.complete, report.explain()
