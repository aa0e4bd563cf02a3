#!/usr/bin/env python3
"""Varied mails shaped like what real mail programs send, each with the
files a reader should get out of it.

Every mail comes from (seed, index) alone: the same pair gives the same
bytes on every machine. Every choice the generator makes is recorded as a
switch in the mail's `features`, and every attachment carries the `form`
its name and body were written in, so a failure can be traced to what
produced it.

What is varied:
  containers   mixed, alternative, related, nested mixed, signed, embedded
               messages (message/rfc822) holding attachments of their own,
               single-part mails
  bodies       base64 (line lengths 76, 64, one long line), quoted-printable,
               7bit and 8bit text saved as they stand, uuencode blocks in
               text parts, empty bodies
  names        ASCII quoted or bare or with blanks; RFC 2047 B and Q words in
               UTF-8, Latin-1, Latin-9, KOI8-R, Shift_JIS, EUC-JP and
               ISO-2022-JP, with lower- or upper-case prefixes, on the header
               line or a folded one, as one word or two adjacent words;
               RFC 2231 (single or continued sections, with a byte the
               charset does not allow); raw 8-bit UTF-8
  headers      Content-Disposition before Content-Type, a name in
               Content-Type only, in Content-Disposition only, or in both
  senders      LF line ends, lower-case header names, upper-case encodings,
               unquoted or folded boundaries, preambles and epilogues, a
               missing closing boundary, no MIME-Version

Run as a program it writes the mails and a manifest into a folder:
  mailgen.py --seed 1 --count 100 --out DIR
"""

import argparse
import base64
import binascii
import json
import os
import random
import re
import sys

# Names by script; each stands for what a person would call a file.
ASCII_NAMES = ["report-2024.pdf", "data.bin", "invoice_0042.pdf", "notes.txt", "archive.zip",
               "photo01.jpg", "budget.xlsx", "slides.pptx", "scan.tif", "readme.md"]
BLANK_NAMES = ["photo 01.jpg", "final report.pdf", "my notes.txt", "Q3 figures.xlsx"]
LATIN_NAMES = ["café résumé.txt", "Übersicht.xlsx", "naïve façade.pdf", "Größe.bin", "année.doc",
               "señal.png"]
CYRILLIC_NAMES = ["Отчёт.docx", "Привет мир.txt", "данные.bin"]
JAPANESE_NAMES = ["テスト資料.pdf", "見積書.xlsx", "会議の議事録.doc", "写真.jpg", "請求書2024.pdf",
                  "ファイル名.txt"]
# Characters whose code page 932 form differs from the standard JIS X 0208
# mapping (wave dash, double vertical line, minus sign, cent, pound, not).
JIS_VARIANT_NAMES = ["会議〜議事録.doc", "予定‖変更.txt", "温度−5度.pdf", "価格¢£¬.txt",
                     "東京〜大阪−‖.bin"]

CHARSETS_FOR = {
    "ascii": ["utf-8", "iso-8859-1", "iso-2022-jp", "shift_jis"],
    "blank": ["utf-8", "iso-8859-1"],
    "latin": ["utf-8", "iso-8859-1", "iso-8859-15"],
    "cyrillic": ["utf-8", "koi8-r"],
    "japanese": ["utf-8", "iso-2022-jp", "shift_jis", "euc-jp"],
    "jis-variant": ["iso-2022-jp", "utf-8"],
}
NAMES_FOR = {"ascii": ASCII_NAMES, "blank": BLANK_NAMES, "latin": LATIN_NAMES,
             "cyrillic": CYRILLIC_NAMES, "japanese": JAPANESE_NAMES,
             "jis-variant": JIS_VARIANT_NAMES}
PYCODEC = {"utf-8": "utf-8", "iso-8859-1": "latin-1", "iso-8859-15": "iso8859_15",
           "koi8-r": "koi8_r", "shift_jis": "shift_jis", "euc-jp": "euc_jp",
           "iso-2022-jp": "iso2022_jp"}

