"""The Windows package built twice from one commit, in two folders of different names and depths and
without ccache, compared byte for byte: the zip, the installer, and (when they differ) every file in the
zip. The sha256 of both packages, the figures the README's users compare, go to the closing summary.
Two full builds (about 10 minutes each on 2 cores), so not part of .ci/run:
    COMMIT=REV python3 -m pytest tests/e2e/test_reproducible.py -m reproducible   (default HEAD)
The Qt kit must be unpacked (scripts/windows.sh does it)."""

import hashlib
import os
import subprocess
import zipfile

import pytest

from harness.wine import ROOT

pytestmark = pytest.mark.reproducible

PACKAGES = ["Dustrova-1.0-win64.zip", "Dustrova-1.0-setup.exe"]


@pytest.fixture(scope="module")
def sides(work):
    commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", os.environ.get("COMMIT", "HEAD")],
                            capture_output=True, text=True, check=True).stdout.strip()
    # As scripts/windows.sh takes it in a clone (an archive has no history).
    epoch = subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%ct", commit, "--", ".", ":!README.md",
                            ":!docs"], capture_output=True, text=True, check=True).stdout.strip()
    folders = [work / "one", work / "two" / "somewhere" / "else"]
    for side in folders:
        (side / "src").mkdir(parents=True)
        archive = subprocess.Popen(["git", "-C", str(ROOT), "archive", commit], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", str(side / "src")], stdin=archive.stdout, check=True)
        archive.wait()
        env = dict(os.environ, CCACHE_DISABLE="1", BUILD=str(side / "build-win"), DIST=str(side / "dist"),
                   TARGET="Dustrova dustrova_twin", SOURCE_DATE_EPOCH=epoch)
        with open(side / "build.log", "wb") as log:
            done = subprocess.run([str(side / "src" / "scripts" / "windows.sh")], env=env, stdout=log,
                                  stderr=subprocess.STDOUT)
        assert done.returncode == 0, (side / "build.log").read_text(errors="replace")[-3000:]
    return folders


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


@pytest.mark.parametrize("package", PACKAGES)
def test_same_bytes(sides, note, package):
    a, b = (side / "dist" / package for side in sides)
    if a.read_bytes() == b.read_bytes():
        note(f"same: {package} {digest(a)}")
        return
    differs = []
    if package.endswith(".zip"):
        za, zb = zipfile.ZipFile(a), zipfile.ZipFile(b)
        for name in sorted(set(za.namelist()) | set(zb.namelist())):
            if name not in za.namelist() or name not in zb.namelist() or za.read(name) != zb.read(name):
                differs.append(name)
    pytest.fail(f"DIFFERENT: {package}; files that differ: {differs}")
