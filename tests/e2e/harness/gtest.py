"""The cross-built GoogleTest programs under Wine, judged by the JSON report each writes."""

import itertools
import json
import os
from dataclasses import dataclass, field

from .wine import WINE, WINE_RUN, windows_path


@dataclass
class Report:
    program: str
    code: int
    ran: int = 0
    failed: list = field(default_factory=list)  # "Suite.Case: first failure line"
    skipped: list = field(default_factory=list)
    log: str = ""
    complete: bool = False

    @property
    def passed(self):
        return self.ran - len(self.failed) - len(self.skipped)

    def summary(self):
        return f"{self.program}: {self.ran} tests, {self.passed} passed, {len(self.skipped)} skipped, {len(self.failed)} failed"

    def explain(self):
        """What a failure message shows: the failed cases, or the log's end when the report is missing."""
        lines = [self.summary() + f" (exit {self.code})"]
        lines += ["  FAILED " + f for f in self.failed]
        if not self.complete or (self.code != 0 and not self.failed):
            lines.append("  no complete report; the log's end:")
            lines += ["  | " + line for line in self.log.splitlines()[-40:]]
        return "\n".join(lines)


_serial = itertools.count(1)


def run(prefix, kit, exe, cwd, timeout, args=(), env=None):
    """Runs one test program in `prefix`: through tools/wine-run.sh with the Qt kit's DLLs and plugins, or
    (kit None) straight under Wine."""
    name = os.path.splitext(os.path.basename(exe))[0]
    report_path = os.path.join(prefix.path.parent, f"{name}-{next(_serial)}.json")
    if os.path.exists(report_path):
        os.remove(report_path)
    runner = [WINE_RUN, f"--qt={kit}", f"--prefix={prefix.path}"] if kit else [WINE]
    result = prefix.run_tool(
        [*runner, exe, "--gtest_color=no",
         f"--gtest_output=json:{windows_path(report_path)}", *args],
        timeout=timeout, cwd=cwd, env=env,
    )
    report = Report(name, result.code, log=result.out + result.err)
    try:
        with open(report_path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return report
    report.complete = True
    for suite in data.get("testsuites", []):
        for case in suite.get("testsuite", []):
            report.ran += 1
            full = f"{suite['name']}.{case['name']}"
            if case.get("failures"):
                first = case["failures"][0].get("failure", "").strip().splitlines()
                report.failed.append(f"{full}: {' | '.join(first[:3])}")
            elif case.get("result") == "SKIPPED" or case.get("status") == "NOTRUN":
                report.skipped.append(full)
    return report
