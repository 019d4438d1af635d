"""The real window with its temporary folder in a system folder (TMPDIR=/var/log): the scan says the row is
refused, in the console's words, and the row's size stays 0."""

import os
import re
import signal
import subprocess

import pytest

from test_window import (
    APP,
    MISSING,
    RUN_BOUND,
    START_BOUND,
    Window,
    end_with_us,
    make_fixture,
    poll,
    start_session_bus,
    start_x_server,
)

pytestmark = pytest.mark.skipif(bool(MISSING), reason="not installed: " + ", ".join(MISSING))


@pytest.fixture(scope="module")
def refused_window(tmp_path_factory):
    if not os.access(APP, os.X_OK):
        pytest.fail(f"no program at {APP} (build first, or set DUSTROVA_EXE)")
    tmp = tmp_path_factory.mktemp("a11y-refused")
    folders = make_fixture(tmp / "fixture")
    x_server, display = start_x_server(tmp)
    bus, address = start_session_bus(tmp, folders["runtime"])
    os.environ.update({"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": address})
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    import pyatspi

    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": display,
        "DBUS_SESSION_BUS_ADDRESS": address,
        "XDG_RUNTIME_DIR": str(folders["runtime"]),
        "HOME": str(folders["home"]),
        "TMPDIR": "/var/log",
        "WINDIR": str(folders["windows"]),
        "LOCALAPPDATA": str(folders["local"]),
        "APPDATA": str(folders["roaming"]),
        "QT_QPA_PLATFORM": "xcb",
        "QT_ACCESSIBILITY": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
    }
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
        os.killpg(bus.pid, signal.SIGTERM)
        bus.wait()
        x_server.terminate()
        x_server.wait()


def test_a_system_folder_as_temp_is_told_refused_not_empty(refused_window):
    window = refused_window
    log = window.find("text", "Log aktivitas")
    window.press(window.find("push button", "SCAN"))
    poll(lambda: "✓ Scan selesai." in window.text_of(log), RUN_BOUND, "the scan's closing line")
    text = window.text_of(log)
    assert re.search(r"Scan: User Temp\.\.\.\n→ Lokasi tidak aman, dilewati: /var/log \(di dalam folder sistem: /\)", text), text
    assert "Scan: User Temp...\n→ 0 B ditemukan" not in text
    assert window.find("check box", "User Temp").description == "0 B"
