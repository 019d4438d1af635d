"""A module's Wine: an X server of its own (or none) and a prefix made with it."""

import contextlib

from .wine import Prefix
from .xserver import Display


@contextlib.contextmanager
def wine_on_display(work, screens=("1366x768",), tray=False, **prefix_args):
    """An X server, then a prefix made with it up (Wine keeps the display size it first saw)."""
    display = Display(str(work), screens, tray=tray)
    prefix = None
    try:
        prefix = Prefix(work / "prefix", display, **prefix_args)
        yield display, prefix
    finally:
        if prefix is not None:
            prefix.close()
        display.stop()


@contextlib.contextmanager
def wine_without_display(work, **prefix_args):
    prefix = Prefix(work / "prefix", None, **prefix_args)
    try:
        yield prefix
    finally:
        prefix.close()
