// The part loop of the mail conversion and the end of a run.
#include <algorithm>

#include "base/block_lines.h"
#include "base/error.h"
#include "base/byte_rules.h"
#include "base/paths.h"
#include "headertext/headers.h"
#include "headertext/japanese.h"
#include "mail/mail_converter.h"
#include "headertext/names.h"

namespace parvonel::mail {

namespace {

bool IsContinuation(const std::string& entry) {
  return !entry.empty() && IsBlank(entry[0]);
}

// A uuencode begin line as the header scan knows it, or the BinHex marker:
// a block that the decoder can take from an unnamed part.
bool StartsABlock(std::string_view line) {
  return IsUuBeginLine(line) || StartsWithBinHexMarker(line);
}

}  // namespace

// A part whose header's empty line was the input's last line: its body is
// empty, and an empty body is still a file.
bool MailConverter::HeaderEndedAtEnd() const {
  const std::size_t n = part_headers_.size();
  return rs_.InFile.Eof() && n >= 3 && part_headers_[n - 2].empty();
}

void MailConverter::PartLoop() {
  rs_.OpenFolder = false;
  for (bool in_hand = HeaderEndedAtEnd(); in_hand || !rs_.InFile.Eof(); in_hand = HeaderEndedAtEnd()) {
    // Asked of the header in hand, which EnterContainer may replace.
    const ContentHeaders part(part_headers_);
    if (EnterContainer(part)) continue;
    ++part_number_;
    const PartKind kind = Classify(part);
    if (kind == PartKind::kEncoded) {
      EncodedPartHeader();
    } else {
      PlainPartHeader();
    }
    Body(kind);
    ReadNextHeader();
  }
  if (!closing_seen_) Write(kClosingLine);
}

// An encoded part has a transfer encoding; but a 7bit or 8bit part that
// names a file (or is an attachment given a name of its own) needs no
// decoding and is written by the program itself, and a BinHex part always
// goes to the decoder.
PartKind MailConverter::Classify(const ContentHeaders& part) const {
  if (IsBinHexPart(part)) return PartKind::kEncoded;
  const std::optional<std::string> cte = TransferEncoding(part);
  if (!cte) return PartKind::kPlain;
  if (*cte != "7bit" && *cte != "8bit") return PartKind::kEncoded;
  const bool named =
      NamesAFile(part) || !UnnamedAttachmentName(JoinedHeader(part, ContentHeaders::kType),
                                                 JoinedHeader(part, ContentHeaders::kDisposition))
                                .empty();
  return named ? PartKind::kPlain : PartKind::kEncoded;
}

// Containers: a multipart part's boundary joins those in force and its
// preamble is passed over; an embedded message's own header follows at
// once. Either way nothing is written, the next header is in hand, and the
// result is true. A part that is no container, or one beyond the depth
// limit or with a boundary already in force, gives false.
bool MailConverter::EnterContainer(const ContentHeaders& part) {
  if (inner_boundaries_.size() + embedded_ >= kMaxDepth) return false;
  const std::string boundary = ContainerBoundary(part);
  if (!boundary.empty()) {
    for (const std::string& b : inner_boundaries_) {
      if (b == boundary) return false;
    }
    if (boundary == mail_boundary_) return false;
    inner_boundaries_.push_back(boundary);
    PassOverToBoundary();
    ReadNextHeader();
    return true;
  }
  if (!IsEmbeddedMessage(part)) return false;
  ++embedded_;
  ReadEmbeddedHeader();
  return true;
}

// Passes over lines (a container's preamble or epilogue) up to the next
// boundary line in force; a container's closing line on the way ends that
// container. Nothing is written, except the mail's own closing line.
void MailConverter::PassOverToBoundary() {
  while (!rs_.InFile.Eof()) {
    ReadLine(cur_line_);
    std::size_t level = 0;
    switch (ClassifyLine(cur_line_, level)) {
      case Edge::kNone:
        continue;
      case Edge::kInnerClosing:
        inner_boundaries_.resize(level);
        continue;
      case Edge::kInner:
        inner_boundaries_.resize(level + 1);
        cur_line_ = kBoundaryLine;
        break;
      case Edge::kMail:
        inner_boundaries_.clear();
        cur_line_ = cur_line_.substr(0, 2);
        cur_line_ += kFixedBoundary;
        break;
      case Edge::kMailClosing:
        inner_boundaries_.clear();
        closing_seen_ = true;
        cur_line_ = cur_line_.substr(0, 2);
        cur_line_ += kFixedBoundary;
        cur_line_ += "--";
        Write(cur_line_);
        break;
    }
    embedded_ = 0;
    return;
  }
}

// One header text: the content header at `i` with the continuation entries
// that follow it joined on; `i` is left at the last entry taken. Encoded
// words in any charset (ISO-2022-JP among them, in B or Q, in any case,
// on any of the lines) and RFC 2231 names are decoded by DecodeNameParams.
std::string MailConverter::HeaderText(std::size_t& i, bool for_decoder) {
  std::string text;
  HeaderText(i, for_decoder, text);
  return text;
}

void MailConverter::HeaderText(std::size_t& i, bool for_decoder, std::string& text) {
  // A header of megabytes is taken only as far as any value is looked for.
  // Room for the folded lines is made at once.
  std::size_t room = std::min(part_headers_[i].size(), kMaxHeldHeader);
  for (std::size_t k = i + 1; k < part_headers_.size() && IsContinuation(part_headers_[k]) && room < kMaxHeldHeader; ++k) {
    room += std::min(part_headers_[k].size(), kValueWindow);
  }
  text.reserve(room);
  text.assign(part_headers_[i], 0, kMaxHeldHeader);
  while (i + 1 < part_headers_.size() && IsContinuation(part_headers_[i + 1])) {
    ++i;
    std::string_view more = part_headers_[i];
    // Each removal keeps at most the window of what is left.
    std::size_t blanks = 0;
    while (blanks < more.size() && IsBlank(more[blanks])) ++blanks;
    if (text.size() < kMaxHeldHeader) text.append(more.substr(blanks, kValueWindow));
  }
  std::optional<std::string> utf8;
  if (text.find('\x1B') != std::string::npos) {
    // ISO-2022-JP text outside encoded words: into the system's code page.
    // Where that goes through Shift_JIS (Windows), the same text also in
    // UTF-8, for a code page without Japanese.
    if (!app_.pf.text.StandardJisMapping()) {
      utf8 = app_.pf.text.CharsetToUtf8("cp932", DecodeJisText(text));
      if (utf8) utf8 = NoLineBreaks(*utf8);
    }
    text = NoLineBreaks(JisTextToSystem(text, app_.pf.text));
  }
  // Names in other charsets and in RFC 2231 form, and bare name values.
  text = DecodeNameParams(std::move(text), app_.pf.text, for_decoder, utf8 ? &*utf8 : nullptr, &words_);
}

// The file name of a plain part: the Content-Disposition's filename, or
// else the Content-Type's name, from the header texts as decoded; a part
// marked as an attachment without either gets a name of its own. A name
// the system's code page cannot hold comes in UTF-8 as well, in
// `utf8_name` (else it is left empty).
std::string MailConverter::PartFileName(std::string& utf8_name) {
  std::string file_name, type_name, type, disposition, file_utf8, type_utf8;
  for (std::size_t i = 0; i + 1 < part_headers_.size(); ++i) {
    const std::string& entry = part_headers_[i];
    if (!StartsWithNoCase(entry, "content-")) continue;
    const std::string text = HeaderText(i);
    // A later header text with the parameter replaces what an earlier gave.
    if (auto v = ParamValue(text, "filename")) {
      file_name = *v;
      file_utf8 = Utf8Name(ParamValue(text, "filename*").value_or("")).value_or("");
    }
    if (StartsWithNoCase(text, "content-type:")) {
      if (auto v = ParamValue(text, "name")) {
        type_name = *v;
        type_utf8 = Utf8Name(ParamValue(text, "name*").value_or("")).value_or("");
      }
      type = text;
    }
    if (StartsWithNoCase(text, "content-disposition:")) disposition = text;
  }
  utf8_name.clear();
  if (!file_name.empty()) {
    utf8_name = file_utf8;
    return file_name;
  }
  if (!type_name.empty()) {
    utf8_name = type_utf8;
    return type_name;
  }
  return UnnamedAttachmentName(type, disposition);
}

// An unnamed attachment is named after the mail, its place among the
// mail's parts and its type; a part not so marked (a signature, an inline
// image without a name) is left alone.
std::string MailConverter::UnnamedAttachmentName(const std::string& type,
                                                 const std::string& disposition) const {
  return headertext::UnnamedAttachmentName(app_.pf.text.FileNamePart(rs_.TargetFile), type, disposition,
                                           part_number_);
}

// A part that needs no decoding: nothing of its header is written; its
// body goes into ExtractDir when the header names a file, and an unnamed
// one is held back in case it carries a uuencode or BinHex block.
void MailConverter::PlainPartHeader() {
  rs_.OpenFolder = true;
  std::string utf8_name;
  std::string name = PartFileName(utf8_name);
  OpenExtractFile(std::move(name), utf8_name);
  DropHeldPart();
  held_.holding = !rs_.PartFile.IsOpen();
}

// Opens PartFile for the plain part's file `name` inside ExtractDir; an
// empty name opens nothing. The name comes from the mail: only its last
// component is used, so nothing can be written outside ExtractDir.
void MailConverter::OpenExtractFile(std::string name, const std::string& utf8_name) {
  if (name.empty()) return;
  TextRules& rules = app_.pf.text;
  // A C string ends at its first NUL, and so does the name as the file
  // system would see it: cut it there before it is checked.
  if (const std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  // Into the system's code page before the cut: a raw Shift_JIS name may
  // hold 0x5C as the second byte of a character, which is no separator.
  // The cut comes last, so whatever the conversion gives is cut as well.
  name = rules.FileNameToSystem(name);
  if (const std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  name = FitNameLength(rules.LastNameComponent(name));
  if (name.empty() || name == "." || name == "..") return;

  const std::string& dir = rs_.ExtractDir;
  if (dir.empty() || dir.back() != rules.Separator()) {
    throw PlatformError("No extraction folder for " + name);
  }
  if (!app_.pf.fs.FolderExists(dir)) app_.pf.fs.CreateFolder(dir);
  // A file of the same name is never replaced: the part takes the first
  // free "name (n).ext", which the message names. Should another file take
  // that name meanwhile, the file system picks the next one. A name the
  // code page cannot hold is written under its real name, which the message
  // shows as the code page can; in UTF-8 a separator is always a character
  // of its own.
  NewFileSpec spec(dir + name);
  const std::string real = TextAfterLastOf(utf8_name, "\\/:");
  if (!real.empty() && real != "." && real != ".." && real.find('\0') == std::string::npos) {
    spec.utf8_name = real;
  }
  const std::string path = app_.pf.fs.FreePath(spec);
  app_.pf.window.ShowMessage("A file will be extracted to:\n\r" + path);
  rs_.PartFile.Rewrite(app_.pf.fs.CreateNew(spec), path);
  part_file_started_ = false;
}

// Closes the extracted file. The line end before a boundary line belongs
// to that line, not to the attachment; `final_end` writes the last line's
// end as the input has it, for a body that is the rest of the input.
void MailConverter::CloseExtractFile(bool final_end) {
  if (!rs_.PartFile.IsOpen()) return;
  if (final_end && part_file_started_) rs_.PartFile.WriteText(rs_.InFile.LastLineEnd());
  rs_.PartFile.Close();
}

// A part with a transfer encoding goes to the decoder with its header
// rewritten: folded lines joined, encoded words decoded, names reduced to
// their last component, and the file name carried from this part's own
// Content-Type (wherever it stands) to a Content-Disposition that lacks
// one; an unnamed attachment gets the name PartFileName makes for it.
void MailConverter::EncodedPartHeader() {
  rs_.CanLaunch = true;
  // Each header text, and whether it is a content header: texts_[0, n).
  // The strings are written over those of the part before, keeping their
  // room.
  std::size_t n = 0;
  const auto next_text = [this, &n](bool content) -> std::string& {
    if (n == texts_.size()) texts_.emplace_back();
    texts_[n].second = content;
    return texts_[n++].first;
  };
  // The last Content-Type and Content-Disposition among them.
  std::size_t type_at = texts_.max_size(), disposition_at = texts_.max_size();
  part_name_.clear();
  part_name_utf8_.clear();
  for (std::size_t i = 0; i + 2 < part_headers_.size(); ++i) {
    if (!StartsWithNoCase(part_headers_[i], "content-")) {
      next_text(false).assign(part_headers_[i]);
      continue;
    }
    const std::size_t at_text = n;
    std::string& text = next_text(true);
    text.clear();
    HeaderText(i, true, text);
    if (StartsWithNoCase(text, "content-type:")) {
      type_at = at_text;
      if (const std::size_t at = FindNoCase(text, "name="); at != std::string::npos) {
        // The value from its opening quote's next byte on, within the window.
        value_.assign(std::string_view(text).substr(std::min(text.size(), at + 6), kValueWindow));
        // PartName keeps its closing quote.
        part_name_.assign(value_, 0, app_.pf.text.FindChar('"', value_));
        part_name_utf8_ = ParamValue(text, "name*").value_or("");
      } else {
        part_name_.clear();
        part_name_utf8_.clear();
      }
    } else if (StartsWithNoCase(text, "content-disposition:")) {
      disposition_at = at_text;
    }
  }
  const std::string none;
  const std::string& type = type_at < n ? texts_[type_at].first : none;
  const std::string& disposition = disposition_at < n ? texts_[disposition_at].first : none;
  std::string made;
  if (part_name_.empty() && FindNoCase(disposition, "name") == std::string::npos) {
    made = UnnamedAttachmentName(type, disposition);
  }
  for (std::size_t k = 0; k < n; ++k) {
    auto& [text, content] = texts_[k];
    if (content && StartsWithNoCase(text, "content-disposition:") &&
        FindNoCase(text, "filename=") == std::string::npos) {
      // Without a name to carry, nothing is added: a lone opening quote
      // would leave the header malformed.
      if (!part_name_.empty()) {
        text += "; filename=\"";
        text += part_name_;
        if (!part_name_utf8_.empty() && part_name_.back() == '"') {
          text += "; filename*=" + part_name_utf8_;
        }
      } else if (!made.empty()) {
        text += "; filename=\"" + made + "\"";
      }
    }
    Write(text);
  }
  Write("");
}

// The part's body up to the next boundary line in force.
void MailConverter::Body(PartKind kind) {
  const bool encoded = kind == PartKind::kEncoded;
  while (!rs_.InFile.Eof()) {
    // A line longer than the longest line held is judged by its start and
    // its rest copied through in pieces: a boundary line is short. The
    // line is looked at where the reader holds it; only a boundary line is
    // copied.
    if (encoded && CopyRunOfBodyLines()) continue;
    bool whole = true;
    const std::string_view line = ReadBodyLine(whole);
    std::size_t level = 0;
    if (const Edge edge = ClassifyLine(line, level); edge != Edge::kNone) {
      cur_line_.assign(line);
      if (!whole) CopyRestOfLine(nullptr);
      CloseExtractFile(false);
      EndOfBody(edge, level, kind);
      return;
    }
    // Before the rest of a long line is read, which ends the view.
    if (HasBinHexMarker(line)) mail_state_ = code::kMailBinHex;
    if (encoded) {
      WriteBodyLine(line, whole);
    } else if (rs_.PartFile.IsOpen()) {
      // Each line's end is written ahead of the next line, as the mail
      // has it: the one ahead of a boundary line belongs to that line.
      if (part_file_started_) rs_.PartFile.WriteText(rs_.InFile.LineEndBefore());
      rs_.PartFile.WriteText(line);
      if (!whole) CopyRestOfLine(&rs_.PartFile);
      part_file_started_ = true;
    } else if (held_.holding && whole) {
      HoldBack(line);
    } else {
      // Past the hold-back limit at once: the part is passed over.
      if (held_.holding) DropHeldPart();
      if (!whole) CopyRestOfLine(nullptr);
    }
  }
  // The input ended the part: the last line end would have belonged to the
  // boundary line that did not come.
  CloseExtractFile(false);
  if (held_.holding && held_.has_block) WriteHeldPart();
  DropHeldPart();
}

// An encoded body's lines that end with CR LF and that the loop above has
// no use for (no boundary line in force, no BinHex marker) go to the
// temporary file many at a time, as they stand in the reading buffer: the
// bytes WriteBodyLine writes for them one by one. The run ends ahead of
// any line that could be a boundary line in force: a container's begins
// with "--", and the mail's has its boundary at the third byte. The loop
// above reads that line on its own. True when some lines went.
bool MailConverter::CopyRunOfBodyLines() {
  const RunStops stops{'-', mail_boundary_.empty() ? '-' : mail_boundary_[0], kBinHexMarker};
  const std::string_view run = rs_.InFile.CrLfLinesAhead(stops);
  if (run.empty()) return false;
  rs_.InFile.TakeCrLfLines(run.size());
  rs_.TmpFile.WriteText(run);
  return true;
}

// The line that ended a body: a boundary line in force. It is replaced by
// the fixed boundary line (the fixed closing line only for the mail's own
// closing line), written after an encoded part, and the containers it ends
// leave the boundaries in force. After a container's closing line its
// epilogue is passed over.
void MailConverter::EndOfBody(Edge edge, std::size_t level, PartKind kind) {
  // Made in place: the line keeps its room for the next line read.
  if (edge == Edge::kMail || edge == Edge::kMailClosing) {
    cur_line_.resize(std::min<std::size_t>(cur_line_.size(), 2));
  } else {
    cur_line_.assign("--");
  }
  cur_line_ += kFixedBoundary;
  if (edge == Edge::kMailClosing) {
    cur_line_ += "--";
    closing_seen_ = true;
  }
  if (held_.holding && held_.has_block) {
    WriteHeldPart();
    Write(cur_line_);
  } else if (kind == PartKind::kEncoded) {
    Write(cur_line_);
  }
  DropHeldPart();
  if (HasBinHexMarker(cur_line_)) mail_state_ = code::kMailBinHex;
  embedded_ = 0;
  switch (edge) {
    case Edge::kInner:
      inner_boundaries_.resize(level + 1);
      break;
    case Edge::kInnerClosing:
      inner_boundaries_.resize(level);
      PassOverToBoundary();
      break;
    default:
      inner_boundaries_.clear();
      break;
  }
}

// An unnamed part without an encoding is kept in memory up to the
// hold-back limit; beyond it, it is passed over as it always was.
// Called right after the line is read: the line end of the one held
// before it is known in full by then.
void MailConverter::HoldBack(std::string_view line) {
  held_.bytes += line.size() + 2;
  if (held_.bytes > kHoldBack) {
    DropHeldPart();
    return;
  }
  if (StartsABlock(line)) held_.has_block = true;
  if (!held_.lines.empty()) held_.ends.back() = rs_.InFile.LineEndBefore();
  held_.lines.emplace_back(line);
  held_.ends.emplace_back();
}

// A held part with a block in it goes to the decoder as an encoded part:
// its header lines as an encoded part's, then its body.
void MailConverter::WriteHeldPart() {
  // Its 7bit or 8bit says nothing the decoder needs, and a decoder may
  // take such a part for text and leave its block alone.
  std::erase_if(part_headers_, [](const std::string& entry) {
    if (!StartsWithNoCase(entry, "content-transfer-encoding:")) return false;
    const std::optional<std::string> cte = TransferEncoding(std::vector<std::string>{entry, std::string()});
    return cte == "7bit" || cte == "8bit";
  });
  EncodedPartHeader();
  for (const std::string& line : held_.lines) {
    Write(line);
    if (HasBinHexMarker(line)) mail_state_ = code::kMailBinHex;
  }
}

void MailConverter::DropHeldPart() {
  held_ = HeldPart();
}

bool MailConverter::HoldHeaderLine(const std::string& line, std::size_t& held) {
  if (held >= kMaxHeldHeader) return false;
  held += line.size() + kHeldLineCost;
  return true;
}

// The next part's header lines, up to the empty line that ends them.
void MailConverter::ReadNextHeader() {
  // Each line is read straight into the entry it becomes. The entries are
  // written over those of the part before, whose strings keep their room:
  // most parts' headers look alike. A line past the header's limit is read
  // into the next free entry and not kept.
  std::size_t n = 0;
  std::size_t held = 0;
  std::size_t last = std::string::npos;  // the entry the last line read went to
  bool ended = cur_line_.empty();
  while (!rs_.InFile.Eof() && !ended) {
    if (n == part_headers_.size()) part_headers_.emplace_back();
    std::string& line = part_headers_[n];
    ReadLine(line);
    last = n;
    ended = line.empty();
    if (ended || HoldHeaderLine(line, held)) ++n;
    mail_state_ = code::kMailParts;
  }
  if (last != std::string::npos) cur_line_.assign(part_headers_[last]);
  if (n == part_headers_.size()) part_headers_.emplace_back();
  part_headers_[n++].clear();
  part_headers_.resize(n);
}

// An embedded message's header: it is the header of the message's only
// part or of its container. Like a mail's own header, only its content
// headers count; its other lines (sender, subject) are not kept.
void MailConverter::ReadEmbeddedHeader() {
  part_headers_.clear();
  bool content = false;
  std::size_t bytes = 0;
  while (!rs_.InFile.Eof()) {
    ReadLine(cur_line_);
    mail_state_ = code::kMailParts;
    if (cur_line_.empty()) break;
    if (!IsContinuation(cur_line_)) content = StartsWithNoCase(cur_line_, "content-");
    if (content && bytes < kMaxHeldHeader) {
      bytes += cur_line_.size() + kHeldLineCost;
      part_headers_.push_back(cur_line_);
    }
  }
  part_headers_.emplace_back();  // the line that ended the header
  part_headers_.emplace_back();
}

}  // namespace parvonel::mail
