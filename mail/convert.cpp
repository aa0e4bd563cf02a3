#include "mail/convert.h"

#include "base/block_lines.h"
#include "base/byte_rules.h"
#include "headertext/headers.h"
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

// A line the conversion holds (a header line, the start of a body line) is
// held up to the longest line kept; the rest of a longer body line is
// copied through in pieces by the body's own reading.
// A line read whole is a header line or one looked at for a boundary or a
// block: no more of it is held than any header is looked at.
void MailConverter::ReadLine(std::string& line) { rs_.InFile.ReadLine(line, kMaxHeldHeader); }

std::string_view MailConverter::ReadBodyLine(bool& whole) {
  return rs_.InFile.ReadPieceView(kLongestHeldLine, whole);
}

void MailConverter::CopyRestOfLine(TextFile* out) {
  for (bool ended = false; !ended;) {
    const std::string_view piece = rs_.InFile.ReadPieceView(kPiece, ended);
    if (out) out->WriteText(piece);
  }
}

void MailConverter::WriteBodyLine(std::string_view line, bool whole) {
  if (whole) {
    Write(line);
    return;
  }
  rs_.TmpFile.WriteText(line);
  CopyRestOfLine(&rs_.TmpFile);
  Write("");
}
void MailConverter::Write(std::string_view line) { rs_.TmpFile.WriteLine(line); }

bool MailConverter::IsBoundaryLine(std::string_view line) const {
  return FirstOccurrenceAt(mail_boundary_, line, 3);
}

bool MailConverter::IsClosingLine(std::string_view line) const {
  return !mail_boundary_.empty() && FirstOccurrenceAt(closing_boundary_, line, 3);
}

namespace {

// "--" and `boundary`, then `tail`, then nothing but blanks: a container's
// boundary lines are matched exactly, so one that begins with another never
// passes for it.
bool IsExactBoundary(std::string_view line, std::string_view boundary, std::string_view tail) {
  const std::size_t n = 2 + boundary.size() + tail.size();
  if (line.size() < n || line.compare(2, boundary.size(), boundary) != 0 ||
      line.compare(2 + boundary.size(), tail.size(), tail) != 0) {
    return false;
  }
  for (std::size_t i = n; i < line.size(); ++i) {
    if (!IsBlank(line[i])) return false;
  }
  return true;
}

}  // namespace

// The containers' boundaries are tested first, innermost first; only then
// the mail's own by its looser test (the value at position 3).
Edge MailConverter::ClassifyLine(std::string_view line, std::size_t& level) const {
  if (line.size() >= 2 && line[0] == '-' && line[1] == '-') {
    for (std::size_t k = inner_boundaries_.size(); k-- > 0;) {
      level = k;
      if (IsExactBoundary(line, inner_boundaries_[k], "")) return Edge::kInner;
      if (IsExactBoundary(line, inner_boundaries_[k], "--")) return Edge::kInnerClosing;
    }
  }
  if (!IsBoundaryLine(line)) return Edge::kNone;
  return IsClosingLine(line) ? Edge::kMailClosing : Edge::kMail;
}

void MailConverter::Report(const char* label) {
  if (rs_.DebugMode == debug::kSteps) app_.pf.window.ShowMessage(label + IntToStr(mail_state_));
}