# Unnamed attachments: type, extension of the name made for them, text body.
UNNAMED_TYPES = [("text/calendar; method=REQUEST", "ics", True), ("text/vcard", "vcf", True),
                 ("text/x-vcard", "vcf", True), ("application/pdf", "pdf", False),
                 ("application/msword", "doc", False), ("application/octet-stream", "bin", False)]

# The line end of decoded quoted-printable text: the system's own, whatever
# line ends the mail has (the shipped decoder writes LF on Linux).
DECODED_TEXT_EOL = "\n"

BINARY_TYPES = ["application/octet-stream", "application/pdf", "image/png", "image/jpeg",
                "application/zip", "application/vnd.ms-excel"]


class Mail:
    """A mail being written: its lines, their line end, and what it holds."""

    def __init__(self, rng, index):
        self.rng = rng
        self.index = index
        self.features = {}
        self.expected = []      # dicts: name (str), data (bytes), form (str), where (str)
        self.used_names = set()
        self.leaf = 0           # leaf parts written so far, in document order
        self.header_case = "normal"

    def switch(self, key, choices, weights=None):
        value = self.rng.choices(choices, weights=weights)[0]
        self.features[key] = value
        return value

    def flag(self, key, chance):
        value = self.rng.random() < chance
        if value:
            self.features[key] = True
        return value

    def hname(self, name):
        """A header name as this sender writes it."""
        return name.lower() if self.header_case == "lower" else name


def rand_bytes(rng, n):
    return bytes(rng.getrandbits(8) for _ in range(n))


def rand_text_lines(rng, eightbit=False):
    words = ["alpha", "beta", "gamma", "delta", "mail", "file", "line", "part", "text", "end"]
    if eightbit:
        words += ["grüße", "テスト", "naïve", "データ"]
    lines = []
    for _ in range(rng.randint(1, 8)):
        n = rng.randint(0, 9)
        lines.append(" ".join(rng.choice(words) for _ in range(n)))
    return lines


def b64_lines(data, style):
    enc = base64.b64encode(data).decode("ascii")
    if not enc:
        return []
    if style == "long":
        return [enc]
    width = 76 if style == "76" else 64
    return [enc[i:i + width] for i in range(0, len(enc), width)]


def qp_encode_line(line):
    """Quoted-printable of one text line (no line end), soft breaks at 76."""
    out = []
    for ch in line.encode("utf-8"):
        c = chr(ch)
        if ch == 0x3D or ch > 0x7E or (ch < 0x20 and ch != 0x09):
            out.append("=%02X" % ch)
        else:
            out.append(c)
    if out and out[-1] in (" ", "\t"):
        out[-1] = "=%02X" % ord(out[-1])
    lines, cur = [], ""
    for tok in out:
        if len(cur) + len(tok) > 75:
            lines.append(cur + "=")
            cur = ""
        cur += tok
    lines.append(cur)
    return lines


def uuencode_block(name, data):
    lines = ["begin 644 " + name]
    for i in range(0, len(data), 45):
        lines.append(binascii.b2a_uu(data[i:i + 45], backtick=True).decode("ascii").rstrip("\n"))
    lines.append("`")
    lines.append("end")
    return lines


# ---- names ---------------------------------------------------------------

Q_SAFE = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!*+-/")


def encoded_word(text, charset, kind, prefix_case):
    raw = text.encode(PYCODEC[charset])
    if kind == "B":
        payload = base64.b64encode(raw).decode("ascii")
    else:
        payload = "".join(chr(b) if b in Q_SAFE else ("_" if b == 0x20 else "=%02X" % b) for b in raw)
    cs = charset.upper() if prefix_case == "upper" else charset.lower()
    k = kind.upper() if prefix_case == "upper" else kind.lower()
    return "=?%s?%s?%s?=" % (cs, k, payload)


