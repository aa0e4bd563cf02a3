// The transfer encodings, decoded a piece at a time: each decoder keeps
// what a piece left unfinished and never holds more than a few bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace parvonel::extract {

// base64. Blanks, line ends and padding are passed over; any other byte
// outside the alphabet is counted and skipped.
class Base64Decoder {
 public:
  // Decodes `in` into `out`, which has room for MaxOut(in.size()) bytes;
  // returns how many it wrote.
  std::size_t Feed(std::string_view in, char* out);
  // The bytes of a last, padded or unpadded, group. False when one
  // character was left over (the data was cut).
  bool Finish(char* out, std::size_t* n);
  static std::size_t MaxOut(std::size_t in) { return in / 4 * 3 + 8; }
  std::uint64_t bad_chars() const { return bad_; }

 private:
  std::uint32_t acc_ = 0;
  int held_ = 0;  // characters of the current group
  std::uint64_t bad_ = 0;
};

// quoted-printable, one line at a time (a long line may come in pieces).
// A hard line break becomes `line_end`; trailing blanks go; "=" at the end
// of a line joins it to the next; an "=" that starts no escape stays.
class QpDecoder {
 public:
  explicit QpDecoder(std::string_view line_end) : line_end_(line_end) {}
  // A piece of a line; `line_ends` when the line ends after it.
  void Feed(std::string_view piece, bool line_ends, std::string& out);
  // The end of the body: the last line end is not part of the data.
  void Finish(std::string& out);

 private:
  void Decode(std::string_view text, std::string& out);
  std::string line_end_;
  std::string carry_;  // trailing blanks and an unfinished escape of a piece
  bool break_pending_ = false;  // a hard line break not yet written
};

// uuencode and xxencode lines: the first character gives the count of
// bytes, every four characters after it three bytes.
struct UuAlphabet {
  signed char value[256];
  explicit UuAlphabet(const char* chars, bool uu);
};
const UuAlphabet& UuTable();
const UuAlphabet& XxTable();

// The byte count a line announces, or -1 when its first character is not
// of the alphabet.
int UuCount(std::string_view line, const UuAlphabet& a);
// True for a well-formed data line of a count above 0: every character of
// the alphabet and the length the count asks for (one or two characters
// more allowed, as some encoders add a check character; up to three fewer
// where blanks at the end were lost, uuencode only).
bool IsUuDataLine(std::string_view line, const UuAlphabet& a);
// Decodes one data line into `out` (room for 64 bytes and more); returns
// the bytes written and counts characters outside the alphabet in *bad.
std::size_t DecodeUuLine(std::string_view line, const UuAlphabet& a, char* out, std::uint64_t* bad);

// CRC-32 (yEnc) and CRC-16/XMODEM (BinHex).
std::uint32_t Crc32(std::uint32_t crc, const char* data, std::size_t n);
std::uint16_t Crc16(std::uint16_t crc, const char* data, std::size_t n);

// yEnc data lines.
class YencDecoder {
 public:
  std::size_t Feed(std::string_view line, char* out);  // room: line.size()
 private:
  bool escape_ = false;
};

// BinHex 4.0 characters into bytes, the run-length coding undone.
class BinHexBytes {
 public:
  // Appends the bytes of `chars` (no colons) to `out`; counts characters
  // outside the alphabet (blanks are passed over).
  void Feed(std::string_view chars, std::string& out);
  std::uint64_t bad_chars() const { return bad_; }

 private:
  void Put(unsigned char b, std::string& out);
  std::uint32_t bits_ = 0;
  int held_ = 0;
  bool marker_ = false;
  bool have_last_ = false;
  unsigned char last_ = 0;
  std::uint64_t bad_ = 0;
};

}  // namespace parvonel::extract
