// The working values of one run of the mail conversion, shared by the
// header scan (convert.cpp) and the part loop (parts.cpp). Private to
// mail/: callers use ConvertMail and ConvertInnerMail (mail/convert.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/texts.h"
#include "state/app.h"

namespace parvonel::mail {

inline constexpr std::string_view kFixedBoundary = texts::kFixedBoundary;
inline constexpr std::string_view kBoundaryLine = texts::kFixedBoundaryLine;
inline constexpr std::string_view kClosingLine = texts::kFixedClosingLine;
inline constexpr std::string_view kEncodedWordPrefix = "=?iso-2022-jp?b?";
// Long header values are cut to this many bytes before a value is taken.
inline constexpr std::size_t kValueWindow = 512;

// 1-based: true when the first occurrence of `needle` in `hay` is at
// position `at` (an empty needle is found nowhere). Looks only at the
// start of `hay`, so a long line costs nothing.
bool FirstOccurrenceAt(std::string_view needle, std::string_view hay, std::size_t at);

// One run of the conversion: ConvertMail, or ConvertInnerMail for an
// embedded message/rfc822 part. Each run has its own working values.
class MailConverter {
 public:
  MailConverter(App& app, bool inner) : app_(app), rs_(app.rs), inner_(inner) {}
  void Run();

 private:
  // convert.cpp: the header scan, copy-through, head and first part.
  void ScanHeader();
  void TakeBoundary(const std::string& line, std::size_t p);
  void CopyThrough();
  void WriteHeadEnd();
  void SkipToFirstPart();
  void FirstPart();
  bool FirstPartToConvert() const;
  void Report(const char* label);

  // parts.cpp: the part loop and the end of the conversion.
  void PartLoop();
  void PlainPartHeader();
  void EncodedPartHeader();
  void Body(bool encoded);
  void ReadNextHeader();
  std::string HeaderText(std::size_t& i, bool decode);
  void OpenExtractFile();

  bool IsBoundaryLine(std::string_view line) const;
  bool IsClosingLine(std::string_view line) const;
  void ReadLine(std::string& line);
  void Write(std::string_view line);

  App& app_;
  RunState& rs_;
  const bool inner_;

  std::int32_t mail_state_ = code::kMail;  // MailState
  std::string cur_line_;               // CurLine
  std::string prev_long_line_;         // PrevLongLine
  std::string next_line_;              // NextLine
  std::string mail_boundary_;          // MailBoundary, without its "--"
  std::string closing_boundary_;       // MailBoundary followed by "--"
  std::vector<std::string> part_headers_;  // PartHeaders
  bool closing_seen_ = false;          // ClosingSeen
  std::string part_name_;              // PartName, with its closing quote
  std::string extract_name_;           // ExtractName
  std::string low_;                    // scratch: a line lower-cased
};

}  // namespace parvonel::mail
