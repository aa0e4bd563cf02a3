#!/usr/bin/env python3
"""The whole job against the peers, side by side in one run.

    decoders.py --bin BUILD/bin --out RESULTS [--runs 9] MAIL...

For each mail, every round runs, in an order that turns by one every round:
  cp        a copy of the mail to the same disk (the floor),
  parvonel  the whole job: `parvonel --batch --no-launch /m MAIL`, then
            `parvonel-extract` on the temporary file it wrote, until the
            last file is closed (the times of the two added up, the larger
            peak),
  munpack, ripmime, uudeview
            alone on the mail (Debian packages mpack, ripmime, uudeview).
Every output folder is emptied between runs, outside the timing. A check run
before the timed ones fails the benchmark unless the whole job exits with 0
and writes every file munpack writes, byte for byte.

The table gives, per program, the median wall time and its spread (least
and most), the median of the ratios to cp taken round by round, the same
for CPU time (user plus system, steadier on a shared machine), and the
largest peak memory. The load average is read before and after. Writes
RESULTS/decoders.md, RESULTS/decoders.json and RESULTS/decoders.png.
"""
import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import machine, run_once  # noqa: E402

TOOLS = ["cp", "parvonel", "munpack", "ripmime", "uudeview"]
NEEDED = {"munpack": "mpack", "ripmime": "ripmime", "uudeview": "uudeview"}


def load():
    with open("/proc/loadavg") as f:
        return [float(x) for x in f.read().split()[:3]]


def files_of(folder):
    """Digest -> name of every regular file under `folder`."""
    found = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            h = hashlib.sha256()
            with open(path, "rb") as f:
                for chunk in iter(lambda: f.read(1 << 20), b""):
                    h.update(chunk)
            found[h.hexdigest()] = os.path.relpath(path, folder)
    return found


class Job:
    def __init__(self, bin_dir, work):
        self.work = work
        self.prog = os.path.join(work, "prog")
        os.makedirs(self.prog, exist_ok=True)
        for name in ("parvonel", "parvonel-extract", "parvonel.reg"):
            src = os.path.join(bin_dir, name)
            if os.path.exists(src):
                shutil.copy2(src, self.prog)
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".config"), exist_ok=True)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        LC_ALL="C.UTF-8")
        # No desktop notification from the decoder.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("XDG_DESKTOP_DIR", None)
        self.tmp = os.path.join(self.prog, "parvonel.tmp")

    def out(self, tool):
        return os.path.join(self.work, "out-" + tool)

    def clear(self):
        for tool in TOOLS:
            shutil.rmtree(self.out(tool), ignore_errors=True)
            os.makedirs(self.out(tool))
        for leftover in (os.path.join(self.work, "copy"), self.tmp):
            if os.path.exists(leftover):
                os.unlink(leftover)

    def run(self, tool, mail):
        """(wall s, CPU s, peak KiB, exit status) of one run."""
        out = self.out(tool)
        if tool == "cp":
            return run_once(["cp", mail, os.path.join(self.work, "copy")], self.env)[:4]
        if tool == "parvonel":
            w1, c1, p1, s1, _, _ = run_once([os.path.join(self.prog, "parvonel"), "--batch", "--no-launch",
                                            "/m", mail], self.env)
            env = dict(self.env, PARVONEL_EXTRACT_DIR=out, PARVONEL_TEMP_FILE=self.tmp)
            w2, c2, p2, s2, _, _ = run_once([os.path.join(self.prog, "parvonel-extract"), self.tmp], env)
            return w1 + w2, c1 + c2, max(p1, p2), s1 or s2
        if tool == "munpack":
            return run_once(["munpack", "-q", "-C", out, mail], self.env)[:4]
        if tool == "ripmime":
            return run_once(["ripmime", "-i", mail, "-d", out], self.env)[:4]
        if tool == "uudeview":
            return run_once(["uudeview", "-i", "-o", "-q", "-p", out + "/", mail], self.env)[:4]
        raise ValueError(tool)

    def check(self, mail):
        self.clear()
        for tool in ("parvonel", "munpack"):
            status = self.run(tool, mail)[3]
            if status != 0:
                sys.exit(f"decoders: {tool} exited with {status} on {mail}")
        ours, theirs = files_of(self.out("parvonel")), files_of(self.out("munpack"))
        missing = [name for digest, name in theirs.items()
                   if digest not in ours and not name.endswith(".desc")]
        if missing or not ours:
            sys.exit(f"decoders: the whole job did not write {missing[:5]} of munpack's files on {mail}")
        return len(ours)


