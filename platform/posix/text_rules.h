// The text and path rules of Linux: UTF-8 as the system's code page, "/"
// as the only folder separator.
#pragma once

#include <optional>
#include <string>

#include "platform/text_rules.h"

namespace parvonel::posix {

class PosixTextRules : public TextRules {
 public:
  std::string FromUtf8(const std::string& utf8) override;
  std::string FromShiftJis(const std::string& sjis) override;
  std::string FileNameToSystem(const std::string& name) override;
  std::optional<std::string> FromCharset(const std::string& charset, const std::string& bytes) override;
  bool StandardJisMapping() override { return true; }
  std::optional<std::string> CharsetToUtf8(const std::string& charset,
                                           const std::string& bytes) override;
  std::string SystemToUtf8(const std::string& text) override;
  bool CodePageHolds(const std::string& utf8) override;
  bool CodePageHoldsEverything() override;
  std::string PathCase(const std::string& path) override;
  std::size_t FindChar(char c, const std::string& s) override;
  std::string FileNamePart(const std::string& path) override;
  std::string LastNameComponent(const std::string& name) override;
  LineEnds TextLineEnds() override;
  char Separator() override;
  std::string ChangeExtension(const std::string& path, const std::string& ext) override;

 private:
  // The last conversion FromCharset made: a part's header names its file
  // twice (name and filename), so the second is the first again.
  std::string last_charset_;
  std::string last_bytes_;
  std::optional<std::string> last_text_;
};

}  // namespace parvonel::posix
