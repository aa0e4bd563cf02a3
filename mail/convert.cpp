#include "mail/convert.h"

#include "base/text.h"
#include "mail/mail_converter.h"

namespace parvonel {

namespace mail {

bool FirstOccurrenceAt(std::string_view needle, std::string_view hay, std::size_t at) {
  if (needle.empty() || at < 1) return false;
  const std::size_t n = needle.size();
  // Every body line is tested: look at one byte before comparing the rest.
  if (hay.size() < at - 1 + n || hay[at - 1] != needle[0] || hay.compare(at - 1, n, needle) != 0) {
    return false;
  }
  // Found at `at`; it is the first occurrence unless it also starts earlier.
  for (std::size_t i = 0; i + 1 < at; ++i) {
    if (hay.compare(i, n, needle) == 0) return false;
  }
  return true;
}

void MailConverter::ReadLine(std::string& line) { rs_.InFile.ReadLine(line); }
void MailConverter::Write(std::string_view line) { rs_.TmpFile.WriteLine(line); }

bool MailConverter::IsBoundaryLine(std::string_view line) const {
  return FirstOccurrenceAt(mail_boundary_, line, 3);
}

bool MailConverter::IsClosingLine(std::string_view line) const {
  return !mail_boundary_.empty() && FirstOccurrenceAt(closing_boundary_, line, 3);
}

void MailConverter::Report(const char* label) {
  if (rs_.DebugMode == debug::kSteps) app_.pf.window.ShowMessage(label + IntToStr(mail_state_));
}

void MailConverter::Run() {
  ScanHeader();
  Report("ConvertMail 1: ");
  if (mail_state_ == code::kMailUuencode || mail_state_ == code::kMailBinHex) {
    CopyThrough();
  } else {
    WriteHeadEnd();
    if (mail_state_ == code::kMailBoundary) SkipToFirstPart();
    if (mail_state_ == code::kMailNoParts) FirstPart();
    if (mail_state_ == code::kMailParts) PartLoop();
  }
  Report("ConvertMail 9: ");
  part_headers_.clear();
  rs_.EncodingCode = mail_state_;
}

// Takes MailBoundary from `line`, in which "boundary=" stands at `p`, and
// writes the head line with the fixed boundary in its place (once per
// file). A quoted value runs to its closing quote; a value written without
// quotes runs to the first ";", blank or TAB.
void MailConverter::TakeBoundary(const std::string& line, std::size_t p) {
  const bool quoted = line.size() >= p + 9 && line[p + 8] == '"';
  std::string head;
  if (quoted) {
    const std::string value = Copy(line, p + 10, kValueWindow);
    const std::size_t quote = value.find('"');
    mail_boundary_ = quote == std::string::npos ? std::string() : value.substr(0, quote);
    head = Copy(line, 1, p + 9);
    head += kFixedBoundary;
    head += '"';
  } else {
    const std::string value = Copy(line, p + 9, kValueWindow);
    mail_boundary_ = value.substr(0, value.find_first_of("; \t"));
    head = Copy(line, 1, p + 8);
    head += '"';
    head += kFixedBoundary;
    head += '"';
  }
  closing_boundary_ = mail_boundary_ + "--";
  if (!rs_.HeaderDone) Write(head);
}

// The header scan: reads from the header into the body until a BinHex
// marker, a uuencode begin line, or a Content-Type line that is not
// text/plain.
void MailConverter::ScanHeader() {
  while (mail_state_ == code::kMail && !rs_.InFile.Eof()) {
    // The previous line is kept by swapping, so the scan copies nothing.
    if (cur_line_.size() > 3) prev_long_line_.swap(cur_line_);
    ReadLine(cur_line_);
    if (StartsWithNoCase(cur_line_, "(this file must be converted with binhex")) {
      mail_state_ = code::kMailBinHex;
      break;
    }
    if (StartsWithNoCase(cur_line_, "begin ") && cur_line_.size() >= 10 && cur_line_[9] == ' ') {
      mail_state_ = code::kMailUuencode;
      break;
    }
    if (!StartsWithNoCase(cur_line_, "content-type:")) continue;
    low_ = cur_line_;
    LowerAnsiInPlace(low_);
    if (Pos("text/plain", low_) != 0) continue;

    if (const std::size_t p = Pos("boundary=", low_); p != 0) {
      TakeBoundary(cur_line_, p);
      mail_state_ = code::kMailBoundary;
      break;
    }
    if (rs_.InFile.Eof()) {
      next_line_.clear();
    } else {
      ReadLine(next_line_);
    }
    if (const std::size_t p = Pos("boundary=", LowerAnsi(next_line_)); p != 0) {
      if (!rs_.HeaderDone) Write(cur_line_);
      TakeBoundary(next_line_, p);
      mail_state_ = code::kMailBoundary;
      break;
    }
    // No boundary of its own: a part saved with its boundary line in front
    // gets that line's value.
    if (StartsWith(prev_long_line_, "--")) {
      mail_boundary_ = Copy(prev_long_line_, 3, kValueWindow);
    } else {
      mail_boundary_.clear();
    }
    closing_boundary_ = mail_boundary_ + "--";
    if (!rs_.HeaderDone) {
      std::string head = "Content-Type: multipart/mixed; boundary=\"";
      head += kFixedBoundary;
      head += '"';
      Write(head);
    }
    mail_state_ = code::kMailNoParts;
  }
}

// Copy-through: a uuencode or BinHex block goes to the decoder from its
// first line to the end of the mail.
void MailConverter::CopyThrough() {
  rs_.CanLaunch = true;
  Write(cur_line_);
  while (!rs_.InFile.Eof()) {
    ReadLine(cur_line_);
    Write(cur_line_);
  }
}

// The end of the head: the empty line after the head, an empty preamble,
// the first boundary line.
void MailConverter::WriteHeadEnd() {
  if (rs_.HeaderDone) return;
  Write("");
  Write("");
  Write(kBoundaryLine);
  rs_.HeaderDone = true;
}

// The skip: passes over the preamble to the first part's Content-Type line.
void MailConverter::SkipToFirstPart() {
  cur_line_.clear();
  while (!rs_.InFile.Eof()) {
    ReadLine(cur_line_);
    if (IsBoundaryLine(cur_line_)) break;
  }
  for (;;) {
    low_ = cur_line_;
    LowerAnsiInPlace(low_);
    if (Pos("content-type:", low_) != 0 || rs_.InFile.Eof()) break;
    ReadLine(cur_line_);
  }
  if (rs_.InFile.Eof()) {
    next_line_.clear();
    mail_state_ = code::kMail;
  } else {
    ReadLine(next_line_);
    mail_state_ = code::kMailNoParts;
  }
  Report("ConvertMail 2: ");
}

// Whether the first part goes to the decoder: a transfer encoding among its
// header lines, and (outside the inner mode) not one with a "7" in it.
bool MailConverter::FirstPartToConvert() const {
  for (std::size_t i = 0; i + 1 < part_headers_.size(); ++i) {
    const std::string& entry = part_headers_[i];
    if (!StartsWithNoCase(entry, "content-transfer-encoding:")) continue;
    if (inner_ || entry.find('7') == std::string::npos) return true;
  }
  return false;
}

// The first part: its header, and whether there is anything to convert; an
// embedded message is converted by an inner run.
void MailConverter::FirstPart() {
  part_headers_.clear();
  part_headers_.push_back(cur_line_);
  part_headers_.push_back(next_line_);
  if (!next_line_.empty()) {
    while (!rs_.InFile.Eof()) {
      std::string line;
      ReadLine(line);
      const bool last = line.empty() || line == "--------";
      part_headers_.push_back(std::move(line));
      if (last) break;
    }
  }

  if (FirstPartToConvert()) {
    part_headers_.emplace_back();
    mail_state_ = code::kMailParts;
    Report("ConvertMail 3: ");
    return;
  }

  part_headers_.clear();
  cur_line_.clear();
  if (!mail_boundary_.empty()) {
    while (!rs_.InFile.Eof()) {
      ReadLine(cur_line_);
      if (IsBoundaryLine(cur_line_)) break;
    }
    if (!IsClosingLine(cur_line_)) {
      if (!inner_) {
        ReadLine(cur_line_);
        if (FirstOccurrenceAt("message/rfc822", cur_line_, 15)) {
          ConvertInnerMail(app_);
          mail_state_ = rs_.EncodingCode;
        } else {
          part_headers_.push_back(cur_line_);
        }
      }
      while (!rs_.InFile.Eof() && !cur_line_.empty()) {
        ReadLine(cur_line_);
        part_headers_.push_back(cur_line_);
        mail_state_ = code::kMailParts;
      }
    }
  }
  part_headers_.emplace_back();
  Report("ConvertMail 3: ");
}

}  // namespace mail

void ConvertMail(App& app) { mail::MailConverter(app, false).Run(); }

void ConvertInnerMail(App& app) { mail::MailConverter(app, true).Run(); }

}  // namespace parvonel
