#!/usr/bin/env python3
"""Generated mails through Parvonel and a decoder, judged against what the
mail holds.

For each mail of mailgen.py: the built program in batch mode (with "/m",
or as a dropped file for one mail in five) with its launch held back, then
the decoder command on the file the program would hand it, with
PARVONEL_EXTRACT_DIR set to the program's extraction folder and
PARVONEL_TEMP_FILE to the temporary file. The same decoder alone on the
original mail is the yardstick: the program in front of it must never
recover fewer attachments.

An attachment is right when a file of its exact name stands in the
extraction folder with its exact bytes. The expected files are the
generator's; Python's email package reads every mail too, and where it
names the same file with the same bytes that is counted as its agreement
(it has no view on uuencode blocks in text, on names made for unnamed
attachments, or on a replaced byte in a name, which the program decides).

  compare.py --program build/bin/parvonel --decoder build/bin/parvonel-extract \\
             --seed 1 --count 3000 [--jobs 2] [--min-share 0.99] [--no-worse]
"""

import argparse
import collections
import concurrent.futures
import email
import email.header
import email.policy
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mailgen  # noqa: E402

COMPANIONS = ["parvonel.reg", "parvonel.txt"]


def python_view(raw):
    """(name, bytes) of every leaf part Python's email package names. The
    strict policy decodes encoded words in parameters; where one of its
    headers raises, that part is read again with the lenient one."""
    out = set()
    lenient = email.message_from_bytes(raw, policy=email.policy.compat32)
    try:
        strict = list(email.message_from_bytes(raw, policy=email.policy.default).walk())
    except Exception:
        strict = [None] * len(list(lenient.walk()))
    for sp, lp in zip(strict, lenient.walk()):
        if lp.is_multipart():
            continue
        try:
            name = sp.get_filename()
        except Exception:
            try:
                name = lp.get_filename()
                if name:
                    name = str(email.header.make_header(email.header.decode_header(name)))
            except Exception:
                name = None
        if name:
            out.add((name, lp.get_payload(decode=True) or b""))
    return out


