#!/usr/bin/env python3
"""Fails on an include that goes the wrong way between the program's layers.

The allowed directions are read from the folder table in ARCHITECTURE.md
(its "may include" column), so the document and the check cannot drift
apart. Also fails when a core folder includes a system header that is not
part of the C++ standard library (Qt, windows.h, POSIX headers).

Usage: scripts/check-layers.py [REPOSITORY]   (exit status 1 on a violation)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
ROW = re.compile(r"^\|\s*`([\w/]+)/`\s*\|.*\|\s*([^|]*)\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The folders of the core library: the C++ standard library and nothing else.
CORE = {"base", "platform", "headertext", "state", "mail", "analysis", "decoders", "envelope", "ui", "app"}


def read_rules():
    rules = {}
    for line in (ROOT / "ARCHITECTURE.md").read_text(encoding="utf-8").splitlines():
        m = ROW.match(line)
        if m:
            rules[m.group(1)] = set(re.findall(r"`([\w/]+)`", m.group(2)))
    if not rules:
        sys.exit("check-layers: no folder table found in ARCHITECTURE.md")
    return rules


def folder_of(path, rules):
    """The layer a project path belongs to: its longest listed folder."""
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for n in range(len(parts), 0, -1):
        name = "/".join(parts[:n])
        if name in rules:
            return name
    return None


def is_standard_header(name):
    # C++ standard headers have no extension and no folder part.
    return "/" not in name and "." not in name


def main():
    rules = read_rules()
    problems = []
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(ROOT).as_posix()
        if rel.startswith(("build", ".git")):
            continue
        layer = folder_of(rel, rules)
        if layer is None:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{rel}:{number}"
            if kind == "<":
                if layer in CORE and not is_standard_header(name):
                    problems.append(f"{where}: the core includes the system header <{name}>")
                continue
            target = folder_of(name, rules)
            if target is None or target == layer:
                continue
            if target not in rules[layer]:
                problems.append(f"{where}: {layer}/ may not include {name} ({target}/ is not below it)")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} include(s) go the wrong way; see ARCHITECTURE.md")
        return 1
    print(f"check-layers: includes follow ARCHITECTURE.md ({len(rules)} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
