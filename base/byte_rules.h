// Byte-string rules shared by every routine of the program.
//
// Texts are std::string holding raw bytes in the system's code page (any
// byte value, NUL included). Lengths count bytes. Positions count from 1;
// a search that finds nothing gives 0, and an empty needle is found nowhere.
// Copying from a position beyond the end gives an empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace parvonel {

// 1-based position of the first occurrence of `needle` in `hay`, or 0.
// An empty needle gives 0.
std::size_t Pos(std::string_view needle, std::string_view hay);

// Up to `count` bytes of `s` starting at 1-based position `from`.
// A `from` below 1 is taken as 1; beyond the end gives "".
std::string Copy(std::string_view s, std::size_t from,
                 std::size_t count = std::string_view::npos);

// The system's ANSI lower-casing as the program relies on it: A to Z become
// a to z, every other byte stays, so positions are kept.
std::string LowerAnsi(std::string_view s);
void LowerAnsiInPlace(std::string& s);

// True when `s` begins with `prefix` (byte comparison). Inline, like
// StartsWithNoCase below: the line loops call it on every line, and with a
// fixed prefix the compiler compares in place instead of calling memcmp.
inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The same comparisons with A to Z and a to z taken as equal (no other
// byte is folded, so a double-byte character never matches a letter).
// StartsWithNoCase is inline: the line loops test every line of an input
// against a few fixed prefixes, and most lines fail at the first byte.
inline char FoldAsciiCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// Eight bytes folded at once: a high bit is set in `upper` for each byte
// from A to Z (at least A, not past Z, below 0x80), and moved to 0x20.
inline std::uint64_t FoldAsciiCase8(std::uint64_t bytes) {
  const std::uint64_t low7 = bytes & 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t from_a = low7 + 0x3F3F3F3F3F3F3F3FULL;  // high bit: at least 'A'
  const std::uint64_t past_z = low7 + 0x2525252525252525ULL;  // high bit: past 'Z'
  const std::uint64_t upper = (from_a ^ past_z) & ~bytes & 0x8080808080808080ULL;
  return bytes | (upper >> 2);
}
inline bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  const std::size_t n = prefix.size();
  if (s.size() < n) return false;
  if (n == 0) return true;
  if (FoldAsciiCase(s[0]) != FoldAsciiCase(prefix[0])) return false;
  if (n < 8) {
    for (std::size_t i = 1; i < n; ++i) {
      if (FoldAsciiCase(s[i]) != FoldAsciiCase(prefix[i])) return false;
    }
    return true;
  }
  // Eight bytes at a time; the last eight overlap those before them when
  // the length is no multiple of eight.
  const auto same8 = [&](std::size_t i) {
    std::uint64_t a, b;
    std::memcpy(&a, s.data() + i, 8);
    std::memcpy(&b, prefix.data() + i, 8);
    return FoldAsciiCase8(a) == FoldAsciiCase8(b);
  };
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (!same8(i)) return false;
  }
  return same8(n - 8);
}
bool EqualsNoCase(std::string_view a, std::string_view b);
// Where `lower_needle` (written in lower case) first stands in `hay` from
// `from` on, A to Z taken as a to z: the same answer as a search of the
// lower-cased text, without the copy. npos when it stands nowhere; an
// empty needle is found nowhere.
std::size_t FindNoCase(std::string_view hay, std::string_view lower_needle, std::size_t from = 0);

// A blank as every text rule of the program takes it: a space or a TAB.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of a hexadecimal digit in either case; -1 for any other byte.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// `s` without the blanks at its start and end.
std::string_view TrimBlanks(std::string_view s);

// `text` cut at every CR LF; a CR LF at the end gives a last, empty piece.
// "" gives one empty piece.
std::vector<std::string> SplitAtCrLf(std::string_view text);

// Decimal text of a 32-bit integer, as the debug messages show it.
std::string IntToStr(long long value);

// 1-based position of the first `c` in Shift_JIS text `s` that starts a
// character, or 0: a `c` that is the second byte of a double-byte
// character is passed over.
std::size_t SjisPos(char c, std::string_view s);

// `text` with a full stop added when it does not already end in one, as the
// error box shows platform errors.
std::string WithFullStop(std::string text);

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s);

// `utf8` as an RFC 2231 parameter value in UTF-8 ("UTF-8''caf%C3%A9.txt"):
// every byte but the attribute characters percent-encoded.
std::string Rfc2231Utf8(std::string_view utf8);

}  // namespace parvonel
