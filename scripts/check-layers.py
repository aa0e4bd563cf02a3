#!/usr/bin/env python3
"""Fails on an include that goes the wrong way between the program's layers.

The allowed directions are read from the folder table in ARCHITECTURE.md
(its "may include" column), so the document and the check cannot drift
apart. The table lists the folders from the bottom up: a row may name only
folders of the rows before it, so the rows form an order and no two
folders can include each other, however indirectly.

The core folders may include, besides the project's own headers, only the
headers of the C++ standard library (the list below): no Qt, no windows.h,
no POSIX headers, no header of another library.

A folder that holds program sources must have a row; only the folders of
tests, fuzzers and benchmarks are free to include anything.

Usage: scripts/check-layers.py [REPOSITORY]   (exit status 1 on a violation)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
ROW = re.compile(r"^\|\s*`([\w/]+)/`\s*\|.*\|\s*([^|]*)\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The folders of the core library: the C++ standard library and nothing else.
CORE = {"base", "platform", "headertext", "state", "mail", "analysis", "decoders", "envelope", "handlers", "app"}
# Folders outside the layers, and folders that hold no program sources.
FREE = ("tests", "fuzz", "bench", "build", ".git", "samples", "data", "docs", "cmake", "scripts")
# The headers of the C++ standard library (C++20), the C library's
# included in their <cname> form.
STANDARD = set("""
    algorithm any array atomic barrier bit bitset charconv chrono compare
    complex concepts condition_variable coroutine deque exception execution
    filesystem format forward_list fstream functional future initializer_list
    iomanip ios iosfwd iostream istream iterator latch limits list locale map
    memory memory_resource mutex new numbers numeric optional ostream queue
    random ranges ratio regex scoped_allocator semaphore set shared_mutex
    source_location span sstream stack stdexcept stop_token streambuf string
    string_view syncstream system_error thread tuple type_traits typeindex
    typeinfo unordered_map unordered_set utility valarray variant vector
    version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath
    csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime
    cuchar cwchar cwctype
""".split())


def read_rules():
    """The table's rows in order, and the problems of the table itself."""
    rules, problems = {}, []
    for line in (ROOT / "ARCHITECTURE.md").read_text(encoding="utf-8").splitlines():
        m = ROW.match(line)
        if not m:
            continue
        folder = m.group(1)
        below = re.findall(r"`([\w/]+)`", m.group(2))
        for name in below:
            if name == folder:
                problems.append(f"ARCHITECTURE.md: `{folder}/` lists itself")
            elif name not in rules:
                problems.append(f"ARCHITECTURE.md: `{folder}/` may include `{name}`, which has no row "
                                "before it: the rows must go from the bottom layer up")
        rules[folder] = set(below)
    if not rules:
        sys.exit("check-layers: no folder table found in ARCHITECTURE.md")
    for folder in sorted(CORE - rules.keys()):
        problems.append(f"ARCHITECTURE.md: the core folder `{folder}/` has no row")
    return rules, problems


def folder_of(path, rules):
    """The layer a project path belongs to: its longest listed folder."""
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for n in range(len(parts), 0, -1):
        name = "/".join(parts[:n])
        if name in rules:
            return name
    return None


def project_files():
    files = []
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
            continue
        rel = path.relative_to(ROOT)
        if len(rel.parts) < 2 or rel.parts[0].startswith(FREE):
            continue
        files.append(rel.as_posix())
    return files


def main():
    rules, problems = read_rules()
    files = project_files()
    # base/version.h is generated from base/version.h.in.
    known = set(files) | {f[: -len(".in")] for f in files if f.endswith(".in")}
    for rel in files:
        layer = folder_of(rel, rules)
        if layer is None:
            problems.append(f"{rel}: its folder has no row in ARCHITECTURE.md")
            continue
        if rel.endswith(".in"):
            continue
        text = (ROOT / rel).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{rel}:{number}"
            if layer in CORE and kind == "<" and name not in STANDARD:
                problems.append(f"{where}: the core includes <{name}>, which is not a C++ standard header")
                continue
            if kind == "<":
                continue
            if name not in known:
                if layer in CORE:
                    problems.append(f'{where}: the core includes "{name}", which is not a file of the program')
                continue
            target = folder_of(name, rules)
            if target is None or target == layer:
                continue
            if target not in rules[layer]:
                problems.append(f"{where}: {layer}/ may not include {name} ({target}/ is not below it)")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} problem(s); see ARCHITECTURE.md")
        return 1
    print(f"check-layers: includes follow ARCHITECTURE.md ({len(rules)} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
