// The names decoded files take: from a part's header, from a begin line or
// a BinHex header, made safe to create in the extraction folder.
#pragma once

#include <string>

#include "platform/text_rules.h"

namespace parvonel::extract {

struct PartNames {
  // The file name that a part's Content-Disposition (filename) or, failing
  // that, its Content-Type (name) gives, in the system's code page:
  // encoded words and RFC 2231 values decoded, the RFC 2231 form preferred
  // where a header has both. Empty when neither names a file.
  std::string name;
  // The same name whole, in UTF-8, where the system's code page cannot
  // hold it (`name` then gives it with "_" for what the code page lacks),
  // made safe as SafeFileName makes a name; empty otherwise, and always
  // where the code page holds every name (Linux).
  std::string utf8;
};

// The names of a part; each header text starts with its name and colon.
PartNames PartFileNames(const std::string& content_type, const std::string& disposition, TextRules& rules);

// `name` as a file in the extraction folder may be called: cut to its last
// component, control characters (and, on Windows, the characters Windows
// refuses) turned into "_", at most 255 bytes with its extension kept, in
// the system's code page. "", "." and ".." give ""; on Windows,
// blanks and dots at the end go and a reserved device name (CON, NUL,
// COM1, ...) gets a "_" in front.
std::string SafeFileName(const std::string& name, TextRules& rules);

}  // namespace parvonel::extract
