#include "base/byte_rules.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/byte_blocks.h"

namespace parvonel {

std::size_t Pos(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return 0;
  const std::size_t at = hay.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string Copy(std::string_view s, std::size_t from, std::size_t count) {
  if (from < 1) from = 1;
  if (from > s.size()) return std::string();
  return std::string(s.substr(from - 1, count));
}

void LowerAnsiInPlace(std::string& s) {
  // Without a branch, so that the compiler folds many bytes at a time:
  // every header text a part has is lower-cased a few times.
  for (char& c : s) {
    const auto b = static_cast<unsigned char>(c);
    c = static_cast<char>(b | (static_cast<unsigned char>(b - 'A') < 26 ? 0x20 : 0));
  }
}

std::string LowerAnsi(std::string_view s) {
  std::string out(s);
  LowerAnsiInPlace(out);
  return out;
}

std::size_t FindNoCase(std::string_view hay, std::string_view lower_needle, std::size_t from) {
  const std::size_t n = lower_needle.size();
  if (n == 0 || hay.size() < n) return std::string_view::npos;
  // The needle's first two bytes are looked for sixteen places at a time,
  // in both cases at once: with 0x20 set, a letter's capital is the
  // letter. The rest is compared where both are found.
  const char first = lower_needle[0];
  const char fold = first >= 'a' && first <= 'z' ? 0x20 : 0;
  const char second = n > 1 ? lower_needle[1] : 0;
  const char fold2 = second >= 'a' && second <= 'z' ? 0x20 : 0;
  const std::string_view rest = lower_needle.substr(1);
  const char* const begin = hay.data();
  const char* const end = begin + (hay.size() - n + 1);  // past the last place it can start
  const auto found_at = [&](const char* at) { return StartsWithNoCase(std::string_view(at + 1, n - 1), rest); };
  // Both bytes of a place are in the hay when n > 1: a block of places
  // that ends before `end` reads at most up to end - 1 + 1 < hay's end.
  const auto hits_at = [&](const char* p) {
    std::uint32_t hits = BitPerByte((LoadBlock(p) | fold) == first);
    if (n > 1) hits &= BitPerByte((LoadBlock(p + 1) | fold2) == second);
    return hits;
  };
  const char* p = begin + std::min(from, hay.size());
  for (; end - p >= 16; p += 16) {
    for (std::uint32_t hits = hits_at(p); hits != 0; hits &= hits - 1) {
      const char* const at = p + std::countr_zero(hits);
      if (found_at(at)) return static_cast<std::size_t>(at - begin);
    }
  }
  if (p < end && end - begin >= 16 && n > 1) {
    // The last places as one block that ends at `end`, those before `p`
    // left out.
    const char* const last = end - 16;
    std::uint32_t hits = hits_at(last) & ~((1u << (p - last)) - 1u);
    for (; hits != 0; hits &= hits - 1) {
      const char* const at = last + std::countr_zero(hits);
      if (found_at(at)) return static_cast<std::size_t>(at - begin);
    }
    return std::string_view::npos;
  }
  for (; p < end; ++p) {
    if (static_cast<char>(*p | fold) == first && found_at(p)) return static_cast<std::size_t>(p - begin);
  }
  return std::string_view::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string> SplitAtCrLf(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::size_t SjisPos(char c, std::string_view s) {
  const std::size_t first = Pos(std::string_view(&c, 1), s);
  if (first <= 1) return first;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == c) return i + 1;
    // Every byte of 0x80 or above is taken as a lead byte, the half-width
    // katakana included.
    i += static_cast<unsigned char>(s[i]) >= 0x80 ? 2 : 1;
  }
  return 0;
}

std::string WithFullStop(std::string text) {
  if (text.empty() || text.back() != '.') text.push_back('.');
  return text;
}

std::string Rfc2231Utf8(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kPlain = "!#$&+-.^_`|~";
  std::string out = "UTF-8''";
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    const bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    if (alnum || (b < 0x80 && kPlain.find(c) != std::string_view::npos)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < len) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace parvonel
