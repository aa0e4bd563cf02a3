#!/usr/bin/env python3
"""Writes platform/posix/jisx0208_table.cpp: JIS X 0208 as Unicode, cell by
cell, exactly as the system's iconv reads it from ISO-2022-JP.

The table lets the Linux build read well-formed ISO-2022-JP names without
loading iconv's ISO-2022-JP module; iconv remains the reader of everything
else. The unit tests check the table against iconv on the machine they run
on, so a difference would show there.

    python3 scripts/gen-jisx0208.py > platform/posix/jisx0208_table.cpp
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def to_utf8(data):
    cd = libc.iconv_open(b"UTF-8", b"ISO-2022-JP")
    if cd == ctypes.c_void_p(-1).value:
        sys.exit("iconv has no ISO-2022-JP")
    src = ctypes.create_string_buffer(data, len(data))
    dst = ctypes.create_string_buffer(64)
    in_p = ctypes.c_char_p(ctypes.addressof(src))
    in_left = ctypes.c_size_t(len(data))
    out_p = ctypes.c_char_p(ctypes.addressof(dst))
    out_left = ctypes.c_size_t(64)
    r = libc.iconv(cd, ctypes.byref(in_p), ctypes.byref(in_left), ctypes.byref(out_p),
                   ctypes.byref(out_left))
    libc.iconv_close(cd)
    if r == ctypes.c_size_t(-1).value or in_left.value != 0:
        return None
    return dst.raw[:64 - out_left.value].decode("utf-8")


cells = []
for row in range(0x21, 0x7F):
    for col in range(0x21, 0x7F):
        text = to_utf8(bytes([0x1B, 0x24, 0x42, row, col, 0x1B, 0x28, 0x42]))
        if text is None:
            cells.append(0)
        elif len(text) == 1 and ord(text) <= 0xFFFF:
            cells.append(ord(text))
        else:
            sys.exit(f"cell {row:02X}{col:02X} reads as {text!r}, not one BMP character")

print("// Written by scripts/gen-jisx0208.py from the system's iconv; do not edit.")
print("// JIS X 0208 cell (row - 0x21) * 94 + (column - 0x21) as Unicode; 0 where")
print("// iconv maps the cell to nothing.")
print('#include "platform/posix/jis.h"')
print()
print("namespace parvonel::posix {")
print()
print("const std::uint16_t kJisX0208[kJisX0208Cells] = {")
for i in range(0, len(cells), 12):
    print("    " + ", ".join(f"0x{c:04X}" for c in cells[i:i + 12]) + ",")
print("};")
print()
print("}  // namespace parvonel::posix")
print(f"mapped {sum(1 for c in cells if c)} of {len(cells)} cells", file=sys.stderr)