def measure(job, mail, runs):
    samples = {tool: [] for tool in TOOLS}
    for tool in TOOLS:  # warm-up: the mail in the page cache, the programs loaded
        job.clear()
        job.run(tool, mail)
    for r in range(runs):
        order = TOOLS[r % len(TOOLS):] + TOOLS[:r % len(TOOLS)]
        if r % 2:
            order.reverse()
        for tool in order:
            job.clear()
            wall, cpu, peak, status = job.run(tool, mail)
            samples[tool].append({"seconds": wall, "cpu": cpu, "peak_kib": peak, "status": status})
    job.clear()
    rows = {}
    for tool in TOOLS:
        s = samples[tool]
        walls = [x["seconds"] for x in s]
        rows[tool] = {
            "seconds": statistics.median(walls),
            "least": min(walls),
            "most": max(walls),
            "ratio": statistics.median(x["seconds"] / c["seconds"] for x, c in zip(s, samples["cp"])),
            "cpu": statistics.median(x["cpu"] for x in s),
            "cpu_ratio": statistics.median(x["cpu"] / max(c["cpu"], 1e-3) for x, c in zip(s, samples["cp"])),
            "peak_kib": max(x["peak_kib"] for x in s),
            "failures": sum(1 for x in s if x["status"] != 0),
            # How many times the whole job's wall time this one took, round
            # by round: above 1, the whole job was faster.
            "vs_job": statistics.median(x["seconds"] / j["seconds"] for x, j in zip(s, samples["parvonel"])),
            "job_faster_rounds": sum(1 for x, j in zip(s, samples["parvonel"]) if j["seconds"] < x["seconds"]),
            "samples": s,
        }
    return rows


def table(name, size, rows, runs, load_before, load_after):
    lines = [f"| {name} ({size / 1e6:.1f} MB), {runs} rounds | median s | least to most s | × cp | CPU s | CPU × cp "
             f"| peak MiB | × whole job | rounds the whole job was faster |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for tool in TOOLS:
        r = rows[tool]
        label = "parvonel + parvonel-extract" if tool == "parvonel" else tool
        if r["failures"]:
            label += f" ({r['failures']} runs failed)"
        lines.append(f"| {label} | {r['seconds']:.3f} | {r['least']:.3f} to {r['most']:.3f} | "
                     f"**{r['ratio']:.1f}** | {r['cpu']:.3f} | {r['cpu_ratio']:.1f} | {r['peak_kib'] / 1024:.1f} | "
                     + ("– | –" if tool == "parvonel" else f"{r['vs_job']:.2f} | {r['job_faster_rounds']} of {runs}") + " |")
    lines.append("")
    lines.append(f"Load average before {load_before[0]:.2f} {load_before[1]:.2f} {load_before[2]:.2f}, "
                 f"after {load_after[0]:.2f} {load_after[1]:.2f} {load_after[2]:.2f}.")
    return "\n".join(lines)


def plot(results, out_dir):
    if not shutil.which("gnuplot"):
        print("gnuplot is missing (Debian package gnuplot-nox): no plot", file=sys.stderr)
        return
    panels = []
    for i, (name, rows) in enumerate(results):
        dat = os.path.join(out_dir, f"decoders-{i}.dat")
        with open(dat, "w") as f:
            for x, tool in enumerate(TOOLS):
                r = rows[tool]
                label = "parvonel job" if tool == "parvonel" else tool
                f.write(f"{x} \"{label}\" {r['seconds']:.4f} {r['least']:.4f} {r['most']:.4f}\n")
        panels.append(f"""
set title '{name}: wall time, median and spread'
plot '{dat}' using 1:3:xtic(2) with boxes fill solid 0.5 notitle, \\
     '' using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0 notitle
""")
    script = f"""
set terminal pngcairo size {550 * len(results)},420 font ',10'
set output '{os.path.join(out_dir, "decoders.png")}'
set multiplot layout 1,{len(results)}
set ylabel 'seconds'
set yrange [0:*]
set boxwidth 0.6
set grid ytics
{''.join(panels)}
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", required=True, help="the folder with the built parvonel and parvonel-extract")
    ap.add_argument("--out", required=True, help="where the table and the plot go")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("mails", nargs="+")
    args = ap.parse_args()
    for tool, package in NEEDED.items():
        if not shutil.which(tool):
            sys.exit(f"decoders: {tool} is missing (Debian package {package}); run scripts/setup.sh")
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="decoders-", dir=args.out)
    try:
        job = Job(os.path.abspath(args.bin), work)
        results, tables, raw = [], [], {"machine": machine(), "runs": args.runs, "mails": {}}
        for mail in args.mails:
            mail = os.path.abspath(mail)
            name = os.path.basename(mail)
            files = job.check(mail)
            before = load()
            rows = measure(job, mail, args.runs)
            after = load()
            results.append((name, rows))
            tables.append(table(name, os.path.getsize(mail), rows, args.runs, before, after) +
                          f" The whole job wrote {files} file{'' if files == 1 else 's'}.")
            raw["mails"][name] = {"rows": rows, "load_before": before, "load_after": after, "files": files}
            print(tables[-1] + "\n", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(os.path.join(args.out, "decoders.md"), "w") as f:
        f.write("\n\n".join(tables) + "\n")
    with open(os.path.join(args.out, "decoders.json"), "w") as f:
        json.dump(raw, f, indent=1)
    plot(results, args.out)
    print(f"results: {args.out}/ (decoders.md, decoders.json, decoders.png)")


if __name__ == "__main__":
    main()
