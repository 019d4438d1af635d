"""Waiting on conditions: every wait of the harness polls what it waits for, with a generous bound.

A fixed pause stands for a guess about how long something takes, and a busy machine breaks the guess.
Here the pause between two polls only spaces the reads; what ends a wait is the condition or its bound.
"""

import time

POLL = 0.25  # seconds between two reads of a condition


class WaitTimeout(AssertionError):
    """A condition did not come true within its bound (an AssertionError, so pytest shows it as a failure)."""


def wait_for(condition, timeout, what, poll=POLL):
    """Returns condition()'s first true value; raises WaitTimeout naming `what` once `timeout` s have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"{what}: not within {timeout:g} s")
        time.sleep(poll)


def poll_until(condition, timeout, poll=POLL):
    """As wait_for, but answers False when the bound passes, for a caller that reports the failure itself."""
    try:
        return wait_for(condition, timeout, "", poll)
    except WaitTimeout:
        return False


def wait_steady(read, timeout, what, accept=lambda value: True, poll=POLL):
    """Waits until read() gives the same accepted value twice in a row (a window that has stopped moving,
    a page that has stopped redrawing) and returns it."""
    last = [object()]

    def steady():
        value = read()
        same = value is not None and value == last[0] and accept(value)
        last[0] = value
        return (value,) if same else None

    return wait_for(steady, timeout, what, poll)[0]
