// The text and path rules of Windows: the system's ANSI code page
// (Shift_JIS on a Japanese system), "\" as the folder separator, paths
// lower-cased where the program's rules say so.
#pragma once

#include <optional>
#include <string>

#include "platform/text_rules.h"

namespace parvonel::win32 {

class Win32TextRules : public TextRules {
 public:
  // Converts from UTF-8 through UTF-16 into the ANSI code page; a character
  // the code page lacks becomes the system's default character.
  std::string FromUtf8(const std::string& utf8) override;
  // Unchanged on a Shift_JIS system, converted from code page 932 elsewhere.
  std::string FromShiftJis(const std::string& sjis) override;
  // Names are already in the system's code page.
  std::string FileNameToSystem(const std::string& name) override;
  // A to Z of single-byte characters become a to z; the second byte of a
  // double-byte character is left alone, so a Japanese name stays itself.
  std::string PathCase(const std::string& path) override;
  // SjisPos (base/byte_rules.h): a search that passes over second bytes.
  std::size_t FindChar(char c, const std::string& s) override;
  // After the last "\" or ":" that is a character of its own.
  std::string FileNamePart(const std::string& path) override;
  std::string LastNameComponent(const std::string& name) override;
  // Through the code page Windows gives the charset's name, into the ANSI
  // code page; a character the code page lacks becomes "_" (never a
  // best-fit look-alike: "é" on code page 932 is no "e").
  std::optional<std::string> FromCharset(const std::string& charset,
                                         const std::string& bytes) override;
  std::optional<std::string> CharsetToUtf8(const std::string& charset,
                                           const std::string& bytes) override;
  std::string SystemToUtf8(const std::string& text) override;
  // Through UTF-16 into the ANSI code page without best-fit look-alikes:
  // held when no character needed the stand-in.
  bool CodePageHolds(const std::string& utf8) override;
  bool CodePageHoldsEverything() override;
  // CR and CR LF end a line; a lone LF stays in the line.
  LineEnds TextLineEnds() override { return LineEnds::kCr; }
  char Separator() override { return '\\'; }
  std::string ChangeExtension(const std::string& path, const std::string& ext) override;
};

// The text after the last byte of `path` that is one of `separators` and
// no trail byte of a double-byte character in the ANSI code page.
std::string AfterLastSeparator(const std::string& path, const char* separators);

// `text` converted between two code pages (through UTF-16). A character
// that `to` lacks becomes `missing` when given (never a best-fit
// look-alike), else the code page's own default character.
std::string ConvertCodePage(const std::string& text, unsigned from, unsigned to,
                            const char* missing = nullptr);

// UTF-8 as UTF-16 for the wide-character API, and back.
std::wstring Utf8ToWide(const std::string& utf8);
// Text in the ANSI code page as UTF-16.
std::wstring AnsiToWide(const std::string& ansi);
std::string WideToUtf8(const std::wstring& wide);

}  // namespace parvonel::win32
