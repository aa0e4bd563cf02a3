#!/usr/bin/env python3
"""Writes the benchmark inputs, the same bytes on every run (fixed seed).

    gen_inputs.py OUTDIR [--sizes 50,100,200,400] [--parts 5000]

For each size N (MiB of decoded data) it writes:
  mail-N.eml        a whole mail with one base64 attachment of N MiB
  base64-N.txt      a bare base64 body of N MiB
and once, at the largest N given first in --main (default 200):
  uu-N.txt          a bare uuencode body (no begin line) of N MiB
  text-N.txt        N MiB of short text lines
  parts-5000.eml    a mail of 5,000 small parts: base64 ones (some named
                    with ISO-2022-JP encoded words) and 7bit text ones
Every line ends with CR LF. A file already there with the right size is
kept, so a second run costs nothing.
"""
import argparse
import base64
import binascii
import os
import random
import sys

SEED = 20261216
# Part of every size stamp: a change to the generator makes new files.
GENERATOR_VERSION = 1
CRLF = b"\r\n"
MIB = 1024 * 1024
# 57 input bytes make one 76-character base64 line; 45 make one uuencode line.
B64_CHUNK_LINES = 16384
UU_CHUNK_LINES = 16384


def random_source(tag):
    """A byte source of its own for each file, so files do not depend on the
    order they are written in."""
    return random.Random(f"{SEED}:{tag}")


def base64_lines(rng, size):
    """76-character CR LF lines of `size` random bytes, in large pieces."""
    left = size
    step = 57 * B64_CHUNK_LINES
    while left > 0:
        take = min(step, left)
        data = rng.randbytes(take)
        yield base64.encodebytes(data).replace(b"\n", CRLF)
        left -= take


def uu_lines(rng, size):
    """Uuencode body lines ("M" and 60 characters) of `size` random bytes."""
    left = size
    while left > 0:
        take = min(45 * UU_CHUNK_LINES, left)
        data = rng.randbytes(take)
        out = bytearray()
        for at in range(0, take, 45):
            out += binascii.b2a_uu(data[at:at + 45], backtick=True)[:-1] + CRLF
        yield bytes(out)
        left -= take


def write_if_needed(path, produce):
    """Writes `path` from the pieces `produce()` yields, unless a file with
    the expected size (stored beside it) is already there."""
    stamp = path + ".size"
    if os.path.exists(path) and os.path.exists(stamp):
        with open(stamp) as f:
            if f.read().strip() == f"{GENERATOR_VERSION} {os.path.getsize(path)}":
                return
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        for piece in produce():
            f.write(piece)
    os.replace(tmp, path)
    with open(stamp, "w") as f:
        f.write(f"{GENERATOR_VERSION} {os.path.getsize(path)}")
    print(f"  wrote {os.path.basename(path)} ({os.path.getsize(path) / MIB:.1f} MiB)",
          file=sys.stderr)


def whole_mail(n):
    rng = random_source(f"mail-{n}")
    head = [
        b"Return-Path: <sender@example.org>",
        b"Received: from mail.example.org by mx.example.net; Wed, 16 Dec 2026 05:00:00 +0000",
        b"From: Sender <sender@example.org>",
        b"To: Reader <reader@example.net>",
        b"Subject: the data set",
        b"Date: Wed, 16 Dec 2026 05:00:00 +0000",
        b"Message-ID: <bench-%d@example.org>" % n,
        b"MIME-Version: 1.0",
        b'Content-Type: multipart/mixed; boundary="----=_Part_0_12345.67890"',
        b"",
        b"This is a multi-part message in MIME format.",
        b"",
        b"------=_Part_0_12345.67890",
        b"Content-Type: text/plain; charset=us-ascii",
        b"Content-Transfer-Encoding: 7bit",
        b"",
        b"The data set is attached.",
        b"",
        b"------=_Part_0_12345.67890",
        b'Content-Type: application/octet-stream; name="data-%d.bin"' % n,
        b"Content-Transfer-Encoding: base64",
        b'Content-Disposition: attachment; filename="data-%d.bin"' % n,
        b"",
    ]

    def produce():
        yield CRLF.join(head) + CRLF
        yield from base64_lines(rng, n * MIB)
        yield b"------=_Part_0_12345.67890--" + CRLF
    return produce


