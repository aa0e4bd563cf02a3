#!/usr/bin/env python3
"""Measures `parvonel --batch --no-launch` against `cp` of the same file.

    measure.py --bin BUILD/bin --data INPUTS --out RESULTS [--runs 5] ...

Each row runs its commands in turns (the order swaps every round), after
one warm-up run of each that also checks the program did the whole job
(exit status, the encoding it reported, the decoder command it would have
started). Wall time is taken around each process; peak memory is the
process's maximum resident set as the kernel reports it to wait4() (the
figure GNU time prints as %M). Medians over the runs; the ratio to cp is
taken pair by pair, then its median.

Writes RESULTS/results.md (the table), RESULTS/results.json and
RESULTS/performance.png (time and peak memory against N, drawn by gnuplot).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
TIME = "/usr/bin/time"  # GNU time, Debian package time


def run_once(argv, env, capture=False):
    """Runs argv under GNU time; returns (wall seconds, CPU seconds, peak
    KiB, exit status, stdout, stderr).

    The peak comes from GNU time (%M): the wait4() figure of a process that
    Python forks would count Python's own pages from before the exec. The
    CPU time (user and system, the command's and GNU time's own) is
    steadier than the wall time on a busy machine."""
    out = tempfile.TemporaryFile() if capture else subprocess.DEVNULL
    err = tempfile.TemporaryFile() if capture else subprocess.DEVNULL
    with tempfile.NamedTemporaryFile("r") as mem:
        start = time.perf_counter()
        proc = subprocess.Popen([TIME, "-f", "%M", "-o", mem.name] + argv,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        lines = mem.read().split()
        kib = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    stdout = stderr = b""
    if capture:
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
        out.close()
        err.close()
    cpu = usage.ru_utime + usage.ru_stime
    return seconds, cpu, kib, proc.returncode, stdout, stderr


class Bench:
    def __init__(self, args):
        self.bin = os.path.abspath(args.bin)
        self.data = os.path.abspath(args.data)
        self.out = os.path.abspath(args.out)
        self.runs = args.runs
        self.parvonel = os.path.join(self.bin, "parvonel")
        self.tmp = os.path.join(self.bin, "parvonel.tmp")
        self.cp_target = os.path.join(self.bin, "cp-target.tmp")
        # A home of its own: no registry file of the user's, and the
        # extraction folder inside it.
        self.home = os.path.join(self.out, "home")
        self.uu_dir = os.path.join(self.out, "uudeview-out")
        os.makedirs(self.home, exist_ok=True)
        self.env = dict(os.environ, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"), LC_ALL="C.UTF-8")
        self.env.pop("XDG_DESKTOP_DIR", None)

    def input(self, name):
        return os.path.join(self.data, name)

    def parvonel_argv(self, name, mail):
        argv = [self.parvonel, "--batch", "--no-launch"]
        if mail:
            argv.append("/m")
        return argv + ([self.input(name)] if name else [])

    def check(self, name, argv, expect_encoding, expect_launch):
        """One run that shows the program did the whole job on `name`."""
        if os.path.exists(self.tmp):
            os.remove(self.tmp)
        _, _, _, rc, stdout, stderr = run_once(argv, self.env, capture=True)
        problems = []
        if rc != 0:
            problems.append(f"exit status {rc}")
        if expect_encoding and f"Encoding: {expect_encoding}".encode() not in stdout:
            problems.append(f"no 'Encoding: {expect_encoding}' line")
        if expect_launch and b"launch: " not in stderr:
            problems.append("no decoder command (is a decoder known?)")
        if expect_launch and (not os.path.exists(self.tmp) or os.path.getsize(self.tmp) == 0):
            problems.append("no temporary file written")
        if problems:
            sys.exit(f"parvonel on {name}: " + ", ".join(problems) + "\n" +
                     stderr.decode(errors="replace")[-2000:])

    def clear_uu_dir(self):
        shutil.rmtree(self.uu_dir, ignore_errors=True)
        os.makedirs(self.uu_dir)

    def measure(self, commands, runs):
        """`commands`: {label: (argv, before)}; `before` runs untimed before
        each run. Returns {label: [(seconds, KiB), ...]}."""
        labels = list(commands)
        samples = {label: [] for label in labels}
        for label in labels:  # warm-up
            argv, before = commands[label]
            before()
            run_once(argv, self.env)
        for r in range(runs):
            order = labels if r % 2 == 0 else list(reversed(labels))
            for label in order:
                argv, before = commands[label]
                before()
                seconds, cpu, kib, rc, _, _ = run_once(argv, self.env)
                if rc != 0:
                    sys.exit(f"{label}: {' '.join(argv)} exited with {rc}")
                samples[label].append((seconds, cpu, kib))
        return samples

    def row(self, title, name, mail=False, encoding=None, launch=True, uudeview=False):
        """Parvonel against cp on input `name`, uudeview beside them if asked."""
        path = self.input(name)
        argv = self.parvonel_argv(name, mail)
        self.check(name, argv, encoding, launch)
        nothing = lambda: None
        commands = {
            "cp": (["cp", path, self.cp_target], nothing),
            "parvonel": (argv, nothing),
        }
        if uudeview:
            commands["uudeview"] = (["uudeview", "-i", "-o", "-q", "-p", self.uu_dir, path],
                                    self.clear_uu_dir)
        samples = self.measure(commands, self.runs)
        return summarize(title, name, os.path.getsize(path), samples)

    def startup_row(self, runs):
        help_file = os.path.join(self.bin, "parvonel.txt")
        argv = self.parvonel_argv(None, False)
        self.check("(no file)", argv, None, False)
        nothing = lambda: None
        samples = self.measure({"cp": (["cat", help_file], nothing),
                                "parvonel": (argv, nothing)}, runs)
        return summarize("batch start-up, no file (base: cat of the help file)", None,
                         os.path.getsize(help_file), samples)


def summarize(title, name, size, samples):
    med = lambda xs: statistics.median(xs)
    base = samples["cp"]
    row = {"title": title, "input": name, "bytes": size, "runs": len(base)}
    for label, runs in samples.items():
        row[label] = {
            "seconds": med([s for s, _, _ in runs]),
            "cpu_seconds": med([c for _, c, _ in runs]),
            "peak_kib": med([k for _, _, k in runs]),
            "ratio": med([s / b[0] for (s, _, _), b in zip(runs, base)]),
            "cpu_ratio": med([c / max(b[1], 1e-6) for (_, c, _), b in zip(runs, base)]),
            "all_seconds": [round(s, 4) for s, _, _ in runs],
        }
    return row


def table(rows):
    lines = ["| input | size MiB | cp s | parvonel s | ratio to cp | CPU ratio | "
             "cp peak MB | parvonel peak MB | uudeview s | uudeview ratio |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for r in rows:
        u = r.get("uudeview")
        lines.append("| {} | {:.1f} | {:.3f} | {:.3f} | **{:.2f}** | {:.2f} | {:.1f} | {:.1f} | {} | {} |"
                     .format(
            r["title"], r["bytes"] / MIB, r["cp"]["seconds"], r["parvonel"]["seconds"],
            r["parvonel"]["ratio"], r["parvonel"]["cpu_ratio"], r["cp"]["peak_kib"] / 1000,
            r["parvonel"]["peak_kib"] / 1000,
            f"{u['seconds']:.3f}" if u else "", f"{u['ratio']:.1f}" if u else ""))
    return "\n".join(lines)


def sweep_table(sweep):
    lines = ["| input | N | cp s | parvonel s | ratio | cp peak MB | parvonel peak MB |",
             "|---|---:|---:|---:|---:|---:|---:|"]
    for kind, points in sweep.items():
        for n, r in points:
            lines.append("| {} | {} | {:.3f} | {:.3f} | {:.2f} | {:.1f} | {:.1f} |".format(
                kind, n, r["cp"]["seconds"], r["parvonel"]["seconds"], r["parvonel"]["ratio"],
                r["cp"]["peak_kib"] / 1000, r["parvonel"]["peak_kib"] / 1000))
    return "\n".join(lines)


def plot(sweep, out_dir):
    """Time and peak memory against N, one line per input and program."""
    if not shutil.which("gnuplot"):
        print("gnuplot is missing (Debian package gnuplot-nox): no plot", file=sys.stderr)
        return
    dat = os.path.join(out_dir, "sweep.dat")
    with open(dat, "w") as f:
        for kind, points in sweep.items():
            for who in ("parvonel", "cp"):
                f.write(f"# {who} {kind}\n")
                for n, r in points:
                    f.write(f"{n} {r[who]['seconds']:.4f} {r[who]['peak_kib'] / 1000:.2f}\n")
                f.write("\n\n")
    series = [(kind, who) for kind in sweep for who in ("parvonel", "cp")]
    def plots(column):
        return ", ".join(f"'{dat}' index {i} using 1:{column} with linespoints lw 2 "
                         f"title '{who}, {kind}'" for i, (kind, who) in enumerate(series))
    script = f"""
