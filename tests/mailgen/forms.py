#!/usr/bin/env python3
"""Small mails, one for each form of name and body that mailers write and
that once came out wrong, with the files each must give. Python's email
package reads each mail first and must name the same files with the same
bytes, except where marked: uuencode blocks in a text part and names made
for unnamed attachments are this program's own decisions. Then each mail
goes through the program and the decoder (compare.py's runner) and every
file must stand in the extraction folder under its name, byte for byte.

  forms.py --program build/bin/parvonel --decoder build/bin/parvonel-extract
"""

import argparse
import base64
import binascii
import os
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402

A = bytes(range(256)) * 3
B = bytes((i * 7 + 3) % 256 for i in range(900))
C = bytes((i * 13 + 5) % 256 for i in range(500))


def b64(data):
    enc = base64.b64encode(data).decode()
    return [enc[i:i + 76] for i in range(0, len(enc), 76)]


def jis_b(text, prefix="=?ISO-2022-JP?B?"):
    return prefix + base64.b64encode(text.encode("iso2022_jp")).decode() + "?="


def jis_q(text):
    raw = text.encode("iso2022_jp")
    safe = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!*+-/")
    return "=?ISO-2022-JP?Q?" + "".join(chr(b) if b in safe else "=%02X" % b for b in raw) + "?="


def uu(name, data):
    lines = ["begin 644 " + name]
    for i in range(0, len(data), 45):
        lines.append(binascii.b2a_uu(data[i:i + 45], backtick=True).decode().rstrip("\n"))
    return lines + ["`", "end"]


# As long as mailers make them: the mail's own boundary is found where it
# first stands in a line, so a short one would be met inside base64 lines.
BOUNDARY = "=_forms_0123456789"
HEAD = ["From: a@example.org", "Subject: forms", "MIME-Version: 1.0"]


def mixed(*parts, closing=True):
    lines = HEAD + ['Content-Type: multipart/mixed; boundary="%s"' % BOUNDARY, ""]
    for header, body in parts:
        lines += ["--" + BOUNDARY] + header + [""] + body
    if closing:
        lines.append("--%s--" % BOUNDARY)
    return lines


def text(lines, eol="\r\n"):
    return (eol.join(lines) + eol).encode("utf-8")


BODY = (["Content-Type: text/plain; charset=us-ascii"], ["Hello."])


