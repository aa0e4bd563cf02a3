#!/usr/bin/env python3
"""Peak memory of the whole job on the largest inputs: kept out of CI.

    bounded_memory.py --bin BUILD/bin --work FOLDER [--mib 2048] [--parts 100000]

Writes into FOLDER (about 4.5 times MIB MiB of disk at the most, removed
again input by input):
  oneline   a bare base64 body of MIB MiB on one single line
  direct    the same body handed to the decoder itself (no program run)
  sparse    a sparse file of MIB MiB (all NUL bytes, no line end)
  parts     a mail of PARTS small parts (bench/gen_inputs.py's shape)
and runs on each `parvonel --batch --no-launch` (with /m for the mail), then
`parvonel-extract` on what the program hands its decoder, and reports the
wall time and the peak memory (maximum resident set, GNU time's %M) of
each. It fails unless every peak is under the limit (64 MiB), every run
exits as expected, and the decoded output has the size it must have.
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import run_once  # noqa: E402

LIMIT_KIB = 64 * 1024


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def write_oneline(path, size):
    """`size` bytes of base64 on one line: "QUJD" decodes to "ABC"."""
    piece = b"QUJD" * (1 << 18)  # 1 MiB
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(piece[:min(left, len(piece))])
            left -= len(piece)
        f.write(b"\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--mib", type=int, default=2048)
    ap.add_argument("--parts", type=int, default=100000)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    work = os.path.abspath(args.work)
    prog = os.path.join(work, "prog")
    out = os.path.join(work, "out")
    home = os.path.join(work, "home")
    os.makedirs(prog, exist_ok=True)
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    for name in ("parvonel", "parvonel-extract", "parvonel.reg"):
        if os.path.exists(os.path.join(bin_dir, name)):
            shutil.copy2(os.path.join(bin_dir, name), prog)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), LC_ALL="C.UTF-8")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    tmp = os.path.join(prog, "parvonel.tmp")
    size = args.mib << 20
    size -= size % 4

    def oneline():
        path = os.path.join(work, "oneline.b64")
        write_oneline(path, size)
        return path, [], size // 4 * 3

    def direct():
        # The same body given to the decoder itself: read as a text with
        # one line of 2 GiB, in which nothing is encoded.
        path, _, _ = oneline()
        return path, None, 0

    def sparse():
        path = os.path.join(work, "sparse.bin")
        with open(path, "wb") as f:
            f.truncate(size)
        return path, [], None

    def parts():
        data = os.path.join(work, "data")
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "gen_inputs.py"), data,
                        "--sizes", "", "--main", "0", "--parts", str(args.parts)], check=True,
                       stdout=subprocess.DEVNULL)
        return os.path.join(data, f"parts-{args.parts}.eml"), ["/m"], None

    rows, failed = [], False
    print(f"load average at the start: {load()}", flush=True)
    for name, make in (("oneline", oneline), ("direct", direct), ("sparse", sparse), ("parts", parts)):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        path, flags, want_bytes = make()
        w1, p1, s1, so1 = 0.0, 0, 0, b""
        if flags is not None:
            w1, _, p1, s1, so1, _ = run_once([os.path.join(prog, "parvonel"), "--batch", "--no-launch"] + flags +
                                             [path], env, capture=True)
        # What the decoder is given: the program's temporary file, or the
        # input itself when the program passes it on unchanged.
        given = tmp if os.path.exists(tmp) else path
        denv = dict(env, PARVONEL_EXTRACT_DIR=out, PARVONEL_TEMP_FILE=tmp)
        w2, _, p2, s2, so2, _ = run_once([os.path.join(prog, "parvonel-extract"), given], denv, capture=True)
        written = sum(os.path.getsize(os.path.join(b, f)) for b, _, fs in os.walk(out) for f in fs)
        count = sum(len(fs) for _, _, fs in os.walk(out))
        ok = s1 == 0 and p1 < LIMIT_KIB and p2 < LIMIT_KIB
        if name in ("sparse", "direct"):
            ok = ok and s2 == 1 and count == 0  # nothing encoded in it: said so, nothing written
        else:
            ok = ok and s2 == 0
        if want_bytes is not None:
            ok = ok and written == want_bytes
        if name == "parts":
            ok = ok and count > 0
        failed = failed or not ok
        rows.append((name, os.path.getsize(path), w1, p1 if flags is not None else None, w2, p2, count, written, s2,
                     ok))
        print(f"{name}: {os.path.getsize(path) / 1e6:.0f} MB, parvonel {w1:.1f} s {p1 / 1024:.1f} MiB, "
              f"parvonel-extract on {os.path.basename(given)} {w2:.1f} s {p2 / 1024:.1f} MiB exit {s2}, "
              f"{count} files, {written / 1e6:.1f} MB{'' if ok else '  <-- FAILED'}", flush=True)
        if not ok:
            print(so1.decode(errors="replace")[-2000:], so2.decode(errors="replace")[-2000:])
        for leftover in (path, tmp):
            if os.path.exists(leftover):
                os.unlink(leftover)
        shutil.rmtree(out, ignore_errors=True)
    print(f"load average at the end: {load()}")
    print("| input | size MB | parvonel s | parvonel peak MiB | parvonel-extract s | parvonel-extract peak MiB | files | MB written |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, size_b, w1, p1, w2, p2, count, written, _, _ in rows:
        ours = f"{w1:.1f} | {p1 / 1024:.1f}" if p1 is not None else "not run | "
        print(f"| {name} | {size_b / 1e6:.0f} | {ours} | {w2:.1f} | {p2 / 1024:.1f} | {count} | {written / 1e6:.1f} |")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
