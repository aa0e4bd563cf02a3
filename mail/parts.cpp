// The part loop of the mail conversion and the end of a run.
#include "base/text.h"
#include "mail/japanese.h"
#include "mail/mail_converter.h"
#include "base/error.h"

namespace parvonel::mail {

namespace {

bool IsContinuation(const std::string& entry) {
  return !entry.empty() && IsBlank(entry[0]);
}

}  // namespace

void MailConverter::PartLoop() {
  closing_seen_ = false;
  rs_.OpenFolder = false;
  while (!rs_.InFile.Eof()) {
    bool encoded = false;
    for (std::size_t i = 0; i + 1 < part_headers_.size(); ++i) {
      if (StartsWithNoCase(part_headers_[i], "content-transfer-encoding:")) {
        encoded = true;
        break;
      }
    }
    if (encoded) {
      EncodedPartHeader();
    } else {
      PlainPartHeader();
    }
    Body(encoded);
    ReadNextHeader();
  }
  if (!closing_seen_) Write(kClosingLine);
}

// One header text: the content header at `i` with the continuation entries
// that follow it joined on; `i` is left at the last entry taken.
std::string MailConverter::HeaderText(std::size_t& i, bool decode) {
  std::string text = part_headers_[i];
  if (decode) text = DecodeEncodedWord(text, kEncodedWordPrefix);
  while (i + 1 < part_headers_.size() && IsContinuation(part_headers_[i + 1])) {
    ++i;
    std::string more = part_headers_[i];
    if (decode) more = DecodeEncodedWord(more, kEncodedWordPrefix);
    // Each removal keeps at most the window of what is left.
    while (!more.empty() && IsBlank(more[0])) {
      more = Copy(more, 2, kValueWindow);
    }
    text += more;
  }
  if (text.find('\x1B') != std::string::npos) {
    // The Japanese routines give Shift_JIS; from here on the text is in the
    // system's code page.
    text = app_.pf.text.FromShiftJis(DecodeJisText(text));
  }
  return text;
}

// A part without a transfer encoding: nothing of its header is written; its
// body goes into ExtractDir when the header names a file.
void MailConverter::PlainPartHeader() {
  rs_.OpenFolder = true;
  extract_name_.clear();
  for (std::size_t i = 0; i + 1 < part_headers_.size(); ++i) {
    const std::string& entry = part_headers_[i];
    if (!StartsWithNoCase(entry, "content-")) continue;
    // Here only a prefix in lower case starts the decoding.
    const bool decode = entry.find(kEncodedWordPrefix) != std::string::npos;
    const std::string text = HeaderText(i, decode);
    if (const std::size_t p = Pos("filename=", LowerAnsi(text)); p != 0) {
      const std::string value = Copy(text, p + 10, kValueWindow);
      const std::size_t quote = value.find('"');
      extract_name_ = quote == std::string::npos ? std::string() : value.substr(0, quote);
    }
  }
  if (!extract_name_.empty()) OpenExtractFile();
}

// Opens PartFile for the plain part's file inside ExtractDir. The name comes
// from the mail: only its last component is used, so nothing can be written
// outside ExtractDir.
void MailConverter::OpenExtractFile() {
  TextRules& rules = app_.pf.text;
  std::string name = extract_name_;
  // A C string ends at its first NUL, and so does the name as the file
  // system would see it: cut it there before it is checked.
  if (const std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  // Into the system's code page before the cut: a raw Shift_JIS name may
  // hold 0x5C as the second byte of a character, which is no separator.
  // The cut comes last, so whatever the conversion gives is cut as well.
  name = rules.FileNameToSystem(name);
  if (const std::size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  name = rules.LastNameComponent(name);
  if (name.empty() || name == "." || name == "..") return;
  extract_name_ = name;

  const std::string& dir = rs_.ExtractDir;
  if (dir.empty() || dir.back() != rules.Separator()) {
    throw PlatformError("No extraction folder for " + name);
  }
  const std::string path = dir + name;
  if (!app_.pf.fs.FolderExists(dir)) app_.pf.fs.CreateFolder(dir);
  app_.pf.window.ShowMessage("A file will be extracted to:\n\r" + path);
  rs_.PartFile.Rewrite(app_.pf.fs.Create(path), path);
}

// A part with a transfer encoding goes to the decoder with its header
// rewritten: folded lines joined, encoded words decoded, and the file name
// carried from Content-Type to a Content-Disposition that lacks one.
void MailConverter::EncodedPartHeader() {
  rs_.CanLaunch = true;
  for (std::size_t i = 0; i + 2 < part_headers_.size(); ++i) {
    if (!StartsWithNoCase(part_headers_[i], "content-")) {
      Write(part_headers_[i]);
      continue;
    }
    std::string text = HeaderText(i, true);
    const std::string low = LowerAnsi(text);
    const std::size_t p = Pos("name=", low);
    if (StartsWith(low, "content-type:")) {
      if (p != 0) {
        const std::string value = Copy(text, p + 6, kValueWindow);
        // PartName keeps its closing quote.
        part_name_ = Copy(value, 1, app_.pf.text.FindChar('"', value));
      } else {
        part_name_.clear();
      }
    } else if (StartsWith(low, "content-disposition:") && Pos("filename=", low) == 0 &&
               !part_name_.empty()) {
      // Without a name to carry, nothing is added: a lone opening quote
      // would leave the header malformed.
      text += "; filename=\"";
      text += part_name_;
    }
    Write(text);
  }
  Write("");
}

// The part's body up to the next boundary line of the mail, which is
// replaced by the fixed boundary.
void MailConverter::Body(bool encoded) {
  while (!rs_.InFile.Eof()) {
    ReadLine(cur_line_);
    if (IsBoundaryLine(cur_line_)) {
      std::string line = cur_line_.substr(0, 2);
      line += kFixedBoundary;
      if (IsClosingLine(cur_line_)) {
        line += "--";
        closing_seen_ = true;
      }
      cur_line_ = std::move(line);
      if (encoded) Write(cur_line_);
      if (cur_line_.find("(This file must be converted with BinHex") != std::string::npos) {
        mail_state_ = code::kMailBinHex;
      }
      break;
    }
    if (encoded) {
      Write(cur_line_);
    } else if (rs_.PartFile.IsOpen()) {
      rs_.PartFile.WriteLine(cur_line_);
    }
    if (cur_line_.find("(This file must be converted with BinHex") != std::string::npos) {
      mail_state_ = code::kMailBinHex;
    }
  }
  if (rs_.PartFile.IsOpen()) rs_.PartFile.Close();
}

// The next part's header lines, up to the empty line that ends them.
void MailConverter::ReadNextHeader() {
  part_headers_.clear();
  while (!rs_.InFile.Eof() && !cur_line_.empty()) {
    ReadLine(cur_line_);
    part_headers_.push_back(cur_line_);
    mail_state_ = code::kMailParts;
  }
  part_headers_.emplace_back();
}

}  // namespace parvonel::mail
