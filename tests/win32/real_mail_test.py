#!/usr/bin/env python3
"""The real-mail round-trip table under Wine, the way a user runs it:

    real_mail_test.py BUILD PROGRAM EXTRACT WRITER

BUILD is the Windows build folder, PROGRAM parvonel.exe, EXTRACT
parvonel-extract.exe and WRITER parvonel_real_mails.exe, which writes the
table of tests/e2e/real_mail_cases.h (the same table the Linux test runs)
into a folder.

The program and its decoder are copied into a program folder of the
test's own; the test prefix registers no archiver, so the program starts
the shipped decoder itself. Each mail, saved with CR LF and with LF line
ends, is given to `parvonel.exe --batch /m`, and the LF one once more as a
dropped file (no "/m"), into a fresh extraction folder (the prefix's
Desktop\\parvonel, where the program writes its own parts and where it
sends its decoder). Once the decoder is done:
- every file of the table stands in the extraction folder under its name,
  byte for byte (a file the program writes from a text part as it stands
  has the line ends of the mail); files beyond the table are named in a
  note, and none may be a partly written one;
- the temporary file the program handed to its decoder is gone;
- the same mail a second time into the same folder replaces nothing: the
  first run's files keep their bytes, and the second run's files stand
  beside them under numbered names ("name (1).ext").

Names on Windows, where they differ from Linux:
- a name sent in ISO-2022-JP goes through code page 932 as Windows itself
  converts it, so the few JIS characters whose code page 932 form differs
  from the standard mapping come out in that form (the wave dash U+301C as
  the fullwidth tilde U+FF5E, the minus sign U+2212 as U+FF0D, the double
  vertical line U+2016 as U+2225), as every Windows program shows them;
  the Linux build gives the standard mapping;
- a raw 8-bit name (no encoded word, no RFC 2231 charset) is read as
  UTF-8 where it is whole UTF-8, and in the code page otherwise; Linux
  reads one that is not UTF-8 as Shift_JIS or Latin-1. The Latin-1 bytes
  of "gr\u00fc\u00df.bin" are no character of code page 932, which Windows
  reads as its default character U+30FB.
Every other name is the same as on Linux: names the code page cannot hold
are written through the wide-character calls.

A whole mail with LF line ends given with "/m" is one line on Windows (a
line ends at CR; a bare LF stays in the line's text), so the program finds
no part in it: it says so and starts nothing, and the test holds it to
that. Dropped, the same mail is passed on unchanged to the decoder.

Known faults are listed in KNOWN_FAULTS with what comes out instead; a
check fails when one of them no longer happens, so that the list is kept
true.
"""

import json
import os
import re
import shutil
import sys
import tempfile

from wine_support import Checks, Run, UserRun, desktop, files, read, summary, win, write

build, program_exe, extract_exe, writer_exe = sys.argv[1:5]
checks = Checks()
check = checks.check

# The JIS X 0208 characters whose code page 932 form differs from the
# standard mapping, as they appear in the table's ISO-2022-JP names.
CP932_FORMS = str.maketrans({"\u301c": "\uff5e", "\u2212": "\uff0d", "\u2016": "\u2225"})
# Raw 8-bit names that are not UTF-8, read in code page 932.
RAW_NAMES = {"gr\u00fc\u00df.bin": "gr\u30fb.bin"}


def windows_name(name):
    return RAW_NAMES.get(name, name.translate(CP932_FORMS))


# (case, how it is given, the table's name of the file, the name it comes
# out under (None: it is lost), what its bytes come out as, why)
# None at present.
KNOWN_FAULTS = []


def lf(data):
    return data.replace(b"\r\n", b"\n")


NUMBERED = re.compile(r"^(.*) \((\d+)\)(\.[^.]*)?$")


def unnumbered(name):
    """`name` without a " (N)" before its extension."""
    m = NUMBERED.match(name)
    return m.group(1) + (m.group(3) or "") if m else name


def differences(got, want):
    missing = sorted(n for n in want if n not in got)
    wrong = sorted(n for n in want if n in got and got[n] != want[n])
    extra = sorted(n for n in got if n not in want)
    return "missing %s, wrong bytes %s, extra %s; got %s" % (missing, wrong, extra, summary(got))


class Outcome(UserRun):
    """A run of the program and its decoder, shown with the end of the
    standard output only (the memo, which shows the mail itself)."""

    def __init__(self, args):
        super().__init__(build, args)

    def launched(self):
        """The file the program handed to its decoder, or None."""
        for line in self.err.split("\n"):
            if line.startswith("launch: "):
                return line.rsplit(" ", 1)[-1]
        return None

    def __str__(self):
        return "status %s; decoder done: %s; err: %r; output ends: %r" % (self.status, self.decoder_done, self.err,
                                                                         self.out[-600:])