def bare_base64(n):
    rng = random_source(f"base64-{n}")
    return lambda: base64_lines(rng, n * MIB)


def bare_uu(n):
    rng = random_source(f"uu-{n}")
    return lambda: uu_lines(rng, n * MIB)


WORDS = (b"the mail program saves a part of the message and the decoder reads it "
         b"from the folder where every line ends with a return and a line feed").split()


def text_file(n):
    rng = random_source(f"text-{n}")

    # A pool of lines drawn from the words; the file is drawn from the pool.
    pool = [b" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 9))) + CRLF
            for _ in range(4096)]

    def produce():
        left = n * MIB
        while left > 0:
            out = b"".join(rng.choices(pool, k=32768))
            out = out[:left]
            yield out
            left -= len(out)
    return produce


def jis_word(text):
    """`text` as one ISO-2022-JP encoded word."""
    return b"=?iso-2022-jp?B?" + base64.b64encode(text.encode("iso2022_jp")) + b"?="


JAPANESE_NAMES = ["報告書", "見積書", "写真", "議事録", "資料", "請求書"]


def many_parts(count):
    rng = random_source(f"parts-{count}")
    boundary = b"=_bench_parts_boundary"

    def part(i):
        kind = i % 4
        if kind == 3:
            # a 7bit text part
            lines = [b"Content-Type: text/plain; charset=us-ascii",
                     b"Content-Transfer-Encoding: 7bit", b""]
            for _ in range(rng.randint(2, 12)):
                lines.append(b" ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12))))
            return lines
        if kind == 1:
            name = jis_word(f"{rng.choice(JAPANESE_NAMES)}{i}.pdf")
        else:
            name = b"file-%d.bin" % i
        lines = [b'Content-Type: application/octet-stream;',
                 b'\tname="' + name + b'"',
                 b"Content-Transfer-Encoding: base64",
                 b"Content-Disposition: attachment;",
                 b'\tfilename="' + name + b'"', b""]
        body = base64.encodebytes(rng.randbytes(rng.randint(256, 4096)))
        lines += body.rstrip(b"\n").split(b"\n")
        return lines

    def produce():
        yield CRLF.join([
            b"From: Sender <sender@example.org>",
            b"To: Reader <reader@example.net>",
            b"Subject: many parts",
            b"MIME-Version: 1.0",
            b'Content-Type: multipart/mixed; boundary="' + boundary + b'"',
            b"", b""]) + CRLF
        for i in range(count):
            yield CRLF.join([b"--" + boundary] + part(i)) + CRLF
        yield b"--" + boundary + b"--" + CRLF
    return produce


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("outdir")
    ap.add_argument("--sizes", default="50,100,200,400",
                    help="sizes N in MiB of the whole mail and the bare base64 body")
    ap.add_argument("--main", type=int, default=200,
                    help="the size N of the uuencode body and the text file")
    ap.add_argument("--parts", type=int, default=5000)
    # The measuring script's own options may come along: they are ignored.
    args, _ = ap.parse_known_args()
    os.makedirs(args.outdir, exist_ok=True)
    sizes = [int(s) for s in args.sizes.split(",") if s]
    out = lambda name: os.path.join(args.outdir, name)
    for n in sizes:
        write_if_needed(out(f"mail-{n}.eml"), whole_mail(n))
        write_if_needed(out(f"base64-{n}.txt"), bare_base64(n))
    write_if_needed(out(f"uu-{args.main}.txt"), bare_uu(args.main))
    write_if_needed(out(f"text-{args.main}.txt"), text_file(args.main))
    write_if_needed(out(f"parts-{args.parts}.eml"), many_parts(args.parts))


if __name__ == "__main__":
    main()
