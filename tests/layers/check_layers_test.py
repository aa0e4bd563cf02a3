#!/usr/bin/env python3
"""The layer check fails where it should: each case copies the program's
sources and ARCHITECTURE.md into a temporary folder, plants one fault, and
expects scripts/check-layers.py to fail and to name it. The unchanged copy
must pass, so a case cannot fail for a reason of its own.

Usage: tests/layers/check_layers_test.py REPOSITORY
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

REPO = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
CHECK = REPO / "scripts" / "check-layers.py"
SKIP = {"build", ".git", "tests", "fuzz", "bench", "samples", "data", "docs", "scripts"}


def copy_sources(to):
    for path in REPO.iterdir():
        if path.name in SKIP or path.name.startswith(("build", ".")):
            continue
        if path.is_dir():
            shutil.copytree(path, to / path.name)
        elif path.name == "ARCHITECTURE.md":
            shutil.copy(path, to / path.name)


def append_include(root, file, line):
    path = root / file
    path.write_text(path.read_text(encoding="utf-8") + line + "\n", encoding="utf-8")


def swap_table_rows(root, first, second):
    """Puts the row of `second` before the row of `first`."""
    path = root / "ARCHITECTURE.md"
    lines = path.read_text(encoding="utf-8").splitlines()
    a = next(i for i, l in enumerate(lines) if l.startswith(f"| `{first}/`"))
    b = next(i for i, l in enumerate(lines) if l.startswith(f"| `{second}/`"))
    lines[a], lines[b] = lines[b], lines[a]
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def allow_in_row(root, folder, extra):
    path = root / "ARCHITECTURE.md"
    lines = path.read_text(encoding="utf-8").splitlines()
    i = next(i for i, l in enumerate(lines) if l.startswith(f"| `{folder}/`"))
    lines[i] = lines[i].rstrip(" |") + f" `{extra}` |"
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


# (name, how to plant the fault, a text the check's output must hold)
CASES = [
    ("Qt header in base/", lambda r: append_include(r, "base/byte_rules.h", "#include <QString>"),
     "base/byte_rules.h"),
    ("POSIX header in mail/", lambda r: append_include(r, "mail/convert.cpp", "#include <unistd.h>"),
     "<unistd.h>"),
    ("windows.h in quotes in app/", lambda r: append_include(r, "app/events.cpp", '#include "windows.h"'),
     '"windows.h"'),
    ("wrong-way include", lambda r: append_include(r, "base/byte_rules.cpp", '#include "mail/convert.h"'),
     "base/ may not include mail/convert.h"),
    ("backend includes a routine", lambda r: append_include(
        r, "platform/posix/system.cpp", '#include "headertext/names.h"'),
     "platform/posix/ may not include headertext/names.h"),
    ("rows out of order", lambda r: swap_table_rows(r, "state", "mail"),
     "`mail/` may include `state`"),
    ("cycle in the table", lambda r: allow_in_row(r, "headertext", "mail"),
     "`headertext/` may include `mail`"),
    ("folder without a row", lambda r: (r / "newfolder").mkdir() or (r / "newfolder" / "x.cpp").write_text(
        '#include "base/byte_rules.h"\n'),
     "newfolder/x.cpp"),
]


def run_check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        clean = pathlib.Path(tmp) / "clean"
        clean.mkdir()
        copy_sources(clean)
        result = run_check(clean)
        if result.returncode != 0:
            print("the unchanged sources fail the check:\n" + result.stdout)
            return 1
        for n, (name, plant, expected) in enumerate(CASES):
            root = pathlib.Path(tmp) / f"case{n}"
            shutil.copytree(clean, root)
            plant(root)
            result = run_check(root)
            if result.returncode != 1 or expected not in result.stdout:
                failures += 1
                print(f"FAIL {name}: exit {result.returncode}, expected {expected!r} in:\n{result.stdout}")
            else:
                print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
