// The Japanese header routines against slow references written here from
// their rules, and a well-formed encoded word decoded back to its bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_rules.h"
#include "fuzz/fuzz_input.h"
#include "headertext/japanese.h"

namespace {

// ISO-2022-JP text into Shift_JIS, one byte decision at a time: an escape
// takes three bytes and sets the mode by its second ("$" two-byte, "("
// one-byte); in two-byte mode each pair becomes its Shift_JIS pair, a lone
// last byte stays; text ends where an escape runs past its end.
std::string SlowDecodeJis(const std::string& text) {
  std::string out;
  bool two_byte = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == 0x1B) {
      if (i + 1 < text.size() && text[i + 1] == '$') two_byte = true;
      if (i + 1 < text.size() && text[i + 1] == '(') two_byte = false;
      i += 3;
      continue;
    }
    if (!two_byte) {
      out += text[i];
      i += 1;
    } else if (i + 1 == text.size()) {
      out += text[i];
      i += 1;
    } else {
      out += parvonel::headertext::JisToSjis(static_cast<unsigned char>(text[i]),
                                 static_cast<unsigned char>(text[i + 1]));
      i += 2;
    }
  }
  return out;
}

// The position of `c` starting a character: walk the text character by
// character, a byte of 0x80 or above taking two.
std::size_t SlowSjisPos(char c, const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == c) return i + 1;
    i += static_cast<unsigned char>(s[i]) >= 0x80 ? 2 : 1;
  }
  return 0;
}

std::string Base64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += abc[(v >> k) & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 1) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += "==";
  } else if (left == 2) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += abc[(v >> 6) & 63];
    out += "=";
  }
  return out;
}

// Plain text that holds no encoded word and no "?".
std::string Plain(const std::string& s) {
  std::string out;
  for (char c : s) out += (c == '?' || c == '=' || static_cast<unsigned char>(c) >= 0x80) ? 'x' : c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parvonel::fuzz::Input in(data, size);
  const char c = static_cast<char>(in.Byte());
  const std::string payload = in.Field();
  const std::string text = in.Rest();

  if (parvonel::headertext::DecodeJisText(text) != SlowDecodeJis(text)) __builtin_trap();
  if (parvonel::SjisPos(c, text) != SlowSjisPos(c, text)) __builtin_trap();
  (void)parvonel::headertext::DecodeEncodedWord(text, "=?iso-2022-jp?b?");

  // A well-formed word of bytes that are never 0 (ISO-2022-JP text holds
  // none), with plain text around it, gives back its bytes.
  std::string bytes;
  for (char b : payload) {
    if (b != 0) bytes += b;
  }
  if (bytes.empty()) return 0;
  const std::string b64 = Base64(bytes);
  if (b64.size() > 400) return 0;
  const std::string before = Plain(text.substr(0, 40));
  const std::string after = Plain(text.substr(std::min<std::size_t>(40, text.size()), 40));
  const std::string word = before + "=?ISO-2022-JP?B?" + b64 + "?=" + after;
  if (parvonel::headertext::DecodeEncodedWord(word, "=?iso-2022-jp?b?") != before + bytes + after) __builtin_trap();
  return 0;
}
