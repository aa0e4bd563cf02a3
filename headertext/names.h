// File names in a part's header text, as the decoder and the file system
// need them: encoded words in charsets other than ISO-2022-JP (RFC 2047, B
// and Q) and parameters in RFC 2231 form decoded into the system's code
// page, and name and filename values written bare put in double quotes.
#pragma once

#include <optional>
#include <string>

#include "platform/text_rules.h"

namespace parvonel::headertext {

// The header text with those changes; unchanged when it needs none. A
// charset the platform does not know, or a word or escape that is not well
// formed, is left as it stands.
// `utf8_text`, when given, is the same text in UTF-8, for the characters
// that reached `text` through a conversion the code page could not hold.
std::string DecodeNameParams(const std::string& text, TextRules& rules,
                             const std::string* utf8_text = nullptr);

// The name an RFC 2231 value in UTF-8 ("UTF-8''caf%C3%A9.txt") gives, as
// UTF-8; nullopt for a value in another charset, or one that is not whole
// and valid UTF-8 (cut short by the header's window).
std::optional<std::string> Utf8Name(const std::string& value);

// Decoded header text as one line: a CR, LF or NUL that an encoded word
// carried becomes "_", so that a decoded name can never end the header
// line it is written into, or add a line of its own to the decoder's input.
std::string NoLineBreaks(std::string text);

}  // namespace parvonel::headertext