def split_name(name):
    """Two halves at a character boundary, neither empty."""
    cut = max(1, len(name) // 2)
    return name[:cut], name[cut:]


def pct(raw):
    safe = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-_")
    return "".join(chr(b) if b in safe else "%%%02X" % b for b in raw)


def name_params(m, param, name, form, fold_sep):
    """The parameter(s) carrying `name` as a list of text pieces to be joined
    by `fold_sep` (a fold or a blank). Returns (pieces, expected name)."""
    expected = name
    if form == "ascii-quoted" or form == "blank-quoted":
        return ['%s="%s"' % (param, name)], expected
    if form == "ascii-bare":
        return ["%s=%s" % (param, name)], expected
    if form == "raw-utf8":
        return ['%s="%s"' % (param, name)], expected
    if form.startswith("2047"):
        # 2047-<charset>-<B|Q>-<lower|upper>-<one|two>
        _, charset, kind, case, words = form.split("|")
        if words == "two":
            a, b = split_name(name)
            w = [encoded_word(a, charset, kind, case), encoded_word(b, charset, kind, case)]
            sep = m.rng.choice([" ", "\r\n "])
            if sep != " ":
                m.features["two-words-folded"] = True
            return ['%s="%s%s%s"' % (param, w[0], sep, w[1])], expected
        return ['%s="%s"' % (param, encoded_word(name, charset, kind, case))], expected
    if form.startswith("2231"):
        _, charset, how = form.split("|")
        raw = name.encode(PYCODEC[charset])
        if how == "bad":
            # A byte the charset does not allow, in its ASCII mode: it is
            # replaced and the rest of the name kept.
            stem, ext = os.path.splitext(name)
            raw = stem.encode(PYCODEC[charset]) + b"x\x8ay" + ext.encode("ascii")
            expected = stem + "x\ufffdy" + ext
        lang = m.rng.choice(["", "ja", "en"])
        if how in ("one", "bad"):
            return ["%s*=%s'%s'%s" % (param, charset, lang, pct(raw))], expected
        # Continued sections, cut anywhere between bytes.
        tokens = re.findall(r"%[0-9A-F]{2}|.", pct(raw))
        pieces, i, k = [], 0, 0
        while i < len(tokens):
            step = m.rng.randint(3, 12)
            head = "%s'%s'" % (charset, lang) if k == 0 else ""
            pieces.append("%s*%d*=%s%s" % (param, k, head, "".join(tokens[i:i + step])))
            i, k = i + step, k + 1
        return pieces, expected
    raise ValueError(form)


def pick_name(m, kind_hint=None):
    """A script, a name in it not used yet in this mail, and the form it is
    written in."""
    script = kind_hint or m.rng.choices(
        ["ascii", "blank", "latin", "cyrillic", "japanese", "jis-variant"],
        weights=[30, 6, 14, 6, 30, 14])[0]
    for _ in range(50):
        name = m.rng.choice(NAMES_FOR[script])
        if name not in m.used_names:
            break
    else:
        stem, ext = os.path.splitext(name)
        name = "%s%d%s" % (stem, len(m.used_names), ext)
    if name in m.used_names:
        stem, ext = os.path.splitext(name)
        name = "%s%d%s" % (stem, len(m.used_names), ext)
    m.used_names.add(name)

    r = m.rng.random()
    if script == "ascii" and r < 0.35:
        form = m.rng.choice(["ascii-quoted", "ascii-bare"])
    elif script == "blank" and r < 0.5:
        form = "blank-quoted"
    elif script not in ("ascii", "blank") and r < 0.08:
        form = "raw-utf8"
    elif r < 0.75:
        charset = m.rng.choice(CHARSETS_FOR[script])
        kind = m.rng.choice(["B", "Q"])
        case = m.rng.choice(["lower", "upper"])
        words = "two" if len(name) > 2 and m.rng.random() < 0.3 else "one"
        form = "2047|%s|%s|%s|%s" % (charset, kind, case, words)
    else:
        charset = m.rng.choice(CHARSETS_FOR[script])
        how = m.rng.choice(["one", "one", "sections"])
        if charset in ("iso-2022-jp", "utf-8") and m.rng.random() < 0.2:
            how = "bad"
        form = "2231|%s|%s" % (charset, how)
    return name, form


def name_family(form):
    """The group a name form is counted under."""
    if form.startswith("2047"):
        _, charset, kind, case, words = form.split("|")
        fam = "2047 %s %s" % (charset, kind)
        return fam
    if form.startswith("2231"):
        _, charset, how = form.split("|")
        return "2231 %s %s" % (charset, how)
    return form


# ---- parts ---------------------------------------------------------------

def content_headers(m, ctype, name, name_form, where, order, cte, extra=None):
    """Header lines of a part. `where`: 'type', 'disp' or 'both'; `order`:
    'type-first' or 'disp-first'."""
    fold = "\r\n "
    type_line = ["%s: %s" % (m.hname("Content-Type"), ctype)]
    disp_line = None
    expected = name
    if name is not None:
        folded = m.rng.random() < 0.5
        sep = fold if folded else " "
        if where in ("type", "both"):
            pieces, expected = name_params(m, "name", name, name_form, fold)
            type_line = ["%s: %s;%s%s" % (m.hname("Content-Type"), ctype, sep, (";" + fold).join(pieces))]
        if where in ("disp", "both"):
            pieces, expected = name_params(m, "filename", name, name_form, fold)
            disp = m.rng.choice(["attachment", "inline"]) if ctype.startswith("image/") else "attachment"
            disp_line = ["%s: %s;%s%s" % (m.hname("Content-Disposition"), disp, sep, (";" + fold).join(pieces))]
    lines = []
    if order == "disp-first" and disp_line:
        lines += disp_line
    lines += type_line
    if order != "disp-first" and disp_line:
        lines += disp_line
    if cte:
        lines.append("%s: %s" % (m.hname("Content-Transfer-Encoding"),
                                 cte.upper() if m.features.get("cte-upper") else cte))
    if extra:
        lines += extra
    # Folds become separate lines of the mail.
    out = []
    for l in lines:
        out += l.split("\r\n")
    return out, expected


def attachment_part(m, where_label, first_in_mail=False):
    """One attachment part: its header lines and body lines; records what
    should come out of it."""
    m.leaf += 1
    enc = m.rng.choices(["base64", "qp", "7bit", "8bit", "none", "uu-in-text", "unnamed"],
                        weights=[46, 8, 9, 6, 5, 8, 8])[0]
    if enc == "uu-in-text":
        cte = m.rng.choice(["7bit", "8bit", None])
        uname = "uu%d_%d.bin" % (m.index, m.leaf)
        data = rand_bytes(m.rng, m.rng.randint(50, 3000))
        body = ["Here is the file:", ""] + uuencode_block(uname, data) + ["", "Bye"]
        form = "uu-first-part" if first_in_mail and cte in ("7bit", "8bit") else "uu-in-text"
        headers, _ = content_headers(m, "text/plain; charset=us-ascii", None, None, None, "type-first", cte)
        m.expected.append({"name": uname, "data": data, "form": form, "where": where_label})
        return headers, body
    if enc == "unnamed":
        ctype, ext, text = m.rng.choice(UNNAMED_TYPES)
        if text:
            lines = ["BEGIN:VCALENDAR" if ext == "ics" else "BEGIN:VCARD", "VERSION:2.0",
                     "SUMMARY:meeting %d" % m.index, "END:VCALENDAR" if ext == "ics" else "END:VCARD"]
            cte = m.rng.choice(["7bit", "base64", "quoted-printable"])
            data = "\r\n".join(lines).encode() + b"\r\n"
            if cte == "base64":
                body = b64_lines(data, "76")
            elif cte == "quoted-printable":
                body = lines + [""]
                data = (DECODED_TEXT_EOL.join(lines) + DECODED_TEXT_EOL).encode()
            else:
                body = lines + [""]
                data = m.eol.join(lines).encode() + m.eol.encode()
        else:
            cte = "base64"
            data = rand_bytes(m.rng, m.rng.randint(100, 4000))
            body = b64_lines(data, "76")
        disp = m.hname("Content-Disposition") + ": attachment"
        order = m.rng.choice(["type-first", "disp-first"])
        hs = ["%s: %s" % (m.hname("Content-Type"), ctype), disp]
        if order == "disp-first":
            hs.reverse()
        hs.append("%s: %s" % (m.hname("Content-Transfer-Encoding"), cte))
        name = "%s-part%d.%s" % (m.mail_stem, m.leaf, ext)
        m.expected.append({"name": name, "data": data, "form": "unnamed-attachment", "where": where_label})
        return hs, body

    name, name_form = pick_name(m)
    where = m.rng.choices(["type", "disp", "both"], weights=[30, 30, 40])[0]
    order = "disp-first" if m.rng.random() < 0.2 else "type-first"
    if enc == "base64":
        ctype = m.rng.choice(BINARY_TYPES)
        data = rand_bytes(m.rng, m.rng.choice([0, 1, 2, 3, 57, 300, 1000, 4000, 20000]))
        style = m.switch("b64-lines-%d" % m.leaf, ["76", "64", "long"], [70, 20, 10])
        body = b64_lines(data, style)
        cte = "base64"
    elif enc == "qp":
        ctype = "text/plain; charset=utf-8"
        lines = rand_text_lines(m.rng, eightbit=True)
        body = []
        for l in lines:
            body += qp_encode_line(l)
        # A hard line break of quoted-printable text is the canonical CR LF,
        # which a decoder writes as the system's own line end.
        data = DECODED_TEXT_EOL.join(lines).encode("utf-8")
        cte = "quoted-printable"
    else:
        ctype = "text/plain; charset=utf-8"
        lines = rand_text_lines(m.rng, eightbit=enc == "8bit")
        if m.rng.random() < 0.3:
            lines.append("")        # the body ends with an empty line
        body = lines
        data = m.eol.join(lines).encode("utf-8")
        cte = None if enc == "none" else enc
    headers, expected = content_headers(m, ctype, name, name_form, where, order, cte)
    form = "body-" + enc
    m.expected.append({"name": expected, "data": data, "form": form, "name_form": name_family(name_form),
                       "where": where_label, "order": order})
    return headers, body


def disp_ahead_part(m, where_label):
    """A part whose Content-Disposition has no file name and stands before
    its Content-Type: with or without a name of its own."""
    m.leaf += 1
    own = m.rng.random() < 0.5
    data = rand_bytes(m.rng, m.rng.randint(100, 3000))
    hs = ["%s: inline" % m.hname("Content-Disposition")]
    if own:
        name, _ = pick_name(m, "ascii")
        name = os.path.splitext(name)[0] + ".png"
        hs.append('%s: image/png; name="%s"' % (m.hname("Content-Type"), name))
        m.expected.append({"name": name, "data": data, "form": "disp-ahead-named", "where": where_label})
    else:
        hs.append("%s: image/png" % m.hname("Content-Type"))
    hs.append("%s: base64" % m.hname("Content-Transfer-Encoding"))
    if m.rng.random() < 0.5:
        hs.append("Content-ID: <img%d@example.org>" % m.leaf)
    return hs, b64_lines(data, "76")


def text_body(m, where_label):
    m.leaf += 1
    cte = m.rng.choice(["7bit", "quoted-printable", None, "8bit"])
    hs = ["%s: text/plain; charset=utf-8" % m.hname("Content-Type")]
    if cte:
        hs.append("%s: %s" % (m.hname("Content-Transfer-Encoding"), cte))
    return hs, rand_text_lines(m.rng)


def html_body(m):
    m.leaf += 1
    hs = ["%s: text/html; charset=utf-8" % m.hname("Content-Type"),
          "%s: quoted-printable" % m.hname("Content-Transfer-Encoding")]
    return hs, ["<html><body><p>Hello</p></body></html>"]


def boundary_of(m, depth):
    style = m.rng.choice(["mixed", "dashes", "plain"])
    n = m.rng.getrandbits(40)
    if style == "dashes":
        return "----=_Part_%d_%d.%d" % (depth, m.index, n)
    if style == "mixed":
        return "===============%019d==" % n
    return "b%d_%x" % (depth, n)


def type_with_boundary(m, subtype, boundary, extra=""):
    """The Content-Type lines of a container, as this sender writes them."""
    quoted = not m.features.get("boundary-unquoted") or not boundary.replace("_", "").replace(".", "").isalnum()
    bval = '"%s"' % boundary if quoted else boundary
    where = m.rng.choice(["same", "fold", "third"])
    ct = m.hname("Content-Type")
    if where == "same":
        return ["%s: multipart/%s;%s boundary=%s" % (ct, subtype, extra, bval)]
    if where == "fold":
        return ["%s: multipart/%s;%s" % (ct, subtype, extra), "\tboundary=%s" % bval]
    return ["%s: multipart/%s;" % (ct, subtype), " " + (extra.strip() or 'type="text/plain";'),
            " boundary=%s" % bval]


def container(m, subtype, children, depth, last=False):
    """Header and body lines of a container holding `children` (each a pair
    of header and body lines)."""
    b = boundary_of(m, depth)
    hs = type_with_boundary(m, subtype, b)
    body = []
    if m.features.get("preamble"):
        body += ["This is a multi-part message in MIME format.", ""]
    for ch_h, ch_b in children:
        body.append("--" + b)
        body += ch_h
        body.append("")
        body += ch_b
    if not (last and m.features.get("no-closing")):
        body.append("--" + b + "--")
        if m.features.get("epilogue"):
            body += ["", "epilogue text"]
    return hs, body


def body_block(m, depth):
    """The readable body: text, alternative or related."""
    kind = m.rng.choice(["text", "alternative", "related"])
    if kind == "text":
        return text_body(m, "body")
    if kind == "alternative":
        return container(m, "alternative", [text_body(m, "body"), html_body(m)], depth + 1)
    alt = container(m, "alternative", [text_body(m, "body"), html_body(m)], depth + 2)
    images = []
    for _ in range(m.rng.randint(1, 2)):
        images.append(inline_image(m))
    return container(m, "related", [alt] + images, depth + 1)


def inline_image(m):
    m.leaf += 1
    name, form = pick_name(m, m.rng.choice(["ascii", "japanese", "latin"]))
    name = os.path.splitext(name)[0] + ".png"
    data = rand_bytes(m.rng, m.rng.randint(200, 5000))
    hs, expected = content_headers(m, "image/png", name, form, "both" if m.rng.random() < 0.5 else "type",
                                   "type-first", "base64", ["Content-ID: <i%d@example.org>" % m.leaf])
    m.expected.append({"name": expected, "data": data, "form": "related-image", "name_form": name_family(form),
                       "where": "related"})
    return hs, b64_lines(data, "76")


def embedded_message(m, depth):
    inner_children = [text_body(m, "embedded")]
    for _ in range(m.rng.randint(1, 2)):
        inner_children.append(attachment_part(m, "embedded"))
    ih, ib = container(m, "mixed", inner_children, depth + 1)
    inner = ["From: someone@example.org", "Subject: forwarded", "MIME-Version: 1.0"] + ih + [""] + ib
    hs = ["%s: message/rfc822" % m.hname("Content-Type")]
    if m.rng.random() < 0.4:
        hs.append("%s: inline" % m.hname("Content-Disposition"))
    return hs, inner


def top_mixed(m):
    if m.rng.random() < 0.12:
        # A text body that carries a uuencoded file, declared 7bit or 8bit.
        m.leaf += 1
        cte = m.rng.choice(["7bit", "8bit"])
        uname = "uu%d_first.bin" % m.index
        data = rand_bytes(m.rng, m.rng.randint(50, 3000))
        hs = ["%s: text/plain; charset=us-ascii" % m.hname("Content-Type"),
              "%s: %s" % (m.hname("Content-Transfer-Encoding"), cte)]
        children = [(hs, ["See the file below.", ""] + uuencode_block(uname, data) + [""])]
        m.expected.append({"name": uname, "data": data, "form": "uu-first-part", "where": "first"})
        m.features["uu-first-part"] = cte
    else:
        children = [body_block(m, 1)]
    n = m.rng.randint(1, 4)
    for k in range(n):
        r = m.rng.random()
        if r < 0.12 and m.features.get("depth", 0) < 3:
            m.features["embedded"] = True
            children.append(embedded_message(m, 1))
        elif r < 0.22:
            m.features["nested-mixed"] = True
            inner = [attachment_part(m, "nested") for _ in range(m.rng.randint(1, 2))]
            children.append(container(m, "mixed", inner, 2))
        elif r < 0.32 and children:
            # A named part, then one whose disposition comes first without
            # a file name.
            m.features["disp-ahead"] = True
            children.append(attachment_part(m, "top"))
            children.append(disp_ahead_part(m, "top"))
        else:
            children.append(attachment_part(m, "top"))
    if m.rng.random() < 0.08:
        m.features["signed"] = True
        m.leaf += 1
        sig = (["%s: application/pgp-signature" % m.hname("Content-Type"),
                "Content-Description: OpenPGP digital signature"],
               ["-----BEGIN PGP SIGNATURE-----", "", "iQEzBAEBCAAdFiEE", "-----END PGP SIGNATURE-----"])
        inner = container(m, "mixed", children, 2)
        b = boundary_of(m, 1)
        hs = type_with_boundary(m, "signed", b, ' protocol="application/pgp-signature"; micalg=pgp-sha256;')
        body = []
        for ch_h, ch_b in (inner, sig):
            body.append("--" + b)
            body += ch_h
            body.append("")
            body += ch_b
        if not m.features.get("no-closing"):
            body.append("--" + b + "--")
        return hs, body
    return container(m, "mixed", children, 1, last=True)


def top_single(m):
    """The mail is the attachment."""
    m.leaf += 1
    kind = m.switch("single", ["base64", "empty-base64", "text-named"], [60, 15, 25])
    name, form = pick_name(m)
    if kind == "text-named":
        lines = rand_text_lines(m.rng)
        data = m.eol.join(lines).encode() + m.eol.encode()
        hs, expected = content_headers(m, "text/plain; charset=us-ascii", name, form, "disp", "type-first", None)
        m.expected.append({"name": expected, "data": data, "form": "single-text", "name_form": name_family(form),
                           "where": "single"})
        return hs, lines
    data = b"" if kind == "empty-base64" else rand_bytes(m.rng, m.rng.randint(1, 6000))
    hs, expected = content_headers(m, m.rng.choice(BINARY_TYPES), name, form,
                                   m.rng.choice(["type", "disp", "both"]), "type-first", "base64")
    m.expected.append({"name": expected, "data": data, "form": "single-" + kind,
                       "name_form": name_family(form), "where": "single"})
    return hs, b64_lines(data, "76")


def generate(seed, index, stem=None):
    """The mail number `index` of `seed`: (bytes, features, expected)."""
    rng = random.Random("%d:%d" % (seed, index))
    m = Mail(rng, index)
    m.mail_stem = stem or "m%05d" % index
    m.features["line-ends"] = m.switch("line-ends", ["crlf", "lf"], [65, 35])
    m.eol = "\r\n" if m.features["line-ends"] == "crlf" else "\n"
    m.header_case = "lower" if m.flag("lower-case-headers", 0.1) else "normal"
    m.flag("cte-upper", 0.1)
    m.flag("boundary-unquoted", 0.15)
    m.flag("preamble", 0.5)
    m.flag("epilogue", 0.2)
    m.flag("no-closing", 0.08)
    no_mime = m.flag("no-mime-version", 0.1)
    top = m.switch("top", ["mixed", "single"], [85, 15])

    head = ["From: Sender <sender@example.org>", "To: you@example.org",
            "Subject: mail %d" % index, "Date: Mon, 2 Dec 2024 10:00:00 +0900",
            "Message-ID: <%d.%d@example.org>" % (seed, index)]
    if not no_mime:
        head.append("MIME-Version: 1.0")
    if top == "mixed":
        hs, body = top_mixed(m)
    else:
        hs, body = top_single(m)
    lines = head + hs + [""] + body
    text = m.eol.join(lines) + m.eol
    raw = text.encode("utf-8")
    return raw, m.features, m.expected


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--out", required=True)
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    manifest = []
    for i in range(args.first, args.first + args.count):
        raw, features, expected = generate(args.seed, i)
        name = "m%05d.eml" % i
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(raw)
        manifest.append({"mail": name, "features": features,
                         "expected": [dict(e, data=base64.b64encode(e["data"]).decode()) for e in expected]})
    with open(os.path.join(args.out, "manifest.json"), "w") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
