#include "analysis/detect.h"

#include <string>

#include "base/block_lines.h"
#include "base/byte_rules.h"
#include "base/textfile.h"

namespace parvonel {

namespace {

// The longest prefix the first pass compares; looking at only this much
// of a line gives the same answers on lines of any length.
constexpr std::size_t kLongestPrefix = 41;

// First pass: lines of the file that settle the matter by themselves. Every
// line of the input passes here, so only the prefixes are compared, in
// place and regardless of case.
void ScanForHeaderLines(App& app) {
  RunState& rs = app.rs;
  OpenInput(app);
  int non_empty = 0;
  while (!rs.InFile.Eof() && rs.EncodingCode == code::kUndetermined) {
    // Only the head of a line is compared: the rest is read past unheld.
    const std::string_view line = rs.InFile.ReadLineView(kLongestPrefix);
    if (line.empty()) continue;
    ++non_empty;
    if (StartsWithNoCase(line, "mime-version: ") || StartsWithNoCase(line, "content-type: ")) {
      rs.EncodingCode = code::kMail;
    } else if (non_empty == 1) {
      // The first non-empty line (empty lines match nothing anywhere).
      if (StartsWithBinHexMarker(line)) {
        rs.EncodingCode = code::kBinHex;
      } else if (IsUuBeginLine(line)) {
        rs.EncodingCode = code::kUuencode;
      }
    }
  }
}

bool InBase64Alphabet(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' ||
         b == '/';
}

// Second pass: the characters of the preview lines.
std::int32_t JudgePreview(const std::vector<std::string>& preview) {
  std::size_t reference = 0;
  bool uu_shape = true;
  bool outside_base64 = false;
  bool outside_printable = false;
  bool has_equals = false;

  for (const std::string& line : preview) {
    const std::size_t len = line.size();
    if (len == 0) continue;
    if (reference == 0) reference = len;
    // "M" and "h" are the length characters of a full uuencode and xxencode
    // line; lines of another length (the short last one) leave the flag.
    if (!StartsWith(line, "M") && !StartsWith(line, "h") && len == reference) uu_shape = false;
    for (std::size_t p = 1; p <= len; ++p) {
      const unsigned char b = static_cast<unsigned char>(line[p - 1]);
      if (b == '=') {
        // Padding is accepted in the last four positions only.
        if (p + 3 < len) outside_base64 = true;
        has_equals = true;
      } else if (!InBase64Alphabet(b)) {
        outside_base64 = true;
      }
      if (b < 0x21 || b > 0x7E) outside_printable = true;
    }
  }

  if (uu_shape) return code::kUuBody;
  if (outside_printable) return code::kMail;
  if (outside_base64 && has_equals) return code::kQuotedPrintable;
  if (outside_base64) return code::kBinHexBody;
  return code::kBase64;
}

}  // namespace

void DetermineEncoding(App& app, const std::vector<std::string>& preview) {
  RunState& rs = app.rs;
  Window& w = app.pf.window;

  ScanForHeaderLines(app);
  if (rs.DebugMode == debug::kSteps) w.ShowMessage("DetermineEncoding 1: " + IntToStr(rs.EncodingCode));

  if (rs.EncodingCode == code::kUndetermined) rs.EncodingCode = JudgePreview(preview);

  if (rs.DebugMode == debug::kSteps) w.ShowMessage("DetermineEncoding 2: " + IntToStr(rs.EncodingCode));
}

}  // namespace parvonel
