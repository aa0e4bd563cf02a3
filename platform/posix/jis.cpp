/*
 * Turns ISO-2022-JP bytes into UTF-8 in a single pass, giving up with nullopt at the first byte
 * its rules do not cover. CommonIso2022JpToUtf8 carries the current character set along as its
 * state: an escape switches it, and it decides whether the next one or two bytes make a character
 * and whether AppendUtf8 or a plain copy writes it.
 */
#include "platform/posix/jis.h"

namespace parvonel::posix {

namespace {

void AppendUtf8(std::string& out, std::uint16_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

bool InCellRange(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

}  // namespace

std::optional<std::string> CommonIso2022JpToUtf8(std::string_view jis) {
  enum class Set { kAscii, kRoman, kJisX0208 };
  Set set = Set::kAscii;
  std::string out;
  // A two-byte pair gives at most three bytes of UTF-8, hence half as much again.
  out.reserve(jis.size() + jis.size() / 2);
  const std::size_t n = jis.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(jis[i]);
    if (c == 0x1B) {
      if (n - i < 3) return std::nullopt;
      const char a = jis[i + 1];
      const char b = jis[i + 2];
      if (a == '(' && b == 'B') {
        set = Set::kAscii;
      } else if (a == '(' && b == 'J') {
        set = Set::kRoman;
      } else if (a == '$' && (b == 'B' || b == '@')) {
        set = Set::kJisX0208;
      } else {
        return std::nullopt;
      }
      i += 3;
    } else if (set == Set::kJisX0208) {
      if (n - i < 2) return std::nullopt;
      const auto d = static_cast<unsigned char>(jis[i + 1]);
      if (!InCellRange(c) || !InCellRange(d)) return std::nullopt;
      // The pair 0x24 0x22 reads cell 3 * 94 + 1 = 283. The range check above keeps the index
      // inside the table.
      const std::uint16_t u = kJisX0208[(c - 0x21) * 94 + (d - 0x21)];
      if (u == 0) return std::nullopt;
      AppendUtf8(out, u);
      i += 2;
    } else {
      if (c < 0x20 || c > 0x7E) return std::nullopt;
      if (set == Set::kRoman && c == 0x5C) {
        out.append("\xC2\xA5");  // YEN SIGN
      } else if (set == Set::kRoman && c == 0x7E) {
        out.append("\xE2\x80\xBE");  // OVERLINE
      } else {
        out.push_back(static_cast<char>(c));
      }
      ++i;
    }
  }
  return out;
}

}  // namespace parvonel::posix
