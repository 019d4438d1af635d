"""The real window with its temporary folder in a system folder (TMPDIR=/var/log): the scan says the row is
refused, in the console's words, and the row's size stays 0."""

import re

import pytest

from test_window import MISSING, RUN_BOUND, poll, running_window

pytestmark = pytest.mark.skipif(bool(MISSING), reason="not installed: " + ", ".join(MISSING))


@pytest.fixture(scope="module")
def refused_window(tmp_path_factory):
    # Only TMPDIR names the temporary folder, and it names a system folder.
    with running_window(
        tmp_path_factory, "a11y-refused", {"TMPDIR": "/var/log", "TEMP": None, "TMP": None}
    ) as seen:
        yield seen


def test_a_system_folder_as_temp_is_told_refused_not_empty(refused_window):
    window = refused_window
    log = window.find("text", "Log aktivitas")
    window.press(window.find("push button", "SCAN"))
    poll(lambda: "✓ Scan selesai." in window.text_of(log), RUN_BOUND, "the scan's closing line")
    text = window.text_of(log)
    assert re.search(r"Scan: User Temp\.\.\.\n→ Lokasi tidak aman, dilewati: /var/log \(di dalam folder sistem: /\)", text), text
    assert "Scan: User Temp...\n→ 0 B ditemukan" not in text
    assert window.find("check box", "User Temp").description == "0 B"