void MailConverter::Run() {
  ScanHeader();
  Report("ConvertMail 1: ");
  if (mail_state_ == code::kMailUuencode || mail_state_ == code::kMailBinHex) {
    CopyThrough();
  } else if (mail_state_ == code::kMail && held_.holding) {
    SinglePlainPart();
  } else {
    WriteHeadEnd();
    if (mail_state_ == code::kMailBoundary) SkipToFirstPart();
    if (mail_state_ == code::kMailNoParts) FirstPart();
    // A mail whose closing line has been met has no more parts.
    if (mail_state_ == code::kMailParts && !closing_seen_) PartLoop();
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
    std::string value = Copy(line, p + 10, kValueWindow);
    std::size_t quote = value.find('"');
    // A quoted value folded onto the next line runs on to its closing
    // quote there (the fold's leading blank is part of the value); that
    // line is not written.
    if (quote == std::string::npos && value.size() < kValueWindow && !rs_.InFile.Eof()) {
      std::string more;
      ReadLine(more);
      if (!more.empty() && IsBlank(more[0])) {
        value = Copy(value + more, 1, kValueWindow);
        quote = value.find('"');
      }
    }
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
    // Most lines are only passed over, unread by the scan; the others are
    // looked at where the reader holds them, and copied only when the scan
    // stops at them.
    if (CanPassOver()) {
      rs_.InFile.PassOverLines(kLinesToScan);
      if (rs_.InFile.Eof()) break;
    }
    const std::string_view line = rs_.InFile.ReadLineView(kMaxHeldHeader);
    if (in_mail_header_ && line.empty()) {
      in_mail_header_ = false;
      TakeSinglePlainPart();
    } else if (held_.holding) {
      HoldBack(line);
    }
    if (StartsWithBinHexMarker(line)) {
      cur_line_.assign(line);
      mail_state_ = code::kMailBinHex;
      break;
    }
    if (IsUuBeginLine(line)) {
      cur_line_.assign(line);
      mail_state_ = code::kMailUuencode;
      break;
    }
    if (!StartsWithNoCase(line, "content-type:")) {
      PassOver(line);
      continue;
    }
    cur_line_.assign(line);
    low_ = cur_line_;
    LowerAnsiInPlace(low_);
    if (Pos("text/plain", low_) != 0) {
      if (in_mail_header_) plain_type_seen_ = true;
      PassOver(cur_line_);
      continue;
    }
    DropHeldPart();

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
    if (BoundaryOnFold()) {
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
    WriteFixedHead();
    mail_state_ = code::kMailNoParts;
  }
}

// Whether the lines ahead can be passed over unread unless they begin like
// one of kLinesToScan: nothing is held that a line could end or add to.
bool MailConverter::CanPassOver() const {
  return !held_.holding && ahead_.empty() && prev_long_line_.empty();
}

// A line the header scan passes over: kept when it is a content header,
// and as the last line longer than three bytes when it may be a boundary
// line (a part saved with its boundary line in front takes its value).
void MailConverter::PassOver(std::string_view line) {
  KeepContentHeader(line);
  if (line.size() > 3) {
    if (StartsWith(line, "--")) {
      prev_long_line_.assign(line);
    } else {
      prev_long_line_.clear();
    }
  }
}

// The content header lines ahead of a Content-Type line belong to its part:
// kept from the last empty line or line beginning with "--" on, so that a
// Content-Transfer-Encoding written first is seen. `line` is the line just
// passed over.
void MailConverter::KeepContentHeader(std::string_view line) {
  if (line.empty() || StartsWith(line, "--") || ahead_bytes_ > kMaxHeldHeader) {
    ahead_.clear();
    ahead_bytes_ = 0;
    in_content_header_ = false;
    return;
  }
  if (StartsWithNoCase(line, "content-")) {
    in_content_header_ = true;
  } else if (!IsBlank(line[0])) {
    in_content_header_ = false;
  }
  if (!in_content_header_) return;
  ahead_.emplace_back(line);
  ahead_bytes_ += line.size() + kHeldLineCost;
}

// The boundary on the third or a later line of a folded Content-Type
// header. NextLine, the second, held none; the folded lines are read on
// while they hold none. Found: the Content-Type line and the folded lines
// ahead of the boundary's are written unchanged, that one rewritten.
// Not found: the folded lines read are kept for the part's header and
// NextLine is the line after them.
bool MailConverter::BoundaryOnFold() {
  folded_.clear();
  std::size_t bytes = 0;
  while (!next_line_.empty() && IsBlank(next_line_[0]) && !rs_.InFile.Eof() &&
         bytes < kMaxHeldHeader) {
    bytes += next_line_.size() + kHeldLineCost;
    folded_.push_back(std::move(next_line_));
    ReadLine(next_line_);
    if (next_line_.empty() || !IsBlank(next_line_[0])) break;
    if (const std::size_t p = Pos("boundary=", LowerAnsi(next_line_)); p != 0) {
      if (!rs_.HeaderDone) {
        Write(cur_line_);
        for (const std::string& line : folded_) Write(line);
      }
      folded_.clear();
      TakeBoundary(next_line_, p);
      return true;
    }
  }
  return false;
}

// The head line of a mail without a boundary of its own.
void MailConverter::WriteFixedHead() {
  if (rs_.HeaderDone) return;
  std::string head = "Content-Type: multipart/mixed; boundary=\"";
  head += kFixedBoundary;
  head += '"';
  Write(head);
}

// At the end of the mail's own header: a text/plain mail whose header names
// a file may be a single part. Its body is held back while the scan looks
// on for a uuencode or BinHex block, which still wins.
void MailConverter::TakeSinglePlainPart() {
  if (!plain_type_seen_) return;
  std::vector<std::string> header = ahead_;
  header.emplace_back();
  header.emplace_back();
  if (!NamesAFile(header)) return;
  single_header_ = std::move(header);
  DropHeldPart();
  held_.holding = true;
}

// The single part found by TakeSinglePlainPart, from its held body: a file
// of its own, or for the decoder when its header asks for decoding.
void MailConverter::SinglePlainPart() {
  WriteFixedHead();
  WriteHeadEnd();
  part_headers_ = std::move(single_header_);
  closing_seen_ = false;
  part_number_ = 1;
  if (Classify(part_headers_) == PartKind::kEncoded) {
    EncodedPartHeader();
    for (const std::string& line : held_.lines) Write(line);
  } else {
    rs_.OpenFolder = true;
    std::string utf8_name;
    std::string name = PartFileName(utf8_name);
    OpenExtractFile(std::move(name), utf8_name);
    // The body is the rest of the input, line ends as they stand.
    for (std::size_t k = 0; k < held_.lines.size() && rs_.PartFile.IsOpen(); ++k) {
      if (part_file_started_) rs_.PartFile.WriteText(held_.ends[k - 1]);
      rs_.PartFile.WriteText(held_.lines[k]);
      part_file_started_ = true;
    }
    CloseExtractFile(true);
  }
  DropHeldPart();
  Write(kClosingLine);
  mail_state_ = code::kMailParts;
}

// Copy-through: a uuencode or BinHex block goes to the decoder from its
// first line to the end of the mail.
void MailConverter::CopyThrough() {
  rs_.CanLaunch = true;
  Write(cur_line_);
  while (!rs_.InFile.Eof()) {
    bool whole = true;
    const std::string_view line = ReadBodyLine(whole);
    WriteBodyLine(line, whole);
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
  // The first part's content headers ahead of its Content-Type line are
  // kept for its header.
  KeepContentHeader(std::string());
  for (;;) {
    low_ = cur_line_;
    LowerAnsiInPlace(low_);
    if (Pos("content-type:", low_) != 0 || rs_.InFile.Eof()) break;
    KeepContentHeader(cur_line_);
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
// header lines, and not one with a "7" in it.
// 8bit, like 7bit, says the body stands as it is: such a first part is
// looked through like one without an encoding.
bool MailConverter::FirstPartToConvert() const {
  for (std::size_t i = 0; i + 1 < part_headers_.size(); ++i) {
    const std::string& entry = part_headers_[i];
    if (!StartsWithNoCase(entry, "content-transfer-encoding:")) continue;
    if (entry.find('7') == std::string::npos && TransferEncoding(part_headers_) != "8bit") return true;
  }
  return false;
}

// A first part that the part loop must see though it has no encoding to
// convert: one that names a file, a container, a BinHex part.
bool MailConverter::FirstPartToPartLoop() const {
  return NamesAFile(part_headers_) || !ContainerBoundary(part_headers_).empty() ||
         IsEmbeddedMessage(part_headers_) || IsBinHexPart(part_headers_);
}

// Passes over the first part's body up to a boundary line of the mail. A
// body without a transfer encoding is held back meanwhile (read to the end
// of the input when the mail has no boundary): one that holds a uuencode or
// BinHex block goes to the decoder after all, and the result is true.
bool MailConverter::PassOverFirstPart() {
  DropHeldPart();
  // 7bit and 8bit say the body stands as it is, like no encoding at all.
  const std::optional<std::string> cte = TransferEncoding(part_headers_);
  held_.holding = !cte || *cte == "7bit" || *cte == "8bit";
  cur_line_.clear();
  if (mail_boundary_.empty() && !held_.holding) return false;
  while (!rs_.InFile.Eof()) {
    ReadLine(cur_line_);
    if (IsBoundaryLine(cur_line_)) break;
    if (held_.holding) HoldBack(cur_line_);
    if (mail_boundary_.empty() && !held_.holding) break;
  }
  if (!held_.has_block) {
    DropHeldPart();
    return false;
  }
  part_headers_.emplace_back();
  WriteHeldPart();
  if (IsBoundaryLine(cur_line_)) {
    std::string line = cur_line_.substr(0, 2);
    line += kFixedBoundary;
    if (IsClosingLine(cur_line_)) {
      line += "--";
      closing_seen_ = true;
    }
    Write(line);
  } else {
    // The input ended the part: the mail ends here.
    Write(kClosingLine);
    closing_seen_ = true;
  }
  DropHeldPart();
  return true;
}

// The first part: its header, and whether there is anything to convert.
void MailConverter::FirstPart() {
  part_headers_.clear();
  part_headers_.swap(ahead_);
  ahead_bytes_ = 0;
  part_headers_.push_back(cur_line_);
  for (std::string& line : folded_) part_headers_.push_back(std::move(line));
  folded_.clear();
  part_headers_.push_back(next_line_);
  if (!next_line_.empty()) {
    std::size_t held = 0;
    while (!rs_.InFile.Eof()) {
      std::string line;
      ReadLine(line);
      const bool last = line.empty() || line == "--------";
      if (last || HoldHeaderLine(line, held)) part_headers_.push_back(std::move(line));
      if (last) break;
    }
  }

  if (FirstPartToConvert() || FirstPartToPartLoop()) {
    part_headers_.emplace_back();
    mail_state_ = code::kMailParts;
    Report("ConvertMail 3: ");
    return;
  }

  ++part_number_;
  if (PassOverFirstPart() && mail_state_ != code::kMailBinHex) mail_state_ = code::kMailParts;
  part_headers_.clear();
  if (!mail_boundary_.empty()) {
    if (!IsClosingLine(cur_line_) && !rs_.InFile.Eof()) {
      // The next part's header, an embedded message's included (the part
      // loop enters it). A part whose header is empty is a part too.
      ReadLine(cur_line_);
      part_headers_.push_back(cur_line_);
      if (cur_line_.empty() && !rs_.InFile.Eof()) mail_state_ = code::kMailParts;
      std::size_t held = cur_line_.size();
      while (!rs_.InFile.Eof() && !cur_line_.empty()) {
        ReadLine(cur_line_);
        if (cur_line_.empty() || HoldHeaderLine(cur_line_, held)) part_headers_.push_back(cur_line_);
        mail_state_ = code::kMailParts;
      }
    }
  }
  part_headers_.emplace_back();
  Report("ConvertMail 3: ");
}

}  // namespace mail

void PrepareConversion(App& app) {
  RunState& rs = app.rs;
  rs.CanLaunch = false;
  rs.OpenFolder = false;
  OpenInput(app);
  rs.HeaderDone = false;
}

void ConvertMail(App& app) { mail::MailConverter(app).Run(); }

}  // namespace parvonel
