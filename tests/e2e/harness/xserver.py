"""Private X servers and what the tests read and do on them.

Each server picks its own free display number and says which (-displayfd): two runs on one machine can
never end up on one display, whatever lock files other servers left behind.
"""

import os
import re
import select
import subprocess
import time
from dataclasses import dataclass

from .waiting import poll_until, wait_for


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def centre(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    def inside(self, other):
        return self.x >= other.x and self.y >= other.y and self.right <= other.right and self.bottom <= other.bottom


def _start_server(command, log, env, timeout=30):
    """Starts an X server with -displayfd and returns (process, ":N") once it accepts clients."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        [command[0], "-displayfd", str(write_end), *command[1:]],
        pass_fds=(write_end,),
        stdout=log,
        stderr=subprocess.STDOUT,
        env=env,
        start_new_session=True,
    )
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + timeout
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                break
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    finally:
        os.close(read_end)
    if not number.strip().isdigit():
        process.kill()
        process.wait()
        raise RuntimeError(f"{command[0]} did not start (see {log.name})")
    return process, ":" + number.decode().strip()


class Display:
    """An X server of the tests' own: Xvfb with one screen, or Xephyr with several side by side inside an
    Xvfb (Xvfb's own Xinerama puts every screen at (0, 0); with RandR Wine would see one output)."""

    def __init__(self, work, screens=("1366x768",), tray=False):
        self.work = work
        self.screens = list(screens)
        self._processes = []
        self._log = open(os.path.join(work, "x.log"), "ab")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        widths = [int(s.split("x")[0]) for s in self.screens]
        heights = [int(s.split("x")[1]) for s in self.screens]
        # A black root: the colour behind the window's cut corners.
        size = f"{sum(widths)}x{max(heights)}x24"
        host, name = _start_server(["Xvfb", "-screen", "0", size, "-nolisten", "tcp", "-br"], self._log, env)
        self._processes.append(host)
        if len(self.screens) > 1:
            env["DISPLAY"] = name
            args = ["+xinerama"]
            for s in self.screens:
                args += ["-screen", s]
            nested, name = _start_server(
                ["Xephyr", *args, "-extension", "RANDR", "-br", "-nolisten", "tcp"], self._log, env
            )
            self._processes.append(nested)
        self.name = name
        self.size = (sum(widths), max(heights))
        wait_for(lambda: self.run(["xdpyinfo"], check=False).returncode == 0, 30, f"X server {name}")
        if tray:
            self.start_tray()

    # ---- running X clients on it ----
    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, args, check=True, timeout=30, input=None):
        return subprocess.run(
            args, env=self.env(), capture_output=True, text=True, timeout=timeout, check=check, input=input
        )

    def out(self, *args, timeout=30):
        result = self.run(list(args), check=False, timeout=timeout)
        return result.stdout if result.returncode == 0 else ""

    def start_tray(self):
        """trayer as the notification area, at the bottom right, as the taskbar's is."""
        tray = subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "32",
             "--SetDockType", "true", "--transparent", "false"],
            env=self.env(), stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True,
        )
        self._processes.append(tray)
        wait_for(lambda: self.search("--classname", "^panel$"), 30, "the tray host's panel")

    def stop(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._processes.clear()
        self._log.close()

    # ---- windows ----
    def search(self, *args):
        """X windows xdotool finds for these search arguments (e.g. "--name", "^Dustrova$")."""
        return [int(w) for w in self.out("xdotool", "search", *args).split()]

    def info(self, window):
        """A window's place, size and whether it is on the screen, from xwininfo; None when it is gone."""
        text = self.out("xwininfo", "-id", str(window))
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s*(.*)$", text, re.M))
        try:
            rect = Rect(
                int(fields["Absolute upper-left X"]),
                int(fields["Absolute upper-left Y"]),
                int(fields["Width"]),
                int(fields["Height"]),
            )
        except (KeyError, ValueError):
            return None
        return {"rect": rect, "viewable": fields.get("Map State") == "IsViewable"}

    def rect(self, window):
        info = self.info(window)
        return info["rect"] if info else None

    def viewable(self, window):
        info = self.info(window)
        return bool(info and info["viewable"])

    def children(self, window):
        text = self.out("xwininfo", "-children", "-id", str(window))
        return [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", text, re.M)]

    def work_area(self):
        """The work area Wine gives windows: the screen less what a window manager reserves; without one,
        the whole screen."""
        text = self.out("xprop", "-root", "_NET_WORKAREA")
        numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[1])] if "=" in text else []
        if len(numbers) >= 4:
            return Rect(*numbers[:4])
        return Rect(0, 0, *self.size)

    # ---- input ----
    def click_at(self, x, y, button=1):
        """A click at a point of the screen."""
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=False)

    def click_in(self, window, x, y, button=1):
        """A click at a point of a window, relative to its top-left corner."""
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", str(button)], check=False)

    def keys(self, window, *keys):
        self.run(["xdotool", "key", "--window", str(window), *keys], check=False)

    def type_text(self, text):
        self.run(["xdotool", "type", "--delay", "20", text], check=False, timeout=120)

    def move_pointer(self, x, y):
        self.run(["xdotool", "mousemove", str(x), str(y)], check=False)

    # ---- pictures ----
    def grab(self, rect):
        """The screen's pixels in rect (cut to the screen), to read colours from."""
        screen = Rect(0, 0, *self.size)
        x0, y0 = max(rect.x, 0), max(rect.y, 0)
        x1, y1 = min(rect.right, screen.right), min(rect.bottom, screen.bottom)
        if x1 <= x0 or y1 <= y0:
            return None
        part = Rect(x0, y0, x1 - x0, y1 - y0)
        result = subprocess.run(
            ["import", "-window", "root", "-crop", f"{part.width}x{part.height}+{part.x}+{part.y}", "+repage",
             "-depth", "8", "rgb:-"],
            env=self.env(), capture_output=True, timeout=60,
        )
        if result.returncode != 0 or len(result.stdout) != part.width * part.height * 3:
            return None
        return Picture(part, result.stdout)

    def screenshot(self, rect, path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        return (
            self.run(
                ["import", "-window", "root", "-crop", f"{rect.width}x{rect.height}+{rect.x}+{rect.y}", "+repage",
                 str(path)],
                check=False, timeout=60,
            ).returncode
            == 0
        )

    def steady_picture(self, rect, timeout, what):
        """Waits until the pixels in rect stop changing (a redraw, an animation done) and returns them."""
        from .waiting import wait_steady

        return wait_steady(lambda: self.grab(rect), timeout, what)


class Picture:
    def __init__(self, rect, data):
        self.rect = rect
        self.data = data

    def __eq__(self, other):
        return isinstance(other, Picture) and self.rect == other.rect and self.data == other.data

    def __hash__(self):
        return hash((self.rect, self.data))

    def pixel(self, x, y):
        """The (r, g, b) at a point of the screen; None outside the picture."""
        if not (self.rect.x <= x < self.rect.right and self.rect.y <= y < self.rect.bottom):
            return None
        i = ((y - self.rect.y) * self.rect.width + (x - self.rect.x)) * 3
        return tuple(self.data[i : i + 3])

    def mean(self, rect):
        """The mean (r, g, b) over rect, as fractions of full intensity."""
        total = [0, 0, 0]
        n = 0
        for y in range(rect.y, rect.bottom):
            for x in range(rect.x, rect.right):
                p = self.pixel(x, y)
                if p is not None:
                    n += 1
                    for c in range(3):
                        total[c] += p[c]
        return tuple(t / n / 255 for t in total) if n else None


def until_gone(display, window, timeout):
    return poll_until(lambda: not display.viewable(window), timeout)
