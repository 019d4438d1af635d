"""`Dustrova.com --scan --list` under Wine with no display: every file the scan counts is named once, with its
size and last write, nothing is removed, and the clean that follows removes exactly the files listed to go.
A read-only file and one another program holds open without delete sharing are listed as staying, and stay."""

import json
import os
import re
import shutil
import time
from pathlib import Path

import pytest

from harness.pages import build_reader
from harness.session import wine_without_display
from harness.waiting import wait_for

ROWS = ["--rows", "user-temp,windows-temp,prefetch,thumbnails,recent", "--older-than", "1d"]

# (folder, relative path, bytes, days since the last write). Under Wine a file's creation time follows its
# last write, so a file old by one is old by both. `--older-than 1d` and Prefetch's own week both hold.
FIXTURE = [
    ("temp", "old.tmp", 1000, 3),
    ("temp", "deep/old.log", 3000, 3),
    ("temp", "new.tmp", 2000, 0),  # younger than the age rule
    ("temp", "mixed/new.log", 5000, 0),
    ("temp", "mixed/old.log", 4000, 3),
    ("temp", "readonly.tmp", 600, 10),  # no write bit: Wine shows it read-only, and a clean never clears that
    ("temp", "held.tmp", 800, 10),  # held open by another program without delete sharing
    ("wintemp", "w.tmp", 11, 10),
    ("prefetch", "OLD.EXE-1234.pf", 400, 10),
    ("prefetch", "YOUNG.EXE-5678.pf", 500, 0),  # within Prefetch's week
    ("prefetch", "Layout.ini", 90, 10),  # not a trace
    ("explorer", "thumbcache_32.db", 700, 10),
    ("explorer", "iconcache_32.db", 900, 10),  # not a thumbnail cache
    ("recent", "a.lnk", 300, 10),
    ("recent", "notes.txt", 50, 10),  # not a Recent item
]
STAYING = {"readonly.tmp": "read_only", "held.tmp": "in_use"}
# One file with a second name in a folder below: listed once, and both names go.
TWIN = ("temp", "old.tmp", "deep/old-twin")
ISO_LOCAL = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d")
LINE = re.compile(r"^  (\S+)  +(\S+ \S+)  (.+?)(  \(tetap: (.+)\))?$")


class Listing:
    def __init__(self, prefix, stage):
        self.prefix = prefix
        self.stage = stage
        self.user, _, self.folders = prefix.profile_folders()
        self.folders["prefetch"] = prefix.drive_c / "windows/Prefetch"

    def run(self, *args):
        return self.prefix.run(str(self.stage / "Dustrova.com"), *args, timeout=120)

    def fill(self):
        for d in self.folders.values():
            shutil.rmtree(d, ignore_errors=True)
            d.mkdir(parents=True)
        now = time.time()
        for folder, rel, size, days in FIXTURE:
            path = self.folders[folder] / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"j" * size)
            os.utime(path, (now - days * 86400, now - days * 86400))
        folder, name, twin = TWIN
        os.link(self.folders[folder] / name, self.folders[folder] / twin)
        (self.folders["temp"] / "readonly.tmp").chmod(0o444)

    def files(self):
        """Every file of the fixture's folders: {inode: [paths]}."""
        found = {}
        for d in self.folders.values():
            for p in d.rglob("*"):
                if p.is_file() and not p.is_symlink():
                    found.setdefault(p.lstat().st_ino, []).append(p)
        return found

    def unix(self, windows_path):
        assert windows_path[:3].upper() == "C:\\", windows_path
        return Path(self.prefix.drive_c, *windows_path[3:].split("\\"))


@pytest.fixture(scope="module")
def listing(paths, work):
    stage = paths.build / "stage" / "Dustrova-1.0-win64"
    assert (stage / "Dustrova.com").exists(), f"no staged Dustrova.com in {stage} (run scripts/windows.sh)"
    with wine_without_display(work) as prefix:
        yield Listing(prefix, stage)