def files_in(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            rel = os.path.relpath(path, folder)
            with open(path, "rb") as f:
                found[rel] = f.read()
    return found


def judge(expected, found):
    """Per expected file: (name and bytes right, bytes right under any name)."""
    values = list(found.values())
    out = []
    for e in expected:
        name = e["name"].encode("utf-8", "surrogateescape").decode("utf-8", "replace")
        exact = found.get(name) == e["data"]
        out.append((exact, exact or e["data"] in values))
    return out


def run(cmd, env, cwd, timeout=120):
    try:
        return subprocess.run(cmd, env=env, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired as e:
        return subprocess.CompletedProcess(cmd, -9, e.stdout or b"", (e.stderr or b"") + b"timeout")


class Worker:
    """A folder with its own copy of the program, so that runs side by side
    never share the temporary file beside it."""

    def __init__(self, program, decoder, alone):
        self.dir = tempfile.mkdtemp(prefix="parvonel-mailgen-")
        prog = os.path.join(self.dir, "prog")
        os.makedirs(prog)
        self.program = os.path.join(prog, os.path.basename(program))
        shutil.copy2(program, self.program)
        for c in COMPANIONS:
            src = os.path.join(os.path.dirname(program), c)
            if os.path.exists(src):
                shutil.copy2(src, prog)
        self.decoder = decoder
        self.alone = alone

    def fresh(self, sub):
        path = os.path.join(self.dir, sub)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def through_program(self, stem, raw, mail_switch):
        home = self.fresh("home")
        os.makedirs(os.path.join(home, ".config"))
        inbox = self.fresh("in")
        mail = os.path.join(inbox, stem + ".eml")
        with open(mail, "wb") as f:
            f.write(raw)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        env.pop("PARVONEL_EXTRACT_DIR", None)
        args = [self.program, "--batch", "--no-launch"] + (["/m"] if mail_switch else []) + [mail]
        r = run(args, env, self.dir)
        log = r.stderr.decode("utf-8", "replace")
        extract = os.path.join(home, "parvonel")
        os.makedirs(extract, exist_ok=True)
        launched = False
        for line in log.splitlines():
            if line.startswith("launch: "):
                target = shlex.split(line[len("launch: "):])[-1]
                denv = dict(os.environ, PARVONEL_EXTRACT_DIR=extract + "/", PARVONEL_TEMP_FILE=target)
                d = run(self.decoder + [target], denv, self.dir)
                log += d.stdout.decode("utf-8", "replace") + d.stderr.decode("utf-8", "replace")
                launched = True
        return files_in(extract), r.returncode, launched, log

    def by_decoder_alone(self, stem, raw):
        if not self.alone:
            return None
        inbox = self.fresh("alone-in")
        out = self.fresh("alone-out")
        mail = os.path.join(inbox, stem + ".eml")
        with open(mail, "wb") as f:
            f.write(raw)
        env = dict(os.environ, PARVONEL_EXTRACT_DIR=out + "/")
        env.pop("PARVONEL_TEMP_FILE", None)
        run(self.alone + [mail], env, self.dir)
        return files_in(out)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def one_mail(worker, seed, index):
    raw, features, expected = mailgen.generate(seed, index)
    stem = "m%05d" % index
    mail_switch = index % 5 != 4
    features = dict(features, invocation="/m" if mail_switch else "dropped")
    found, status, launched, log = worker.through_program(stem, raw, mail_switch)
    ours = judge(expected, found)
    alone_found = worker.by_decoder_alone(stem, raw)
    alone = judge(expected, alone_found) if alone_found is not None else None
    py = python_view(raw)
    return {
        "index": index,
        "features": features,
        "status": status,
        "launched": launched,
        "attachments": [
            {"name": e["name"], "form": e["form"], "name_form": e.get("name_form"), "size": len(e["data"]),
             "exact": o[0], "bytes": o[1],
             "alone_exact": a[0] if alone else None, "alone_bytes": a[1] if alone else None,
             "python": (e["name"], e["data"]) in py}
            for e, o, a in zip(expected, ours, alone or [(None, None)] * len(expected))],
        "extra": sorted(set(found) - {e["name"] for e in expected}),
        "log": log[-2000:],
    }


def share(n, d):
    return "%5.1f%% (%d of %d)" % (100.0 * n / d if d else 0.0, n, d)


def summarize(results, out):
    mails = len(results)
    all_exact = sum(1 for r in results if all(a["exact"] for a in r["attachments"]))
    all_bytes = sum(1 for r in results if all(a["bytes"] for a in r["attachments"]))
    have_alone = results and results[0]["attachments"] and results[0]["attachments"][0]["alone_exact"] is not None
    print("mails: %d, attachments: %d" % (mails, sum(len(r["attachments"]) for r in results)), file=out)
    print("every attachment's bytes right:           " + share(all_bytes, mails), file=out)
    print("every attachment's bytes and name right:  " + share(all_exact, mails), file=out)
    worse = []
    if have_alone:
        a_exact = sum(1 for r in results if all(a["alone_exact"] for a in r["attachments"]))
        a_bytes = sum(1 for r in results if all(a["alone_bytes"] for a in r["attachments"]))
        print("decoder alone, bytes right:               " + share(a_bytes, mails), file=out)
        print("decoder alone, bytes and name right:      " + share(a_exact, mails), file=out)
        for r in results:
            at = r["attachments"]
            if (sum(a["exact"] for a in at) < sum(a["alone_exact"] for a in at) or
                    sum(a["bytes"] for a in at) < sum(a["alone_bytes"] for a in at)):
                worse.append(r["index"])
        print("mails worse than with the decoder alone:  %d %s" % (len(worse), worse[:20]), file=out)

    def table(title, key):
        groups = collections.defaultdict(lambda: [0, 0, 0, 0])
        for r in results:
            for a in r["attachments"]:
                k = key(a)
                if k is None:
                    continue
                g = groups[k]
                g[0] += 1
                g[1] += a["exact"]
                g[2] += a["bytes"]
                g[3] += a["python"]
        print("\n%-34s %8s %18s %18s %8s" % (title, "count", "name and bytes", "bytes", "python"), file=out)
        for k in sorted(groups):
            n, e, b, p = groups[k]
            print("%-34s %8d %17.1f%% %17.1f%% %7.1f%%" % (k, n, 100.0 * e / n, 100.0 * b / n, 100.0 * p / n),
                  file=out)

    table("attachments by body form", lambda a: a["form"])
    table("attachments by name form", lambda a: a["name_form"])

    feats = collections.defaultdict(lambda: [0, 0])
    for r in results:
        ok = all(a["exact"] for a in r["attachments"])
        for k, v in r["features"].items():
            if k.startswith("b64-lines"):
                continue
            label = k if v is True else "%s=%s" % (k, v)
            feats[label][0] += 1
            feats[label][1] += ok
    print("\n%-34s %8s %18s" % ("mails by switch", "count", "all right"), file=out)
    for k in sorted(feats):
        n, ok = feats[k]
        print("%-34s %8d %17.1f%%" % (k, n, 100.0 * ok / n), file=out)
    return all_exact / mails if mails else 0.0, worse


def verdict(got, worse, min_share, no_worse):
    """The exit status: 1 when the share `got` of mails all right is below
    `min_share`, or when `no_worse` and some mails are `worse`."""
    ok = True
    if min_share is not None and got < min_share:
        print("\nFAIL: %.1f%% of mails all right, below %.1f%%" % (100 * got, 100 * min_share))
        ok = False
    if no_worse and worse:
        print("\nFAIL: %d mails worse than with the decoder alone" % len(worse))
        ok = False
    return 0 if ok else 1


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True, help="the built parvonel")
    ap.add_argument("--decoder", required=True, help="the decoder command (split like a shell would)")
    ap.add_argument("--alone", help="the decoder run alone on the original mail (default: --decoder; "
                                    "'none' to skip)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--min-share", type=float, help="fail below this share of mails all right")
    ap.add_argument("--no-worse", action="store_true", help="fail when a mail is worse than by the decoder alone")
    ap.add_argument("--json", help="write every mail's outcome here")
    ap.add_argument("--alone-from", help="take the decoder-alone outcomes from this --json of an earlier "
                                         "run on the same seed (they do not depend on the program)")
    ap.add_argument("--failures", type=int, default=5, help="failed mails to describe")
    args = ap.parse_args(argv)

    def command(text):
        # A relative program path is taken from here: the runs change folder.
        words = shlex.split(text)
        if os.sep in words[0]:
            words[0] = os.path.abspath(words[0])
        return words

    decoder = command(args.decoder)
    alone = None if args.alone == "none" or args.alone_from else command(args.alone) if args.alone else decoder
    workers = [Worker(os.path.abspath(args.program), decoder, alone) for _ in range(max(1, args.jobs))]
    indices = list(range(args.first, args.first + args.count))
    results = []
    try:
        with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
            chunks = [indices[k::len(workers)] for k in range(len(workers))]
            futures = [pool.submit(lambda w, c: [one_mail(w, args.seed, i) for i in c], w, c)
                       for w, c in zip(workers, chunks)]
            for f in futures:
                results += f.result()
    finally:
        for w in workers:
            w.close()
    results.sort(key=lambda r: r["index"])
    if args.alone_from:
        with open(args.alone_from) as f:
            earlier = {r["index"]: r for r in json.load(f)}
        for r in results:
            for a, b in zip(r["attachments"], earlier[r["index"]]["attachments"]):
                a["alone_exact"], a["alone_bytes"] = b["alone_exact"], b["alone_bytes"]

    got, worse = summarize(results, sys.stdout)
    failed = [r for r in results if not all(a["exact"] for a in r["attachments"])]
    for r in failed[:args.failures]:
        print("\nmail %d (seed %d) %s" % (r["index"], args.seed, json.dumps(r["features"], ensure_ascii=False)))
        for a in r["attachments"]:
            if not a["exact"]:
                print("  wrong: %r form %s name form %s bytes %s" % (a["name"], a["form"], a["name_form"], a["bytes"]))
        print("  extra files: %r" % r["extra"])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, ensure_ascii=False, indent=1)
    return verdict(got, worse, args.min_share, args.no_worse)


if __name__ == "__main__":
    sys.exit(main())
