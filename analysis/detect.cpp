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
  // After the first non-empty line only these lines can settle anything.
  static constexpr LineStarts kHeaderLines("mMcC", false);
  int non_empty = 0;
  while (!rs.InFile.Eof() && rs.EncodingCode == code::kUndetermined) {
    if (non_empty > 0) {
      rs.InFile.PassOverLines(kHeaderLines);
      if (rs.InFile.Eof()) break;
    }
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
std::int32_t JudgePreview(const std::vector<PreviewLine>& preview) {
  std::size_t reference = 0;
  bool uu_shape = true;
  bool outside_base64 = false;
  bool outside_printable = false;
  bool has_equals = false;

  for (const PreviewLine& line : preview) {
    const std::size_t len = line.length();
    if (len == 0) continue;
    if (reference == 0) reference = len;
    // Lines of another length than the first (the short last one) leave
    // the uuencode shape standing.
    if (!line.uu_lead() && len == reference) uu_shape = false;
    outside_base64 = outside_base64 || line.outside_base64();
    outside_printable = outside_printable || line.outside_printable();
    has_equals = has_equals || line.has_equals();
  }

  if (uu_shape) return code::kUuBody;
  if (outside_printable) return code::kMail;
  if (outside_base64 && has_equals) return code::kQuotedPrintable;
  if (outside_base64) return code::kBinHexBody;
  return code::kBase64;
}

}  // namespace

void PreviewLine::Add(std::string_view piece) {
  if (length_ == 0 && !piece.empty()) uu_lead_ = piece[0] == 'M' || piece[0] == 'h';
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(piece[i]);
    if (b == '=') {
      if (first_equals_ == 0) first_equals_ = length_ + i + 1;
    } else if (!InBase64Alphabet(b)) {
      outside_base64_ = true;
    }
    if (b < 0x21 || b > 0x7E) outside_printable_ = true;
  }
  length_ += piece.size();
}

void DetermineEncoding(App& app, const std::vector<std::string>& preview) {
  std::vector<PreviewLine> lines(preview.size());
  for (std::size_t i = 0; i < preview.size(); ++i) lines[i].Add(preview[i]);
  DetermineEncoding(app, lines);
}

void DetermineEncoding(App& app, const std::vector<PreviewLine>& preview) {
  RunState& rs = app.rs;
  Window& w = app.pf.window;

  ScanForHeaderLines(app);
  if (rs.DebugMode == debug::kSteps) w.ShowMessage("DetermineEncoding 1: " + IntToStr(rs.EncodingCode));

  if (rs.EncodingCode == code::kUndetermined) rs.EncodingCode = JudgePreview(preview);

  if (rs.DebugMode == debug::kSteps) w.ShowMessage("DetermineEncoding 2: " + IntToStr(rs.EncodingCode));
}

}  // namespace parvonel
