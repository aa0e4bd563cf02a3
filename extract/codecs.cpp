/*
 * Turns base64, quoted-printable, uuencoded, xxencoded, yEnc and BinHex text into bytes, and
 * computes the checksums used with the last two. The stream decoders keep a cut group, escape or
 * run in their members between Feed calls, so one object must see the pieces of one body in order.
 * Base64 and quoted-printable also need Finish at the end of the body to settle what is still
 * held. The uuencode functions keep no state and work on one whole line. The lookup tables are
 * function-local statics, built on first use and only read afterwards.
 */
#include "extract/codecs.h"

#include <array>
#include <cstring>

namespace parvonel::extract {

namespace {

// Bit 24 lies above the 24 data bits of a group, so one test on the OR of four lookups shows
// whether any character was unusable.
constexpr std::uint32_t kBad = 0x01000000;
constexpr signed char kBlank = -2;
constexpr signed char kPad = -3;

struct Base64Tables {
  std::uint32_t d0[256], d1[256], d2[256], d3[256];
  signed char value[256];
  Base64Tables() {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 256; ++i) {
      d0[i] = d1[i] = d2[i] = d3[i] = kBad;
      value[i] = -1;
    }
    for (int i = 0; i < 64; ++i) {
      const unsigned char c = static_cast<unsigned char>(alphabet[i]);
      value[c] = static_cast<signed char>(i);
      const std::uint32_t v = static_cast<std::uint32_t>(i);
      // The three bytes of a group, in the order they are stored.
      d0[c] = v << 2;
      // Each table holds its character's bits already in place, with the first output byte lowest.
      // "TWFu" (19, 22, 5, 46) gives 0x4C | 0x6001 | 0x400100 | 0x2E0000 = 0x6E614D, which a
      // little-endian copy stores as "Man".
      d1[c] = (v >> 4) | ((v & 0x0F) << 12);
      d2[c] = ((v >> 2) << 8) | ((v & 0x03) << 22);
      d3[c] = v << 16;
    }
    // Only value[] tells blanks and padding apart. In d0 to d3 they stay kBad, which sends them to
    // the one-character path.
    for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) value[c] = kBlank;
    value[static_cast<unsigned char>('=')] = kPad;
  }
};

const Base64Tables& B64() {
  static const Base64Tables t;
  return t;
}

}  // namespace

std::size_t Base64Decoder::Feed(std::string_view in, char* out) {
  const Base64Tables& t = B64();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* end = p + in.size();
  char* o = out;
  for (;;) {
    // The fast path is valid only on a group boundary; with characters held, the next ones belong
    // to the group in acc_.
    if (held_ == 0) {
      // Whole groups, eight characters at a time where they are clean.
      while (end - p >= 8) {
        const std::uint32_t a = t.d0[p[0]] | t.d1[p[1]] | t.d2[p[2]] | t.d3[p[3]];
        const std::uint32_t b = t.d0[p[4]] | t.d1[p[5]] | t.d2[p[6]] | t.d3[p[7]];
        if ((a | b) & kBad) break;
        // Each copy writes four bytes of which three count. The second overwrites the first one's
        // spare byte, so their order matters, and the last spare byte falls past the data, within
        // the slack MaxOut adds.
        std::memcpy(o, &a, 4);
        std::memcpy(o + 3, &b, 4);
        o += 6;
        p += 8;
      }
      if (end - p >= 4) {
        const std::uint32_t a = t.d0[p[0]] | t.d1[p[1]] | t.d2[p[2]] | t.d3[p[3]];
        if (!(a & kBad)) {
          std::memcpy(o, &a, 4);
          o += 3;
          p += 4;
          continue;
        }
      }
    }
    if (p == end) break;
    // One character at a time: a group split over pieces, a blank,
    // padding, or a character outside the alphabet.
    const signed char v = t.value[*p++];
    if (v >= 0) {
      acc_ = (acc_ << 6) | static_cast<std::uint32_t>(v);
      if (++held_ == 4) {
        *o++ = static_cast<char>(acc_ >> 16);
        *o++ = static_cast<char>(acc_ >> 8);
        *o++ = static_cast<char>(acc_);
        held_ = 0;
        acc_ = 0;
      }
    } else if (v == kPad) {
      // The group ends here; what follows (a second text joined on) is
      // decoded afresh.
      std::size_t n = 0;
      // Two held characters give one byte and three give two. In "QQ==" the first "=" writes the
      // byte, and the second finds held_ at 0 and adds nothing.
      if (held_ >= 2) Finish(o, &n);
      o += n;
      held_ = 0;
      acc_ = 0;
    } else if (v != kBlank) {
      ++bad_;
    }
  }
  return static_cast<std::size_t>(o - out);
}

bool Base64Decoder::Finish(char* out, std::size_t* n) {
  *n = 0;
  // A single character carries six bits, too few for a byte.
  const bool whole = held_ != 1;
  // Two characters are 12 bits, of which the low 4 are filler: "QQ" gives 16 * 64 + 16 = 1040, and
  // 1040 >> 4 is 65, "A". Three are 18 bits with 2 of filler.
  if (held_ == 2) {
    out[0] = static_cast<char>(acc_ >> 4);
    *n = 1;
  } else if (held_ == 3) {
    out[0] = static_cast<char>(acc_ >> 10);
    out[1] = static_cast<char>(acc_ >> 2);
    *n = 2;
  }
  held_ = 0;
  acc_ = 0;
  return whole;
}