def cases():
    """(label, mail bytes, {name: bytes}, Python agrees)."""
    out = []
    # A part whose disposition, without a file name, stands before its type.
    out.append(("unnamed inline part after a named one",
                text(mixed(BODY,
                           (['Content-Type: application/octet-stream; name="a.bin"',
                             "Content-Transfer-Encoding: base64"], b64(A)),
                           (["Content-Disposition: inline", "Content-Type: image/png",
                             "Content-Transfer-Encoding: base64"], b64(B)))),
                {"a.bin": A}, True))
    out.append(("named inline part with its disposition first",
                text(mixed(BODY,
                           (['Content-Type: application/octet-stream; name="a.bin"',
                             "Content-Transfer-Encoding: base64"], b64(A)),
                           (["Content-Disposition: inline", 'Content-Type: image/png; name="b.png"',
                             "Content-Transfer-Encoding: base64"], b64(B)))),
                {"a.bin": A, "b.png": B}, True))
    # ISO-2022-JP names on parts the program writes itself.
    out.append(("ISO-2022-JP B word in upper case on the header line",
                text(mixed(BODY, (['Content-Type: text/plain; name="%s"' % jis_b("テスト.txt")], ["one", "two"]))),
                {"テスト.txt": b"one\r\ntwo"}, True))
    out.append(("ISO-2022-JP B word on a folded line, a '/' in its base64",
                text(mixed(BODY, (["Content-Type: text/plain;", ' name="%s"' % jis_b("写真(2).jpg"),
                                   "Content-Transfer-Encoding: 7bit"], ["x"]))),
                {"写真(2).jpg": b"x"}, True))
    out.append(("ISO-2022-JP Q word, plain part and encoded part",
                text(mixed(BODY,
                           (['Content-Type: text/plain; name="%s"' % jis_q("資料.txt")], ["q"]),
                           (["Content-Type: application/octet-stream",
                             'Content-Disposition: attachment; filename="%s"' % jis_q("見積書.pdf"),
                             "Content-Transfer-Encoding: base64"], b64(C)))),
                {"資料.txt": b"q", "見積書.pdf": C}, True))
    out.append(("two adjacent ISO-2022-JP words",
                text(mixed(BODY,
                           (['Content-Type: application/octet-stream; name="%s %s"' % (jis_b("テ"), jis_b("スト.bin")),
                             "Content-Transfer-Encoding: base64"], b64(A)),
                           (["Content-Type: text/plain;",
                             ' name="%s' % jis_b("議事", "=?iso-2022-jp?b?"), ' %s"' % jis_b("録.txt")], ["y"]))),
                {"テスト.bin": A, "議事録.txt": b"y"}, True))
    out.append(("ISO-2022-JP characters whose code page 932 form differs",
                text(mixed(BODY,
                           (['Content-Type: text/plain; name="%s"' % jis_b("会議〜議事録−‖.txt")], ["z"]),
                           (['Content-Type: application/octet-stream; name="%s"' % jis_b("価格¢£¬.bin"),
                             "Content-Transfer-Encoding: base64"], b64(B)))),
                {"会議〜議事録−‖.txt": b"z", "価格¢£¬.bin": B}, True))
    # A uuencoded file in the first body part, declared 7bit or 8bit.
    for cte in ("7bit", "8bit"):
        out.append(("uuencode block in a first part declared " + cte,
                    text(mixed((["Content-Type: text/plain", "Content-Transfer-Encoding: " + cte],
                                ["See below.", ""] + uu("u.bin", B) + [""]),
                               (['Content-Type: application/octet-stream; name="c.bin"',
                                 "Content-Transfer-Encoding: base64"], b64(C)))),
                    {"u.bin": B, "c.bin": C}, False))
    # Line ends of the program's own files.
    out.append(("LF line ends kept in a part written by the program",
                text(mixed(BODY, (['Content-Type: text/plain; name="lf.txt"'], ["one", "two", ""])), "\n"),
                {"lf.txt": b"one\ntwo\n"}, True))
    out.append(("last part with no closing boundary",
                text(mixed(BODY, (['Content-Type: text/plain; name="open.txt"'], ["one", "two"]), closing=False)),
                {"open.txt": b"one\r\ntwo"}, True))
    out.append(("single-part mail with an empty base64 body",
                text(HEAD + ['Content-Type: application/octet-stream; name="empty.bin"',
                             "Content-Transfer-Encoding: base64", ""]),
                {"empty.bin": b""}, True))
    out.append(("empty base64 part ending a mail with no closing boundary",
                text(mixed(BODY, (['Content-Type: application/octet-stream; name="a.bin"',
                                   "Content-Transfer-Encoding: base64"], b64(A)),
                           (['Content-Type: image/jpeg; name="last.bin"',
                             "Content-Transfer-Encoding: base64"], []), closing=False)),
                {"a.bin": A, "last.bin": b""}, True))
    # A byte the name's charset does not allow.
    out.append(("RFC 2231 ISO-2022-JP name with a byte outside the charset",
                text(mixed(BODY, (["Content-Type: application/octet-stream",
                                   "Content-Disposition: attachment; filename*=iso-2022-jp'ja'"
                                   "%1B%24B%25F%259%25H%1B%28Bre%8Aport.txt",
                                   "Content-Transfer-Encoding: base64"], b64(A)))),
                {"テストre\ufffdport.txt": A}, True))
    # Unnamed parts marked as attachments.
    out.append(("unnamed attachments: a calendar invitation and a document",
                text(mixed(BODY,
                           (["Content-Type: text/calendar; method=REQUEST", "Content-Disposition: attachment",
                             "Content-Transfer-Encoding: 7bit"], ["BEGIN:VCALENDAR", "END:VCALENDAR"]),
                           (["Content-Disposition: attachment", "Content-Type: application/pdf",
                             "Content-Transfer-Encoding: base64"], b64(C)),
                           (["Content-Type: application/pgp-signature"], ["-----BEGIN PGP SIGNATURE-----"]))),
                {"forms-part2.ics": b"BEGIN:VCALENDAR\r\nEND:VCALENDAR", "forms-part3.pdf": C}, False))
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True)
    ap.add_argument("--decoder", required=True)
    args = ap.parse_args(argv)
    decoder = shlex.split(args.decoder)
    decoder[0] = os.path.abspath(decoder[0])
    worker = compare.Worker(os.path.abspath(args.program), decoder, None)
    failed = 0
    try:
        for label, raw, files, python_agrees in cases():
            problems = []
            if python_agrees:
                view = compare.python_view(raw)
                for name, data in files.items():
                    if (name, data) not in view:
                        problems.append("Python's email package does not give %r as expected" % name)
            for mode in (True, False):
                found, status, launched, log = worker.through_program("forms", raw, mode)
                for name, data in files.items():
                    if found.get(name) != data:
                        problems.append("%s: %r %s" % ("/m" if mode else "dropped", name,
                                                       "wrong bytes" if name in found else "missing"))
            print("%s  %s" % ("ok  " if not problems else "FAIL", label))
            for p in problems:
                print("        " + p)
            if problems:
                print("        files: %r" % sorted(found))
                failed += 1
    finally:
        worker.close()
    print("%d of %d forms wrong" % (failed, len(cases())))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
