#!/usr/bin/env python3
"""parvonel-extract.exe, the decoder shipped beside parvonel.exe, under Wine.

    extract_test.py BUILD EXTRACT PROGRAM SOURCE

BUILD is the Windows build folder (its wine-run.sh runs a program in the
build's prefix, code page 932), EXTRACT the decoder, PROGRAM parvonel.exe
and SOURCE the source tree (its fixtures).

Every shape the program hands to its decoder, and mails given to the
decoder directly, are decoded into the folder that PARVONEL_EXTRACT_DIR
names; each file must hold the bytes an independent decoder (Python's
email and binascii, unar for BinHex) reads out of the same input. Then:
a name that is taken gets "name (1).ext" and the user's file is kept; the
exit statuses 0, 1 and 2; the program's temporary file named by
PARVONEL_TEMP_FILE is removed after a run that decoded everything and
given back after one that did not, and a later run removes it where a
killed run left it aside.

PARVONEL_EXTRACT_UNATTENDED is set for every run: the decoder then says on
standard error which folder it would open in Explorer and what its message
box would say, instead of waiting for a user who is not there.
"""

import binascii
import email
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from email import policy

from wine_support import Checks, Run, Start, files, read, summary, win, write

build, extract_exe, program_exe, source = sys.argv[1:5]
batch = os.path.join(source, "tests", "fixtures", "batch")
mails = os.path.join(source, "tests", "fixtures", "mail")
checks = Checks()
check = checks.check


def extract(input_path, out, env=None):
    return Run(build, [extract_exe, win(input_path)], dict(env or {}, PARVONEL_EXTRACT_DIR=win(out)))


# --- the independent decoders

def by_email(path):
    found = {}
    for part in email.message_from_bytes(read(path), policy=policy.default).walk():
        if not part.is_multipart() and part.get_filename():
            found[part.get_filename()] = part.get_payload(decode=True)
    return found


def by_uu(path):
    found, name, data = {}, None, b""
    for line in read(path).replace(b"\r\n", b"\n").split(b"\n"):
        if name is None and line.startswith(b"begin "):
            name, data = line.split(b" ", 2)[2].decode(), b""
        elif name is not None and line.strip() == b"end":
            found[name], name = data, None
        elif name is not None and line.strip():
            data += binascii.a2b_uu(line)
    return found