set terminal pngcairo size 1100,450 font ',10'
set output '{os.path.join(out_dir, "performance.png")}'
set multiplot layout 1,2
set xlabel 'N (MiB decoded)'
set key top left
set grid
set xtics (50, 100, 200, 400)
set ylabel 'wall time, s (median)'
set title 'Wall time'
plot {plots(2)}
set ylabel 'peak memory, MB (median)'
set title 'Peak memory (max RSS)'
set yrange [0:*]
set key bottom right
plot {plots(3)}
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


def machine():
    info = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    info["cpu"] = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    info["cores"] = os.cpu_count()
    try:
        with open("/proc/meminfo") as f:
            info["memory"] = f.readline().split(":", 1)[1].strip()
    except OSError:
        pass
    info["kernel"] = os.uname().release
    return info


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", required=True, help="the folder with the built program")
    ap.add_argument("--data", required=True, help="the folder with the generated inputs")
    ap.add_argument("--out", required=True, help="where results go")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default="50,100,200,400")
    ap.add_argument("--main", type=int, default=200)
    ap.add_argument("--parts", type=int, default=5000)
    ap.add_argument("--only", default="", help="comma list of rows: mail,base64,uu,text,parts,"
                    "startup,sweep (default all)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    b = Bench(args)
    only = set(args.only.split(",")) if args.only else None
    want = lambda key: only is None or key in only
    sizes = [int(s) for s in args.sizes.split(",") if s]
    n = args.main

    rows = []
    sweep = {}
    if want("sweep"):
        sweep = {"whole mail /m": [], "bare base64": []}
        for size in sizes:
            if size == n:
                continue
            print(f"sweep N={size}", file=sys.stderr)
            sweep["whole mail /m"].append(
                (size, b.row(f"whole mail, {size} MiB", f"mail-{size}.eml", mail=True)))
            sweep["bare base64"].append(
                (size, b.row(f"bare base64, {size} MiB", f"base64-{size}.txt", encoding="base64")))
    main_rows = [
        ("mail", lambda: b.row(f"whole mail, {n} MiB attachment, /m", f"mail-{n}.eml", mail=True,
                               uudeview=True)),
        ("base64", lambda: b.row(f"bare base64 body, {n} MiB", f"base64-{n}.txt",
                                 encoding="base64")),
        ("uu", lambda: b.row(f"bare uuencode body, {n} MiB", f"uu-{n}.txt", encoding="uuencode")),
        ("text", lambda: b.row(f"text, {n} MiB of short lines", f"text-{n}.txt",
                               encoding="E-mail (Mime) text", launch=False)),
        ("parts", lambda: b.row(f"mail of {args.parts} parts, /m", f"parts-{args.parts}.eml",
                                mail=True, uudeview=True)),
        ("startup", lambda: b.startup_row(max(args.runs, 21))),
    ]
    for key, make in main_rows:
        if want(key) or (key in ("mail", "base64") and want("sweep") and n in sizes):
            print(f"row {key}", file=sys.stderr)
            rows.append((key, make()))
    if want("sweep") and n in sizes:
        for key, r in rows:
            if key == "mail":
                sweep["whole mail /m"].append((n, r))
            if key == "base64":
                sweep["bare base64"].append((n, r))
        for kind in sweep:
            sweep[kind].sort(key=lambda p: p[0])
    for path in (b.cp_target,):
        if os.path.exists(path):
            os.remove(path)

    m = machine()
    report = [f"Machine: {m.get('cpu', '?')}, {m['cores']} cores, {m.get('memory', '?')} memory, "
              f"Linux {m['kernel']}. Medians of {args.runs} runs after a warm-up "
              f"(start-up: {max(args.runs, 21)} runs).", "", table([r for _, r in rows])]
    if sweep:
        report += ["", sweep_table(sweep)]
    text = "\n".join(report)
    print(text)
    with open(os.path.join(args.out, "results.md"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(args.out, "results.json"), "w") as f:
        json.dump({"machine": m, "rows": [r for _, r in rows],
                   "sweep": {k: [[n, r] for n, r in v] for k, v in sweep.items()}}, f, indent=1)
    if sweep:
        plot(sweep, args.out)


if __name__ == "__main__":
    main()