work = tempfile.mkdtemp(prefix="real-mail-test.", dir=os.path.join(build, "wine"))
extracted = os.path.join(desktop(build), "parvonel")
try:
    table = os.path.join(work, "table")
    wrote = Run(build, [writer_exe, win(table)])
    if not check(wrote.status == 0 and os.path.isfile(os.path.join(table, "cases.json")),
                 "the table's mails and files are written", wrote):
        sys.exit(1)
    with open(os.path.join(table, "cases.json"), encoding="utf-8") as f:
        cases = json.load(f)

    prog = os.path.join(work, "prog")
    os.makedirs(prog)
    program = os.path.join(prog, "parvonel.exe")
    shutil.copy(program_exe, program)
    shutil.copy(extract_exe, os.path.join(prog, "parvonel-extract.exe"))
    mail = os.path.join(work, "in", "mail.eml")

    def through_the_program(raw, mail_switch):
        """The program on `raw` as mail.eml, its decoder run to its end: the
        files of the extraction folder and the outcome of the run."""
        write(mail, raw)
        run = Outcome([program, "--batch"] + (["/m"] if mail_switch else []) + [win(mail)])
        return files(extracted), run

    def temporary_file_taken(what, run):
        """The temporary file the program handed over is gone: the decoder
        removes it once everything is decoded."""
        handed = run.launched()
        if handed and handed.startswith(win(prog) + "\\"):
            left = os.path.join(prog, handed.rsplit("\\", 1)[-1])
            check(not os.path.exists(left), what + ": the temporary file is gone once decoded", handed)

    total = right = 0
    for case in cases:
        want_crlf = {windows_name(f["name"]): read(os.path.join(table, f["bytes"])) for f in case["files"]}
        text = {windows_name(f["name"]) for f in case["files"] if f["text"]}
        want_lf = {n: lf(b) if n in text else b for n, b in want_crlf.items()}
        raw = read(os.path.join(table, case["mail"]))

        # A whole mail with LF line ends, given with "/m": on Windows a line
        # ends at CR (a bare LF stays in the line's text), so the mail is a
        # single line with no part in it. The program says so and starts
        # nothing; given as a dropped file (below) the same mail is passed
        # on unchanged and decoded.
        what = "%s (LF, /m)" % case["label"]
        shutil.rmtree(extracted, ignore_errors=True)
        got, run = through_the_program(lf(raw), True)
        check(run.status == 0 and "message: No files attached." in run.err and run.launched() is None and
              not got, what + ": one line on Windows, no files attached, nothing started", run)

        for how, data, mail_switch, want in [("CR LF, /m", raw, True, want_crlf),
                                             ("LF, dropped", lf(raw), False, want_lf)]:
            what = "%s (%s)" % (case["label"], how)
            faults = {k[2]: k[3:] for k in KNOWN_FAULTS if k[0] == case["label"] and k[1] == how}
            shutil.rmtree(extracted, ignore_errors=True)
            got, run = through_the_program(data, mail_switch)
            total += len(want)
            right += sum(1 for n, b in want.items() if got.get(n) == b)
            shipped = "launch: %s\\parvonel-extract.exe " % win(prog)
            check(run.status == 0 and run.decoder_done and "error: " not in run.err and
                  all(l.startswith(shipped) for l in run.err.split("\n") if l.startswith("launch: ")),
                  what + ": exit 0, no error, the shipped decoder started if any", run)
            check(all(got.get(n) == b for n, b in want.items() if n not in faults),
                  what + ": every file of the table under its name, byte for byte",
                  "%s\n%s" % (differences(got, want), run))
            for name, (out, bytes_as, why) in faults.items():
                as_known = want[name] not in got.values() if out is None else got.get(out) == bytes_as(want[name])
                check(got.get(name) != want[name] and as_known,
                      "%s: known fault, %s %s: %s" % (what, name, "is lost" if out is None else "comes out as " + out,
                                                      why),
                      "it no longer does: take it off KNOWN_FAULTS; %s" % differences(got, want))
            others = sorted(set(got) - set(want) - {out for out, _, _ in faults.values()})
            if others:
                print("note: %s: files beyond the table: %s" % (what, others))
            check(not [n for n in others if n.startswith(".") or n.endswith(".part")],
                  what + ": no partly written file left in the extraction folder", others)
            temporary_file_taken(what, run)

            # Again into the same folder: the first run's files keep their
            # bytes, and the second run's stand beside them under numbered
            # names.
            again, run = through_the_program(data, mail_switch)
            kept = all(again.get(n) == b for n, b in got.items())
            new = {n: b for n, b in again.items() if n not in got}
            numbered = all(NUMBERED.match(n) and any(unnumbered(n) == unnumbered(o) and b == got[o] for o in got)
                           for n, b in new.items())
            check(run.status == 0 and run.decoder_done and kept and numbered and
                  sorted(new.values()) == sorted(got.values()),
                  what + ": a second run replaces nothing, its files numbered",
                  "first run %s; after the second %s\n%s" % (summary(got), summary(again), run))
            temporary_file_taken(what + ", again", run)
    print("real mails under Wine: %d attachments, %d under their name byte for byte" % (total, right))
finally:
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(extracted, ignore_errors=True)

sys.exit(checks.status())
