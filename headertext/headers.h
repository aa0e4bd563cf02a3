// Reading a part's header: which content headers it has and the values of
// their parameters. Works on a part's header entries as the mail
// conversion keeps them: the header lines, the line that ended them, one
// empty entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvonel::headertext {

// The first content header `name` (lower case, with its colon, such as
// "content-type:") with its folded lines joined on as they stand, their
// leading blanks kept; empty when the header has none.
std::string JoinedHeader(const std::vector<std::string>& entries, std::string_view name);

// The value of the parameter `name` (lower case, without "=") in a header
// text: a quoted value up to its closing quote, a bare one up to ";" or the
// end, without the blanks around it. nullopt when the parameter is absent
// or its quoted value does not close within the value window.
std::optional<std::string> ParamValue(std::string_view text, std::string_view name);

// The boundary of a multipart part (a container), or empty.
std::string ContainerBoundary(const std::vector<std::string>& entries);
// A message/rfc822 part whose body is a message as it stands (no transfer
// encoding, or 7bit, 8bit or binary).
bool IsEmbeddedMessage(const std::vector<std::string>& entries);
// An application/mac-binhex40 part: always for the decoder.
bool IsBinHexPart(const std::vector<std::string>& entries);
// The part's Content-Transfer-Encoding value in lower case, or nullopt.
std::optional<std::string> TransferEncoding(const std::vector<std::string>& entries);
// The header names a file: a filename parameter in its
// Content-Disposition or a name parameter in its Content-Type, in any form.
bool NamesAFile(const std::vector<std::string>& entries);

}  // namespace parvonel::headertext
