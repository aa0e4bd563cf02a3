#!/usr/bin/env python3
"""Runs of parvonel.exe under Wine that reach the shipped decoder:

    runs_test.py BUILD PROGRAM EXTRACT LATE_READER

BUILD is the Windows build folder, PROGRAM parvonel.exe and EXTRACT
parvonel-extract.exe; both are copied into a program folder of the test's
own, which no registered decoder outranks (the test prefix registers
none), so the shipped decoder is started. LATE_READER is a stand-in for a
third-party decoder that reads its file two seconds after it starts and
leaves it where it is.

- Several runs started at once under one wineserver, one body each, every
  body named for its encoding (report.b64, two.base64, three.uue, four.qp,
  five.b64): each run hands its own temporary file to its decoder, and
  every attachment ends up in the extraction folder (the prefix's
  Desktop\\parvonel) under its plain name (report, two, ...), byte for byte;
  no temporary file is left once the decoders are done.
- The same runs with the late reader as the user's decoder: every run hands
  over a temporary file of its own, and each decoder reads its own body.
- Bad input: a file that does not exist, a folder and an empty file each
  give their error, exit 1, and start nothing: no temporary file, no
  decoder, nothing extracted.
"""

import base64
import binascii
import os
import quopri
import random
import shutil
import sys
import tempfile
import time

from wine_support import Checks, Run, Start, desktop, files, read, summary, win, write

build, program_exe, extract_exe, late_reader_exe = sys.argv[1:5]
checks = Checks()
check = checks.check


def lines(data, width):
    return b"".join(data[i:i + width] + b"\r\n" for i in range(0, len(data), width))


rng = random.Random(19)
binary = [bytes(rng.randrange(256) for _ in range(n)) for n in (4000, 2500, 1000, 3333)]
text = ("Grüße aus Tōkyō, the fourth of five: a = b, 100% sure.\r\n" * 20).encode("utf-8")
uu_body = b"".join(binascii.b2a_uu(binary[2][i:i + 45], backtick=True).rstrip(b"\n") + b"\r\n"
                   for i in range(0, len(binary[2]), 45)) + b"`\r\n"
# (saved body, what it must decode to, the name it must decode under)
bodies = [
    ("report.b64", lines(base64.b64encode(binary[0]), 76), binary[0], "report"),
    ("two.base64", lines(base64.b64encode(binary[1]), 76), binary[1], "two"),
    ("three.uue", uu_body, binary[2], "three"),
    # Every blank as =20, as a mail program writes a body that it saves.
    ("four.qp", quopri.encodestring(text.replace(b"\r\n", b"\n"), quotetabs=True).replace(b"\n", b"\r\n"),
     text, "four"),
    ("five.b64", lines(base64.b64encode(binary[3]), 76), binary[3], "five"),
]

