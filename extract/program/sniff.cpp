/*
 * Names a stream's kind from its first 64 KiB at most, by known signatures and then by NUL bytes,
 * and leaves the stream past what it read, so decoding needs one opened afresh.
 */
#include "extract/program/sniff.h"

#include <cstring>
#include <string_view>

namespace parvonel::extract {

std::string ArchiveKind(InputStream& in) {
  std::string head(1 << 16, '\0');
  std::size_t have = 0;
  // A read may return less than was asked for; only 0 counts as the end.
  while (have < head.size()) {
    const std::size_t got = in.Read(head.data() + have, head.size() - have);
    if (got == 0) break;
    have += got;
  }
  head.resize(have);
  const std::string_view h(head);
  struct Magic {
    std::size_t at;
    std::string_view bytes;
    const char* kind;
  };
  // The xz entry gives its length because its NUL would otherwise end the view.
  static constexpr Magic kMagic[] = {
      {0, std::string_view("PK\x03\x04", 4), "zip archive"},
      {0, std::string_view("PK\x05\x06", 4), "zip archive"},
      {0, "Rar!\x1A\x07", "RAR archive"},
      {0, "7z\xBC\xAF\x27\x1C", "7-Zip archive"},
      {0, "\x1F\x8B", "gzip file"},
      {0, "BZh", "bzip2 file"},
      {0, std::string_view("\xFD" "7zXZ\0", 6), "xz file"},
      {257, "ustar", "tar archive"},
      {2, "-lh", "LHA archive"},
      {0, "MSCF", "cabinet archive"},
      {0, "\x60\xEA", "ARJ archive"},
      {0, "StuffIt", "StuffIt archive"},
      {0, "SIT!", "StuffIt archive"},
      {0, "\x1F\x9D", "compressed file"},
  };
  for (const Magic& m : kMagic) {
    // The size test must come first, as substr throws when it starts past the end: "ustar" needs
    // 257 + 5 = 262 bytes.
    if (h.size() >= m.at + m.bytes.size() && h.substr(m.at, m.bytes.size()) == m.bytes) return m.kind;
  }
  // NUL bytes make binary data, unless the input starts as a mail does (a
  // part with the transfer encoding "binary" holds them).
  const std::string_view first = h.substr(0, h.find_first_of("\r\n"));
  // "Subject: hi" stops at the colon, index 7, and passes as a mail; "Hello there: hi" stops at
  // the blank, index 5, and does not.
  std::size_t field = 0;
  while (field < first.size() && first[field] > ' ' && first[field] < 0x7F && first[field] != ':') ++field;
  const bool mail = (field > 0 && field < first.size() && first[field] == ':') || first.substr(0, 5) == "From ";
  if (!mail && h.find('\0') != std::string_view::npos) return "binary file";
  return std::string();
}

}  // namespace parvonel::extract
