#include "platform/posix/text_rules.h"

#include "base/paths.h"
#include "platform/posix/codepage.h"

namespace parvonel::posix {

std::string PosixTextRules::FromUtf8(const std::string& utf8) { return utf8; }

std::string PosixTextRules::FromShiftJis(const std::string& sjis) { return Cp932ToUtf8(sjis); }

std::string PosixTextRules::FileNameToSystem(const std::string& name) {
  // A name that is already UTF-8 (ASCII included) is used as it stands;
  // anything else came from a Shift_JIS or a Western mail.
  return IsValidUtf8(name) ? name : ForeignNameToUtf8(name);
}

std::optional<std::string> PosixTextRules::FromCharset(const std::string& charset,
                                                       const std::string& bytes) {
  if (last_text_ && bytes == last_bytes_ && charset == last_charset_) return last_text_;
  // A name with a byte its charset does not allow keeps the rest of it.
  last_text_ = CharsetToUtf8Replacing(charset, bytes);
  last_charset_ = charset;
  last_bytes_ = bytes;
  return last_text_;
}

std::optional<std::string> PosixTextRules::CharsetToUtf8(const std::string& charset,
                                                         const std::string& bytes) {
  // The system's code page is UTF-8: the same text as FromCharset.
  return CharsetToUtf8Replacing(charset, bytes);
}

// The system's code page is UTF-8: every name is held as it is.
std::string PosixTextRules::SystemToUtf8(const std::string& text) { return text; }

bool PosixTextRules::CodePageHolds(const std::string&) { return true; }

bool PosixTextRules::CodePageHoldsEverything() { return true; }

// Linux file names tell letter case apart: a path keeps its letters.
std::string PosixTextRules::PathCase(const std::string& path) { return path; }

std::size_t PosixTextRules::FindChar(char c, const std::string& s) {
  // In UTF-8 a one-byte character never occurs inside another character.
  const std::size_t at = s.find(c);
  return at == std::string::npos ? 0 : at + 1;
}

std::string PosixTextRules::FileNamePart(const std::string& path) {
  return TextAfterLastOf(path, "/");
}

std::string PosixTextRules::LastNameComponent(const std::string& name) {
  return TextAfterLastOf(name, "\\/:");
}

// LF is the line end of texts saved on Linux.
LineEnds PosixTextRules::TextLineEnds() { return LineEnds::kCrOrLf; }

char PosixTextRules::Separator() { return '/'; }

std::string PosixTextRules::ChangeExtension(const std::string& path, const std::string& ext) {
  return ReplaceExtension(path, ext, "/");
}

}  // namespace parvonel::posix