@pytest.fixture(scope="module")
def runs(listing, work):
    """The fixture filled with held.tmp held open; then `--scan --list --json`, the same as lines, and the
    `--clean --json` after them, with the files before, between and after."""
    listing.fill()
    reader = build_reader(listing.prefix)
    out = work / "hold.out"
    holder = listing.prefix.start(
        reader, "hold", listing.prefix.windows_path(listing.folders["temp"] / "held.tmp"), log=out
    )
    try:
        wait_for(lambda: out.exists() and "held" in out.read_text(errors="replace"), 60, "held.tmp held open")
        before = listing.files()
        scan = listing.run("--scan", "--list", "--json", *ROWS)
        lines = listing.run("--scan", "--list", *ROWS)
        between = listing.files()
        listed = json.loads(scan.out)
        inodes = [listing.unix(f["path"]).lstat().st_ino for f in listed["list"]]
        clean = listing.run("--clean", "--json", *ROWS)
        after = listing.files()
    finally:
        holder.kill()
        holder.wait()
        (listing.folders["temp"] / "readonly.tmp").chmod(0o644)
    return {"scan": scan, "lines": lines, "clean": clean, "listed": listed, "inodes": inodes,
            "before": before, "between": between, "after": after}


def test_the_list_scan_exits_0_and_removes_nothing(runs):
    assert runs["scan"].code == 0, runs["scan"]
    assert runs["lines"].code == 0, runs["lines"]
    assert runs["between"] == runs["before"]


def test_every_listed_file_is_one_file_named_once(runs):
    inodes = runs["inodes"]
    assert len(inodes) == len(set(inodes)), runs["listed"]["list"]
    _, name, twin = TWIN
    ends = ("\\" + name, "\\" + twin.rsplit("/", 1)[-1])
    names = [f["path"] for f in runs["listed"]["list"] if f["path"].endswith(ends)]
    assert len(names) == 1, names


def test_the_lists_bytes_are_the_scans_total(runs):
    d = runs["listed"]
    assert sum(f["bytes"] for f in d["list"]) == d["totals"]["bytes"]


def test_the_rules_decide_the_list(runs):
    names = sorted(f["path"].rsplit("\\", 1)[-1] for f in runs["listed"]["list"])
    # The file with two names is listed by whichever name the walk met first.
    names = ["old.tmp" if n == "old-twin" else n for n in names]
    assert sorted(names) == sorted(["old.tmp", "old.log", "old.log", "readonly.tmp", "held.tmp", "w.tmp",
                                    "OLD.EXE-1234.pf", "thumbcache_32.db", "a.lnk"])


def test_the_read_only_and_the_held_file_are_listed_as_staying(runs):
    staying = {f["path"].rsplit("\\", 1)[-1]: f["stays"] for f in runs["listed"]["list"] if f["stays"]}
    assert staying == STAYING


def test_the_last_write_is_local_iso_8601_with_its_offset(runs):
    assert all(ISO_LOCAL.fullmatch(f["written"]) for f in runs["listed"]["list"]), runs["listed"]["list"]


def test_the_lines_name_the_same_files_with_the_same_reasons(runs):
    got = {}
    for line in runs["lines"].out.replace("\r", "").splitlines():
        m = LINE.match(line)
        if m and ISO_LOCAL.fullmatch(m.group(1)):
            got[m.group(3)] = m.group(5)
    reasons = {"in_use": "sedang dipakai", "read_only": "hanya-baca", "no_right": "tanpa izin"}
    assert got == {f["path"]: reasons.get(f["stays"]) for f in runs["listed"]["list"]}


def test_the_clean_removes_exactly_the_files_listed_to_go(runs):
    assert runs["clean"].code == 0, runs["clean"]
    gone = set(runs["before"]) - set(runs["after"])
    to_go = {i for i, f in zip(runs["inodes"], runs["listed"]["list"]) if f["stays"] is None}
    assert gone == to_go


def test_what_was_listed_to_stay_stayed_as_the_clean_says(runs):
    staying = {i for i, f in zip(runs["inodes"], runs["listed"]["list"]) if f["stays"]}
    assert staying <= set(runs["after"])
    clean = json.loads(runs["clean"].out)
    assert clean["totals"]["kept_bytes"] == sum(f["bytes"] for f in runs["listed"]["list"] if f["stays"])
    assert clean["totals"]["freed"] == sum(f["bytes"] for f in runs["listed"]["list"] if not f["stays"])


@pytest.mark.parametrize("line", ["--clean --list", "--schedule daily --list", "--scan --list --quiet",
                                  "--scan --list --list"])
def test_a_wrong_list_line_exits_2_with_one_line(listing, line):
    result = listing.run(*line.split())
    assert result.code == 2, result
    assert result.out == ""
    err = result.err.replace("\r", "").splitlines()
    assert len(err) == 1 and err[0].startswith("Dustrova: ") and err[0].endswith(". Lihat --help."), err
