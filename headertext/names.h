// File names in a part's header text, as the decoder and the file system
// need them: encoded words in charsets other than ISO-2022-JP (RFC 2047, B
// and Q) and parameters in RFC 2231 form decoded into the system's code
// page, and name and filename values written bare put in double quotes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/text_rules.h"

namespace parvonel::headertext {

// The last encoded word decoded, and what it gave, for a caller that
// decodes many header texts with one set of rules: a part names its file
// in its Content-Type and again in its Content-Disposition, in the same
// word.
struct WordCache {
  std::string word;
  std::string decoded;
  bool held = false;
};

// The header text with those changes; unchanged when it needs none. A
// charset the platform does not know, or a word or escape that is not well
// formed, is left as it stands. With `last_component`, every name and
// filename value is also reduced to its last component (for names written
// into the decoder's input, which must not hold folders).
// `utf8_text`, when given, is the same text in UTF-8, for the characters
// that reached `text` through a conversion the code page could not hold.
// `words`, when given, keeps the last encoded word across calls made with
// the same `rules`.
std::string DecodeNameParams(std::string text, TextRules& rules, bool last_component = false,
                             const std::string* utf8_text = nullptr, WordCache* words = nullptr);

// The name an RFC 2231 value in UTF-8 ("UTF-8''caf%C3%A9.txt") gives, as
// UTF-8; nullopt for a value in another charset, or one that is not whole
// and valid UTF-8 (cut short by the header's window).
std::optional<std::string> Utf8Name(const std::string& value);

// Decoded header text as one line: a CR, LF or NUL that an encoded word
// carried becomes "_", so that a decoded name can never end the header
// line it is written into, or add a line of its own to the decoder's input.
std::string NoLineBreaks(std::string text);

// ISO-2022-JP text standing in a header outside encoded words, in the
// system's code page (TextRules::StandardJisMapping says how).
std::string JisTextToSystem(const std::string& text, TextRules& rules);

// The longest file name a file system takes, in bytes (Linux's limit; on
// Windows no name in the system's code page that fits it is too long).
inline constexpr std::size_t kLongestFileName = 255;
// `name` cut to kLongestFileName bytes between two characters, its
// extension kept.
std::string FitNameLength(const std::string& name);

// The extension a file of the media type `media_type` (lower case, without
// parameters) usually has, without its dot: "bin" for one not known, "txt"
// for other text types.
std::string ExtensionOfType(const std::string& media_type);

// The name of a part marked as an attachment ("Content-Disposition:
// attachment") whose header names no file and that is no body text
// (text/plain, text/html, or no Content-Type at all): something the sender
// attached, a calendar invitation, a contact card, a document. It is named
// after the mail's file name without its extension ("mail" when that
// leaves nothing), its place among the mail's parts and its type:
// "mail-part3.ics" is the third part of mail.eml. Empty for any other
// part. `content_type` and `disposition` are the whole header texts, empty
// when the part has none.
std::string UnnamedAttachmentName(std::string_view mail_file_name, const std::string& content_type,
                                  const std::string& disposition, unsigned place);

}  // namespace parvonel::headertext