def by_unar(path, work):
    out = os.path.join(work, "unar-out")
    shutil.rmtree(out, ignore_errors=True)
    done = subprocess.run(["unar", "-q", "-D", "-o", out, path], capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("unar (Debian package unar) could not read %s: %s" % (path, done.stderr))
    return files(out)


def lf(data):
    return data.replace(b"\r\n", b"\n")


def bare_lf(data):
    return data.count(b"\n") != data.count(b"\r\n")


work = tempfile.mkdtemp(prefix="extract-test.", dir=os.path.join(build, "wine"))
try:
    # The rewritten mail exactly as the Windows program writes it: a batch
    # run in a program folder of its own, which starts no decoder and
    # leaves its temporary file. (The mail has no part that the program
    # writes itself, so nothing lands on the prefix's Desktop.)
    prog = os.path.join(work, "prog")
    os.makedirs(prog)
    shutil.copy(program_exe, os.path.join(prog, "parvonel.exe"))
    shutil.copy(extract_exe, os.path.join(prog, "parvonel-extract.exe"))
    rewrite = Run(build, [os.path.join(prog, "parvonel.exe"), "--batch", "--no-launch", "/m",
                   win(os.path.join(mails, "iso-2022-jp-name.eml"))])
    rewritten = os.path.join(prog, "parvonel.tmp")
    check(rewrite.status == 0 and os.path.isfile(rewritten),
          "the program rewrites the Japanese mail into its temporary file", rewrite)

    # (what, input, independent decoder, text: compared with LF line ends)
    cases = [
        ("base64 envelope", os.path.join(batch, "att.txt.tmp"), "email", False),
        ("quoted-printable envelope", os.path.join(batch, "notes.txt.tmp"), "email", True),
        ("uuencode envelope", os.path.join(batch, "u.dat.tmp"), "uu", False),
        ("uuencode file passed on unchanged", os.path.join(batch, "hello.uue"), "uu", False),
        ("BinHex envelope", os.path.join(batch, "h.hqx.tmp"), "unar", False),
        ("rewritten mail", os.path.join(mails, "three-parts.rewritten"), "email", False),
        # Python's email cannot read names in raw Shift_JIS, as the program
        # writes them into the rewritten mail and as one part of the second
        # mail has it: the attachments as they were put into the mails stand
        # in for it.
        ("rewritten mail with a Japanese name, as parvonel.exe wrote it", rewritten,
         os.path.join(mails, "iso-2022-jp-name.expected"), False),
        ("mail with Japanese names given directly", os.path.join(mails, "japanese-names.eml"),
         os.path.join(mails, "japanese-names.expected"), False),
    ]
    for n, (what, path, decoder, text) in enumerate(cases):
        out = os.path.join(work, "out%d" % n, "made", "by the decoder")
        if not os.path.isfile(path):
            check(False, what, "no input " + path)
            continue
        run = extract(path, out)
        got = files(out)
        if decoder == "email":
            want = by_email(path)
        elif decoder == "uu":
            want = by_uu(path)
        elif decoder == "unar":
            want = by_unar(path, work)
        else:
            want = files(decoder)
        if text:
            check(not any(bare_lf(b) for b in got.values()), what + ": text lines end in CR LF",
                  summary(got))
            got = {k: lf(v) for k, v in got.items()}
            want = {k: lf(v) for k, v in want.items()}
        check(bool(want) and got == want, what + ": decoded byte for byte under its name",
              "got %s, wanted %s; %s" % (summary(got), summary(want), run))
        said = all("%s\\%s (%d bytes)" % (win(out), name, len(read(os.path.join(out, name)))) in run.out
                   for name in got)
        check(run.status == 0 and said and run.opened == [win(out) + "\\"] and not run.boxes,
              what + ": exit 0, a line per file, the folder opened, no box", run)

    # --- a name that is taken: the user's file stays, the new one is numbered
    out = os.path.join(work, "clash")
    write(os.path.join(out, "att.txt"), b"the user's own file\r\n")
    write(os.path.join(out, "att (1).txt"), b"and another\r\n")
    decoded = by_email(os.path.join(batch, "att.txt.tmp"))["att.txt"]
    runs = [extract(os.path.join(batch, "att.txt.tmp"), out) for _ in range(2)]
    check(files(out) == {"att.txt": b"the user's own file\r\n", "att (1).txt": b"and another\r\n",
                         "att (2).txt": decoded, "att (3).txt": decoded},
          "a taken name: the user's files kept, the new ones numbered", summary(files(out)))
    check(all(r.status == 0 for r in runs) and "att (3).txt (%d bytes)" % len(decoded) in runs[1].out,
          "a numbered file is reported under the name it took", runs[1])

    # --- what fails, and the exit statuses
    bad_b64 = read(os.path.join(batch, "att.txt.tmp")).replace(b"UGFy", b"U!Fy", 1)
    write(os.path.join(work, "bad.b64.tmp"), bad_b64)
    write(os.path.join(work, "letter.txt"), b"just a letter\r\nwith two lines\r\n")
    write(os.path.join(work, "archive.tmp"), read(os.path.join(batch, "data.bin")))
    os.makedirs(os.path.join(work, "a folder"))
    out = os.path.join(work, "failing")
    statuses = [
        # (what, arguments, status, a box that says, files in the folder)
        ("bad characters in base64", [win(os.path.join(work, "bad.b64.tmp"))], 1, "bad characters", 1),
        ("nothing encoded", [win(os.path.join(work, "letter.txt"))], 1, "nothing encoded found", 0),
        ("an archive", [win(os.path.join(work, "archive.tmp"))], 1, "No program to unpack it is registered", 0),
        ("no file named", [], 2, "usage: parvonel-extract FILE", 0),
        ("two files named", [win(os.path.join(work, "letter.txt"))] * 2, 2, "usage: parvonel-extract FILE", 0),
        ("a file that does not exist", [win(os.path.join(work, "nosuch.txt"))], 2, "no such file", 0),
        ("a folder", [win(os.path.join(work, "a folder"))], 2, "no such file", 0),
    ]
    for what, args, status, says, count in statuses:
        shutil.rmtree(out, ignore_errors=True)
        run = Run(build, [extract_exe] + args, {"PARVONEL_EXTRACT_DIR": win(out)})
        check(run.status == status and len(run.boxes) == 1 and says in run.boxes[0] and
              len(files(out)) == count, "%s: exit %d, a box that says so" % (what, status), run)
        if what == "bad characters in base64":
            check(run.opened == [win(out) + "\\"], what + ": the folder of what was written is opened", run)
        if what == "an archive":
            check(run.opened == [win(work) + "\\"] and "ZIP" in run.boxes[0].upper(),
                  what + ": the box names its kind, the archive's own folder is opened", run)

    # --- the program's temporary file: moved aside at once, removed when
    # everything decoded, given back when something failed
    tmp = os.path.join(prog, "parvonel.tmp")
    for what, content, status in [
            ("everything decoded", read(os.path.join(batch, "att.txt.tmp")), 0),
            ("nothing decoded", b"just a letter\r\n", 1)]:
        shutil.rmtree(prog)
        write(tmp, content)
        out = os.path.join(work, "from-tmp")
        shutil.rmtree(out, ignore_errors=True)
        run = extract(tmp, out, {"PARVONEL_TEMP_FILE": win(tmp)})
        left = files(prog)
        if status == 0:
            check(run.status == 0 and left == {} and list(files(out)) == ["att.txt"],
                  "temporary file, %s: removed, nothing left beside it" % what, "%s; left %s" % (run, summary(left)))
        else:
            check(run.status == 1 and left == {"parvonel.tmp": content},
                  "temporary file, %s: given back under its name, nothing else left" % what,
                  "%s; left %s" % (run, summary(left)))
    # A run killed while it holds the temporary file aside leaves it marked
    # as unfinished; the next run given a temporary file in that folder
    # removes it, and leaves a file of the user's named the same way.
    shutil.rmtree(prog)
    os.makedirs(prog)
    with open(tmp, "wb") as f:
        # A mail whose body is read for a while (not binary data, which
        # would end the run at once); sparse, so it costs no disk.
        f.write(b"Subject: a long letter\r\n\r\n")
        f.truncate(8 << 30)
    out = os.path.join(work, "killed-out")
    started = Start(build, [extract_exe, win(tmp)],
                    {"PARVONEL_EXTRACT_DIR": win(out), "PARVONEL_TEMP_FILE": win(tmp)})
    aside = []
    deadline = time.time() + 120
    while not aside and time.time() < deadline and started.process.poll() is None:
        aside = [n for n in os.listdir(prog) if n.startswith(".parvonel-") and n.endswith("-0.part")]
        time.sleep(0.01)
    # Past the marking, which follows the move at once: Wine keeps a file's
    # hidden and system marks in an extended attribute ("0x6").
    marked = False
    marking_deadline = time.time() + 20
    while aside and not marked and time.time() < marking_deadline and started.process.poll() is None:
        try:
            marked = int(os.getxattr(os.path.join(prog, aside[0]), "user.DOSATTRIB").split(b"\0")[0], 16) & 4 != 0
        except (OSError, ValueError):
            pass
        time.sleep(0.01)
    time.sleep(0.2)
    started.process.kill()
    started.process.communicate()
    check(len(aside) == 1 and started.process.returncode == -signal.SIGKILL,
          "killed run: the temporary file was moved aside and the run killed", "%s, marked %s, status %s" % (
              aside, marked, started.process.returncode))
    users = os.path.join(prog, ".parvonel-1-0.part")
    write(users, b"mine")
    write(tmp, read(os.path.join(batch, "att.txt.tmp")))
    run = extract(tmp, out, {"PARVONEL_TEMP_FILE": win(tmp)})
    left = files(prog)
    check(run.status == 0 and left == {".parvonel-1-0.part": b"mine"},
          "killed run: the next run removes what it left, and only that", "%s; left %s" % (run, summary(left)))

    # Another file than the one PARVONEL_TEMP_FILE names is never removed.
    other = os.path.join(work, "kept.tmp")
    write(other, read(os.path.join(batch, "att.txt.tmp")))
    run = extract(other, os.path.join(work, "other-out"), {"PARVONEL_TEMP_FILE": win(tmp)})
    check(run.status == 0 and os.path.isfile(other), "a file that is not the temporary file is kept", run)
finally:
    shutil.rmtree(work, ignore_errors=True)

sys.exit(checks.status())
