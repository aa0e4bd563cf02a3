// Encoders that turn a known original into each kind of text the program
// hands on, and the originals themselves. Standard C++ only: the Windows
// build's test programs use them as well as the Linux tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

namespace parvonel::testing_support {

inline std::string Base64Lines(const std::string& data) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string all;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) all += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  std::string lines;
  for (std::size_t i = 0; i < all.size(); i += 76) lines += all.substr(i, 76) + "\r\n";
  return lines;
}

// Quoted-printable of a text with LF line ends and no empty lines. With
// `blanks_as_hex`, every blank and TAB is written as =20 or =09 (a body the
// program's detection takes for quoted-printable, since a bare blank there
// means mail text).
inline std::string QuotedPrintableLines(const std::string& text, bool blanks_as_hex = false) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string enc;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string piece;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last && !blanks_as_hex)) {
        piece = static_cast<char>(c);
      } else {
        piece = {'=', kHex[c >> 4], kHex[c & 15]};
      }
      if (enc.size() + piece.size() > 75) {
        out += enc + "=\r\n";
        enc.clear();
      }
      enc += piece;
    }
    out += enc + "\r\n";
  }
  return out;
}

// The encoded lines of a uuencode body, the closing empty line included,
// without the begin and end lines. `alphabet` maps the 64 six-bit values:
// uuencode by default, xxencode with kXxAlphabet.
inline constexpr const char* kUuAlphabet = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
inline constexpr const char* kXxAlphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline std::string UuencodeLines(const std::string& data, const char* alphabet = kUuAlphabet) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 45) {
    const std::size_t n = std::min<std::size_t>(45, data.size() - i);
    std::string line(1, alphabet[n]);
    for (std::size_t k = 0; k < n; k += 3) {
      std::uint32_t v = 0;
      for (std::size_t j = 0; j < 3; ++j) {
        v = (v << 8) | (k + j < n ? static_cast<unsigned char>(data[i + k + j]) : 0u);
      }
      for (int j = 3; j >= 0; --j) line += alphabet[(v >> (6 * j)) & 63];
    }
    out += line + "\r\n";
  }
  return out + alphabet[0] + "\r\n";
}

inline std::string Uuencode(const std::string& name, const std::string& data,
                            const char* alphabet = kUuAlphabet) {
  return "begin 644 " + name + "\r\n" + UuencodeLines(data, alphabet) + "end\r\n";
}

// BinHex 4.0 of a data fork and a resource fork: header, forks and CRCs, 0x90 escaped, six
// bits a character, 64 characters a line between colons.
inline std::string BinHexLines(const std::string& name, const std::string& data, const std::string& rsrc = "") {
  auto crc = [](const std::string& s) {
    std::uint16_t c = 0;
    for (unsigned char b : s) {
      c ^= static_cast<std::uint16_t>(b << 8);
      for (int i = 0; i < 8; ++i) c = (c & 0x8000) ? static_cast<std::uint16_t>((c << 1) ^ 0x1021) : static_cast<std::uint16_t>(c << 1);
    }
    return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string header = static_cast<char>(name.size()) + name + std::string(1, '\0') + "BINA????" +
                       std::string(2, '\0') + be32(static_cast<std::uint32_t>(data.size())) +
                       be32(static_cast<std::uint32_t>(rsrc.size()));
  const std::string raw = header + crc(header) + data + crc(data) + rsrc + crc(rsrc);
  std::string rle;
  for (char c : raw) {
    rle += c;
    if (c == '\x90') rle += '\0';
  }
  static const char* kAlphabet = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
  std::string enc = ":";
  std::uint32_t bits = 0;
  int held = 0;
  for (unsigned char c : rle) {
    bits = (bits << 8) | c;
    held += 8;
    while (held >= 6) enc += kAlphabet[(bits >> (held -= 6)) & 63];
  }
  if (held > 0) enc += kAlphabet[(bits << (6 - held)) & 63];
  enc += ':';
  std::string lines;
  for (std::size_t i = 0; i < enc.size(); i += 64) lines += enc.substr(i, 64) + "\r\n";
  return lines;
}

// yEnc of one file: 128 characters a line, with its size and CRC-32.
inline std::string Yenc(const std::string& name, const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc = ~crc;
  std::string out = "=ybegin line=128 size=" + std::to_string(data.size()) + " name=" + name + "\r\n";
  std::string line;
  for (unsigned char b : data) {
    const unsigned char c = static_cast<unsigned char>(b + 42);
    if (c == 0 || c == '\n' || c == '\r' || c == '=') {
      line += '=';
      line += static_cast<char>(c + 64);
    } else {
      line += static_cast<char>(c);
    }
    if (line.size() >= 128) {
      out += line + "\r\n";
      line.clear();
    }
  }
  if (!line.empty()) out += line + "\r\n";
  char tail[64];
  std::snprintf(tail, sizeof tail, "=yend size=%zu crc32=%08x\r\n", data.size(), crc);
  return out + tail;
}

// The multipart envelope in which the program hands a bare base64 or
// quoted-printable body to its decoder.
inline std::string MimeEnvelope(const std::string& name, const std::string& encoding, const std::string& body) {
  return "Content-Type: multipart/mixed;\tboundary=\"ParvonelBoundary2001\"\r\n"
         "\r\n"
         "--ParvonelBoundary2001\r\n"
         "Content-Type: application/octet-stream;\r\n"
         "\t name=\"" + name + "\"\r\n"
         "Content-Transfer-Encoding: " + encoding + "\r\n"
         "Content-Disposition: attachment;\r\n"
         "\t filename=\"" + name + "\"\r\n"
         "\r\n" + body + "\r\n--ParvonelBoundary2001\r\n\r\n";
}

inline std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  s[10] = s[11] = s[12] = '\x90';  // the byte BinHex must escape
  return s;
}

}  // namespace parvonel::testing_support