work = tempfile.mkdtemp(prefix="runs-test.", dir=os.path.join(build, "wine"))
extracted = os.path.join(desktop(build), "parvonel")
try:
    prog = os.path.join(work, "prog")
    os.makedirs(prog)
    shutil.copy(program_exe, os.path.join(prog, "parvonel.exe"))
    shutil.copy(extract_exe, os.path.join(prog, "parvonel-extract.exe"))
    program = os.path.join(prog, "parvonel.exe")
    shutil.rmtree(extracted, ignore_errors=True)
    for name, body, _, _ in bodies:
        write(os.path.join(work, "in", name), body)

    def all_at_once(decoder):
        """Starts a batch run on every body at once; returns the name of the
        temporary file each handed to `decoder`."""
        started = [Start(build, [program, "--batch", win(os.path.join(work, "in", name))])
                   for name, _, _, _ in bodies]
        launched = []
        for (name, _, _, _), started_run in zip(bodies, started):
            run = Run(build, None, started=started_run)
            launch = [l for l in run.err.split("\n") if l.startswith("launch: ")]
            check(run.status == 0 and len(launch) == 1 and decoder in launch[0],
                  "%s: handed to %s" % (name, decoder), run)
            launched.append(launch[0].rsplit("\\", 1)[-1] if launch else "")
        return launched

    # --- all at once
    launched = all_at_once("parvonel-extract.exe")
    # A decoder may take its file out of the way before the next run comes
    # by, which may then use the same name; the runs that found a file still
    # waiting took another.
    check(all(t.startswith("parvonel") and t.endswith(".tmp") for t in launched),
          "each run handed over a temporary file beside the program: " + ", ".join(launched))

    # The decoders run on their own: wait until every file is there and
    # every temporary file is gone.
    want = {decoded_name: data for _, _, data, decoded_name in bodies}
    deadline = time.time() + 120
    while time.time() < deadline:
        got = files(extracted)
        left = [n for n in os.listdir(prog) if n.endswith(".tmp") or n.endswith(".part")]
        if len(got) >= len(want) and not left:
            break
        time.sleep(0.5)
    got = files(extracted)
    # The quoted-printable text is written with the system's line ends.
    if "four" in got:
        check(got["four"].count(b"\n") == got["four"].count(b"\r\n"), "four.qp: lines end in CR LF")
        got["four"] = got["four"].replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    check(got == want, "every attachment decoded under its plain name, byte for byte",
          "got %s, wanted %s" % (summary(got), summary(want)))
    left = sorted(n for n in os.listdir(prog) if n not in ("parvonel.exe", "parvonel-extract.exe"))
    check(not [n for n in left if n.endswith(".tmp") or n.endswith(".part")],
          "no temporary file left once the decoders are done", left)

    # --- all at once again, to a decoder that reads late and leaves the
    # file: no run may take a file whose decoder has not read it yet.
    copies = os.path.join(work, "copies")
    os.makedirs(copies)
    shutil.copy(late_reader_exe, os.path.join(work, "late_reader.exe"))
    write(os.path.join(prog, "parvonel.ini"),
          b'[Program]\r\nShiftProg="%s" %s\r\n' % (win(os.path.join(work, "late_reader.exe")).encode(),
                                                   win(copies).encode()))
    launched = all_at_once("late_reader.exe")
    check(len(set(launched)) == len(bodies), "each run handed over a temporary file of its own: " +
          ", ".join(launched))
    deadline = time.time() + 120
    while time.time() < deadline and len([n for n in os.listdir(copies) if n.endswith(".copy")]) < len(bodies):
        time.sleep(0.5)
    read_back = sorted(files(copies).values())
    # Each envelope names its attachment; every one was read, none twice.
    def named_in(envelope):
        for _, _, _, name in bodies:
            if b'filename="%s"' % name.encode() in envelope or envelope.startswith(b"begin 644 %s\r\n" % name.encode()):
                return name
        return "?"
    named = sorted(named_in(copy) for copy in read_back)
    check(named == sorted(n for _, _, _, n in bodies), "each late decoder read its own body, none lost",
          "the envelopes read name: %s" % named)
    os.remove(os.path.join(prog, "parvonel.ini"))

    # --- bad input: its error, exit 1, nothing started
    shutil.rmtree(extracted, ignore_errors=True)
    for n in os.listdir(prog):
        if n not in ("parvonel.exe", "parvonel-extract.exe"):
            os.remove(os.path.join(prog, n))
    os.makedirs(os.path.join(work, "a folder"))
    write(os.path.join(work, "empty.b64"), b"")
    bad = [
        ("a file that does not exist", os.path.join(work, "nosuch.b64"), "Cannot open file "),
        ("a folder", os.path.join(work, "a folder"), "Cannot open file "),
        ("an empty file", os.path.join(work, "empty.b64"), "empty"),
    ]
    for what, path, says in bad:
        run = Run(build, [program, "--batch", win(path)])
        errors = [l for l in run.err.split("\n") if l.startswith("error: ")]
        check(run.status == 1 and len(errors) == 1 and says in errors[0] and "launch: " not in run.err,
              what + ": its error, exit 1, no decoder", run)
        if what != "an empty file":
            # The program takes the command line's path in lower case.
            check(errors and errors[0].lower().startswith("error: cannot open file " + win(path).lower()) and
                  errors[0].endswith("."), what + ": the message names the file", run)
    time.sleep(1)
    check(sorted(os.listdir(prog)) == ["parvonel-extract.exe", "parvonel.exe"] and not os.path.exists(extracted),
          "bad input leaves no temporary file and extracts nothing", sorted(os.listdir(prog)))
finally:
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(extracted, ignore_errors=True)

sys.exit(checks.status())