// --- quoted-printable

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsQpBlank(char c) { return c == ' ' || c == '\t'; }

// Bounds the blanks held back in a long line. Blanks beyond this many are written as data, even if
// the line then ends.
constexpr std::size_t kMostCarried = 4096;

}  // namespace

void QpDecoder::Decode(std::string_view text, std::string& out) {
  static const struct HexTable {
    signed char value[256];
    HexTable() {
      for (int i = 0; i < 256; ++i) value[i] = static_cast<signed char>(Hex(static_cast<char>(i)));
    }
  } hex;
  // Written in place: the decoded text is never longer than the encoded.
  const std::size_t base = out.size();
  out.resize(base + text.size());
  char* o = out.data() + base;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
    const char* stop = eq ? eq : end;
    std::memcpy(o, p, static_cast<std::size_t>(stop - p));
    o += stop - p;
    if (!eq) break;
    p = eq;
    // An escape needs two characters after "=", and the second is looked up only when the first is
    // a hex digit. "=3D" gives 3 * 16 + 13 = 61, a "=" that is not scanned again because p moves
    // past all three.
    const signed char hi = end - p >= 3 ? hex.value[static_cast<unsigned char>(p[1])] : -1;
    const signed char lo = hi >= 0 ? hex.value[static_cast<unsigned char>(p[2])] : -1;
    if (lo >= 0) {
      *o++ = static_cast<char>(hi * 16 + lo);
      p += 3;
    } else {
      *o++ = '=';
      // Steps over the "=" alone, so the characters after it are copied as text or may start an
      // escape themselves.
      ++p;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

void QpDecoder::Feed(std::string_view piece, bool line_ends, std::string& out) {
  // Declared out here because piece may point into it until the function returns.
  std::string joined;
  if (!carry_.empty()) {
    joined = std::move(carry_);
    carry_.clear();
    joined.append(piece);
    piece = joined;
  }
  if (break_pending_) {
    out += line_end_;
    break_pending_ = false;
  }
  if (line_ends) {
    std::size_t n = piece.size();
    while (n > 0 && IsQpBlank(piece[n - 1])) --n;
    // Tested after the blanks are cut, so "abc=  " still joins to the next line.
    bool soft = n > 0 && piece[n - 1] == '=';
    // "=" then one hex digit at the end: a broken escape, kept as it is.
    if (soft) --n;
    Decode(piece.substr(0, n), out);
    // The line end is written when the next line comes, so that the last
    // one, which belongs to the boundary, is never written.
    break_pending_ = !soft;
    return;
  }
  // Inside a long line: blanks at the end of the piece and an escape cut
  // off wait for what follows.
  std::size_t n = piece.size();
  while (n > 0 && IsQpBlank(piece[n - 1]) && piece.size() - n < kMostCarried) --n;
  std::size_t keep = n;
  // Looks for "=" in the last two characters before the blanks; the earlier one wins. "ab=4"
  // writes "ab" and carries "=4", so a following "1" completes "=41".
  for (std::size_t k = 0; k < 2 && k < n; ++k) {
    if (piece[n - 1 - k] == '=') keep = n - 1 - k;
  }
  Decode(piece.substr(0, keep), out);
  carry_.assign(piece.substr(keep));
}

void QpDecoder::Finish(std::string& out) {
  // Treats the carried rest as an ended line: its blanks go and a final "=" is dropped. The break
  // this may leave pending is cleared next.
  if (!carry_.empty()) Feed(std::string_view(), true, out);
  break_pending_ = false;
}

// --- uuencode and xxencode

UuAlphabet::UuAlphabet(const char* chars, bool uu) {
  for (int i = 0; i < 256; ++i) value[i] = -1;
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(chars[i])] = static_cast<signed char>(i);
  if (uu) value[static_cast<unsigned char>(' ')] = 0;  // older encoders wrote a blank for 0
}

const UuAlphabet& UuTable() {
  static const UuAlphabet t("`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", true);
  return t;
}

const UuAlphabet& XxTable() {
  static const UuAlphabet t("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", false);
  return t;
}

int UuCount(std::string_view line, const UuAlphabet& a) {
  if (line.empty()) return -1;
  return a.value[static_cast<unsigned char>(line[0])];
}

bool IsUuDataLine(std::string_view line, const UuAlphabet& a) {
  const int n = UuCount(line, a);
  if (n <= 0) return false;
  // Four characters for each started group of three bytes: a count of 45 asks for 60, a count of 1
  // for 4.
  const std::size_t want = static_cast<std::size_t>((n + 2) / 3 * 4);
  const std::size_t have = line.size() - 1;
  // The fewest characters that still hold n bytes: 2 for one byte, 3 for two. The alphabet is
  // recognised by its address, so a copy of the uuencode table would get no allowance for lost
  // blanks.
  const std::size_t least = &a == &UuTable() ? (n * 4 + 2) / 3 : want;
  if (have + 3 < want || have < least || have > want + 2) return false;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (a.value[static_cast<unsigned char>(line[i])] < 0) return false;
  }
  return true;
}

