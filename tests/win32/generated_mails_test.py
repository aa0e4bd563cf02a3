#!/usr/bin/env python3
"""Generated mails (tests/mailgen) through parvonel.exe and its shipped
decoder under Wine, the way a user runs them:

    generated_mails_test.py BUILD PROGRAM EXTRACT [--seed N] [--count N]
                            [--min-share F] [--no-worse]

BUILD is the Windows build folder, PROGRAM parvonel.exe and EXTRACT
parvonel-extract.exe, both copied into a program folder of the test's own
(the test prefix registers no archiver, so the program starts the shipped
decoder itself). Each mail is given to the program with "/m", or as a
dropped file for one mail in five, as tests/mailgen/compare.py gives them
on Linux, into a fresh extraction folder (parvonel on the prefix's
Desktop); the attachments must stand there under their names, byte for
byte. The shipped decoder alone on the original mail is the yardstick:
the program in front of it must never recover fewer.

What Windows does differently, and the test expects:
- a mail saved with LF line ends is given as a dropped file: with "/m"
  Windows reads it as one line (a line ends at CR) and finds no part, as
  the real-mail test holds;
- quoted-printable text is decoded with the system's line ends, CR LF;
- names sent in a Japanese charset (ISO-2022-JP, Shift_JIS, EUC-JP) go
  through code page 932, whose forms of a few JIS characters differ from
  the standard mapping (the wave dash U+301C comes out as U+FF5E, and so
  on).

Attachments of the kinds in APART are counted apart: faults found under
Wine that are not mended yet. The shares over all attachments are printed
first, then the share of mails whose other attachments are all right,
which --min-share holds.
"""

import argparse
import os
import shutil
import sys
import tempfile

from wine_support import UserRun, desktop, files, win, write

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mailgen"))
import compare  # noqa: E402
import mailgen  # noqa: E402

# The JIS X 0208 characters whose code page 932 form differs from the
# standard mapping.
CP932_FORMS = str.maketrans({"\u301c": "\uff5e", "\u2212": "\uff0d", "\u2016": "\u2225",
                             "\u00a2": "\uffe0", "\u00a3": "\uffe1", "\u00ac": "\uffe2"})
JAPANESE_CHARSETS = ("iso-2022-jp", "shift_jis", "euc-jp")


def windows_expected(e):
    """The expected attachment `e` as the Windows build writes it."""
    form = e.get("name_form") or ""
    if any(" %s " % c in form for c in JAPANESE_CHARSETS):
        return dict(e, name=e["name"].translate(CP932_FORMS))
    return e


# (what, which attachments: f(expected attachment, mail features), why)
# None at present.
APART = []


def apart(e, features):
    for what, which, _ in APART:
        if which(e, features):
            return what
    return None


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("program")
    ap.add_argument("extract")
    ap.add_argument("--seed", type=int, default=20261216)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--count", type=int, default=40)
    ap.add_argument("--min-share", type=float, help="fail below this share of mails all right")
    ap.add_argument("--no-worse", action="store_true", help="fail when a mail is worse than by the decoder alone")
    ap.add_argument("--failures", type=int, default=10, help="failed mails to describe")
    args = ap.parse_args(argv)

    # The decoder writes decoded quoted-printable text with the system's
    # line ends.
    mailgen.DECODED_TEXT_EOL = "\r\n"
    work = tempfile.mkdtemp(prefix="generated-mails.", dir=os.path.join(args.build, "wine"))
    extracted = os.path.join(desktop(args.build), "parvonel")
    results = []
    try:
        prog = os.path.join(work, "prog")
        os.makedirs(prog)
        program = os.path.join(prog, "parvonel.exe")
        shutil.copy(args.program, program)
        shutil.copy(args.extract, os.path.join(prog, "parvonel-extract.exe"))
        alone_out = os.path.join(work, "alone")

        for index in range(args.first, args.first + args.count):
            raw, features, expected = mailgen.generate(args.seed, index)
            expected = [windows_expected(e) for e in expected]
            stem = "m%05d" % index
            mail = os.path.join(work, "in", stem + ".eml")
            write(mail, raw)
            mail_switch = index % 5 != 4 and features["line-ends"] == "crlf"
            features = dict(features, invocation="/m" if mail_switch else "dropped")

            shutil.rmtree(extracted, ignore_errors=True)
            done = UserRun(args.build, [program, "--batch"] + (["/m"] if mail_switch else []) + [win(mail)])
            found = files(extracted)
            ours = compare.judge(expected, found)

            shutil.rmtree(alone_out, ignore_errors=True)
            UserRun(args.build, [args.extract, win(mail)], {"PARVONEL_EXTRACT_DIR": win(alone_out)})
            alone = compare.judge(expected, files(alone_out))

            results.append({
                "index": index,
                "features": features,
                "status": done.status,
                "launched": "launch: " in done.err,
                "attachments": [
                    {"name": e["name"], "form": e["form"], "name_form": e.get("name_form"), "size": len(e["data"]),
                     "exact": o[0], "bytes": o[1], "alone_exact": a[0], "alone_bytes": a[1], "python": False,
                     "apart": apart(e, features)}
                    for e, o, a in zip(expected, ours, alone)],
                "extra": sorted(set(found) - {e["name"] for e in expected}),
                "log": done.err if done.status is not None and done.decoder_done else "(no end within 120 s) " + done.err,
            })
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(extracted, ignore_errors=True)

    _, worse = compare.summarize(results, sys.stdout)
    print()
    for what, _, why in APART:
        these = [a for r in results for a in r["attachments"] if a["apart"] == what]
        print("apart: %-56s %3d, %3d right (%s)" % (what, len(these), sum(a["exact"] for a in these), why))
    rest_right = sum(1 for r in results if all(a["exact"] for a in r["attachments"] if not a["apart"]))
    got = rest_right / len(results) if results else 0.0
    print("every other attachment's bytes and name right: " + compare.share(rest_right, len(results)))
    failed = [r for r in results if not all(a["exact"] for a in r["attachments"] if not a["apart"])]
    for r in failed[:args.failures]:
        print("\nmail %d (seed %d) %s" % (r["index"], args.seed, r["features"]))
        for a in r["attachments"]:
            if not a["exact"]:
                print("  wrong: %r form %s name form %s bytes %s%s" % (a["name"], a["form"], a["name_form"], a["bytes"],
                                                                   ", apart: " + a["apart"] if a["apart"] else ""))
        print("  extra files: %r" % r["extra"])
        print("  " + r["log"].strip().replace("\n", "\n  "))
    return compare.verdict(got, worse, args.min_share, args.no_worse)


if __name__ == "__main__":
    sys.exit(main())
