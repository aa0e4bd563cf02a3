#include "headertext/japanese.h"

#include <cstdint>

#include "base/byte_rules.h"
#include "headertext/limits.h"

namespace parvonel::headertext {

namespace {

constexpr char kEscape = 0x1B;
// The payload window after a prefix: anything further away is dropped.
constexpr std::size_t kWindow = kValueWindow;

// The value of a base64 character, or -1.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The accumulator's bytes, most significant first, without leading zero
// bytes (a value of 0 gives nothing).
void EmitAccumulator(std::uint32_t acc, std::string& out) {
  char bytes[4];
  int n = 0;
  while (acc > 0) {
    bytes[n++] = static_cast<char>(acc & 0xFF);
    acc >>= 8;
  }
  while (n > 0) out.push_back(bytes[--n]);
}

}  // namespace

std::string DecodeEncodedWord(std::string_view text, std::string_view prefix) {
  std::string out;
  std::string rest(text);
  bool failed = false;
  for (;;) {
    const std::size_t p = Pos(prefix, LowerAnsi(rest));
    if (p == 0) break;
    out.append(rest, 0, p - 1);
    rest = Copy(rest, p + prefix.size(), kWindow);

    // One payload. `at` is the 1-based position of the character read last.
    std::uint32_t acc = 0;
    int count = 0;
    bool ended = false;
    failed = false;
    std::size_t at = 0;
    if (rest.empty()) failed = true;
    while (!failed && !ended) {
      const unsigned char c = static_cast<unsigned char>(rest[at]);
      ++at;
      const int value = Base64Value(c);
      if (value >= 0) {
        acc = acc * 64 + static_cast<std::uint32_t>(value);
      } else if (c == ' ') {
        // A blank adds no bits but still takes a place in the group.
      } else if (c == '=') {
        acc >>= 2;
        --count;
      } else if (c == '?') {
        ended = true;
      } else {
        failed = true;
      }
      ++count;
      if (at == rest.size()) failed = true;
      if ((count == 4 || ended) && !failed) {
        EmitAccumulator(acc, out);
        acc = 0;
        count = 0;
      }
    }
    // Drop the character the payload stopped at and the one after it (the
    // "=" of "?=" in a well-formed word).
    rest = Copy(rest, at + 2, kWindow);
  }
  if (failed) return std::string(text);
  out += rest;
  return out;
}

std::string DecodeJisText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool two_byte = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (text[i] == kEscape) {
      // An escape sequence is always three bytes; only its second byte
      // matters.
      if (i + 1 < n) {
        if (text[i + 1] == '$') two_byte = true;
        else if (text[i + 1] == '(') two_byte = false;
      }
      i += 3;
      if (i >= n) return out;
    }
    if (two_byte) {
      if (i + 1 < n) {
        out += JisToSjis(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]));
      } else {
        // A lone byte without its partner: kept as it stands rather than
        // lost (in well-formed text it cannot occur).
        out.push_back(text[i]);
      }
      i += 2;
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

std::string JisToSjis(unsigned char a, unsigned char b) {
  unsigned first = ((a + 1u) & 0xFFu) / 2u;
  first += a < 0x5F ? 0x70u : 0xB0u;
  unsigned second;
  if (a % 2 == 0) {
    second = b + 0x7Eu;
  } else {
    second = b <= 0x5F ? b + 0x1Fu : b + 0x20u;
  }
  std::string out(2, '\0');
  out[0] = static_cast<char>(first & 0xFFu);
  out[1] = static_cast<char>(second & 0xFFu);
  return out;
}

}  // namespace parvonel::headertext
