#!/usr/bin/env python3
"""Draws the program's folders as floors, from their includes alone.

A folder is the directory a source file sits in (platform/ and
platform/posix/ are two). A folder's floor is one above the highest folder
it includes; the folders that include no other folder stand on the ground
floor. Each floor is printed with the folders it holds and, for each, the
folders it includes and how many include lines go there. A cycle has no
floors: it is printed instead, and the exit status is 1.

Tests, fuzzers and benchmarks are left out: they may include anything.

Usage: scripts/draw-layers.py [REPOSITORY]
"""
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LEFT_OUT = ("build", ".git", "tests", "fuzz", "bench", "samples", "data", "docs", "cmake", "scripts")


def sources():
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
            continue
        rel = path.relative_to(ROOT)
        if rel.parts[0].startswith(LEFT_OUT) or len(rel.parts) < 2:
            continue
        yield rel


def include_graph():
    files = {rel.as_posix() for rel in sources()}
    # Generated headers (base/version.h from base/version.h.in) count as
    # files of their folder.
    files |= {f[: -len(".in")] for f in files if f.endswith(".in")}
    folders = {str(pathlib.PurePosixPath(f).parent) for f in files}
    edges = collections.defaultdict(collections.Counter)
    for rel in sources():
        here = str(rel.parent)
        for line in (ROOT / rel).read_text(encoding="utf-8", errors="replace").splitlines():
            m = INCLUDE.match(line)
            if not m or m.group(1) not in files:
                continue
            there = str(pathlib.PurePosixPath(m.group(1)).parent)
            if there != here:
                edges[here][there] += 1
    return folders, edges


def floors(folders, edges):
    """Each folder's floor, or the folders of a cycle."""
    floor, state = {}, {}

    def visit(folder, trail):
        if state.get(folder) == "done":
            return None
        if state.get(folder) == "open":
            return trail[trail.index(folder):] + [folder]
        state[folder] = "open"
        for there in sorted(edges[folder]):
            cycle = visit(there, trail + [folder])
            if cycle:
                return cycle
        floor[folder] = 1 + max((floor[t] for t in edges[folder]), default=-1)
        state[folder] = "done"
        return None

    for folder in sorted(folders):
        cycle = visit(folder, [])
        if cycle:
            return None, cycle
    return floor, None


def main():
    folders, edges = include_graph()
    floor, cycle = floors(folders, edges)
    if cycle:
        print("draw-layers: the includes form a cycle: " + " -> ".join(f + "/" for f in cycle))
        return 1
    width = max(len(f) for f in folders) + 2
    for level in range(max(floor.values()), -1, -1):
        for folder in sorted(f for f in folders if floor[f] == level):
            below = "  ".join(f"{t}/ ({n})" for t, n in sorted(edges[folder].items()))
            print(f" {level:2}  {folder + '/':<{width}} {('-> ' + below) if below else ''}")
        if level:
            print(" " + "-" * 76)
    return 0


if __name__ == "__main__":
    sys.exit(main())
