// Turning the program's bytes into text a person can read on Linux, where
// the system's code page is UTF-8 but inputs and Japanese mail headers may
// still be in CP932 (Shift_JIS).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/byte_rules.h"

namespace parvonel::posix {

// CP932 bytes as UTF-8 (glibc iconv). A byte that forms no character
// becomes U+FFFD and the conversion goes on with the next byte.
std::string Cp932ToUtf8(std::string_view s);

// `bytes` in the charset `charset` (a MIME charset name) as UTF-8, with
// nothing lost: nullopt when the system knows no such charset, the name is
// not a plain charset name, or a byte sequence is not valid in it.
std::optional<std::string> CharsetToUtf8(std::string_view charset, std::string_view bytes);
// The same, except that a byte that forms no character becomes U+FFFD and
// the conversion goes on after it; nullopt only for a charset the system
// does not know or a name that is not a plain charset name.
std::optional<std::string> CharsetToUtf8Replacing(std::string_view charset, std::string_view bytes);

// A file name that is not UTF-8, as UTF-8: read as CP932 where it is valid
// CP932 without a private-use character, else as Windows-1252.
std::string ForeignNameToUtf8(std::string_view name);

// A text as the window shows it: unchanged when it is valid UTF-8,
// otherwise read as CP932.
std::string DisplayText(std::string_view s);

// One memo line as the window shows it: DisplayText, with a CR or LF byte
// inside the line shown as the control pictures U+240D and U+240A, so that
// a line stays one line on screen.
std::string DisplayLine(std::string_view s);

}  // namespace parvonel::posix