// Writes whole groups but returns only the announced count, so out may receive up to two bytes
// more than the result; the largest count, 63, fills 63 bytes. In "#0V%T" the "#" announces 3, and
// 16, 54, 5, 52 join to 0x436174, "Cat".
std::size_t DecodeUuLine(std::string_view line, const UuAlphabet& a, char* out, std::uint64_t* bad) {
  const int n = UuCount(line, a);
  if (n <= 0) return 0;
  const std::size_t groups = static_cast<std::size_t>((n + 2) / 3);
  char* o = out;
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = 1 + g * 4 + k;
      int x = 0;  // a character lost at the end of the line was a blank
      if (at < line.size()) {
        x = a.value[static_cast<unsigned char>(line[at])];
        if (x < 0) {
          ++*bad;
          x = 0;
        }
      }
      v = (v << 6) | static_cast<std::uint32_t>(x);
    }
    o[0] = static_cast<char>(v >> 16);
    o[1] = static_cast<char>(v >> 8);
    o[2] = static_cast<char>(v);
    o += 3;
  }
  return static_cast<std::size_t>(n);
}

// --- checks

namespace {

struct CrcTables {
  std::uint32_t crc32[256];
  std::uint16_t crc16[256];
  CrcTables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // This CRC runs low bit first and shifts right, while the 16-bit one below runs high bit
      // first and shifts left. Hence Crc32 indexes its table by the low byte of the register and
      // Crc16 by the high byte.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      crc32[i] = c;
      std::uint16_t d = static_cast<std::uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) d = (d & 0x8000) ? static_cast<std::uint16_t>((d << 1) ^ 0x1021) : static_cast<std::uint16_t>(d << 1);
      crc16[i] = d;
    }
  }
};

const CrcTables& Crcs() {
  static const CrcTables t;
  return t;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const char* data, std::size_t n) {
  const CrcTables& t = Crcs();
  // Undoes the inversion made on return, so a result can be passed back in for the next piece; the
  // first call starts from 0.
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = t.crc32[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint16_t Crc16(std::uint16_t crc, const char* data, std::size_t n) {
  const CrcTables& t = Crcs();
  for (std::size_t i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ t.crc16[((crc >> 8) ^ static_cast<unsigned char>(data[i])) & 0xFF]);
  }
  return crc;
}

// --- yEnc

std::size_t YencDecoder::Feed(std::string_view line, char* out) {
  char* o = out;
  for (const char c : line) {
    // The flag outlives the call, so a "=" that ends one piece applies to the first character of
    // the next. "=}" gives 125 - 64 - 42 = 19; differences below 0 wrap around as bytes.
    if (escape_) {
      *o++ = static_cast<char>(static_cast<unsigned char>(c) - 64 - 42);
      escape_ = false;
    } else if (c == '=') {
      escape_ = true;
    } else {
      *o++ = static_cast<char>(static_cast<unsigned char>(c) - 42);
    }
  }
  return static_cast<std::size_t>(o - out);
}

// --- BinHex

namespace {

struct BinHexTable {
  signed char value[256];
  BinHexTable() {
    const char* alphabet = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    for (unsigned char c : {' ', '\t', '\r', '\n'}) value[c] = kBlank;
  }
};

}  // namespace

// Undoes the run-length coding one byte at a time: 0x90 announces a count, which may arrive in a
// later Feed call, and a count of 0 stands for a literal 0x90.
void BinHexBytes::Put(unsigned char b, std::string& out) {
  if (marker_) {
    marker_ = false;
    if (b == 0) {
      out.push_back('\x90');
      // The literal can itself be repeated: 90 00 90 03 gives three bytes of 0x90.
      last_ = 0x90;
      have_last_ = true;
    } else if (have_last_) {
      // The count includes the byte already written, so "A" 90 04 adds three more.
      out.append(static_cast<std::size_t>(b) - 1, static_cast<char>(last_));
    }
    return;
  }
  if (b == 0x90) {
    marker_ = true;
    return;
  }
  out.push_back(static_cast<char>(b));
  last_ = b;
  have_last_ = true;
}

void BinHexBytes::Feed(std::string_view chars, std::string& out) {
  static const BinHexTable t;
  for (const char c : chars) {
    const signed char v = t.value[static_cast<unsigned char>(c)];
    if (v == kBlank) continue;
    if (v < 0) {
      ++bad_;
      continue;
    }
    bits_ = (bits_ << 6) | static_cast<std::uint32_t>(v);
    held_ += 6;
    // held_ is 0, 2, 4 or 6 between characters, so one character completes at most one byte and
    // four make three. Bits already used stay above held_ in bits_ and are cut off by the cast.
    if (held_ >= 8) {
      held_ -= 8;
      Put(static_cast<unsigned char>(bits_ >> held_), out);
    }
  }
}

}  // namespace parvonel::extract
