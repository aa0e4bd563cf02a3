// Japanese header text: ISO-2022-JP encoded words into Shift_JIS.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parvonel::headertext {

// `text` with each encoded word opened by `prefix` (lower case) replaced by
// the bytes it carries, or `text` unchanged when the last payload failed.
std::string DecodeEncodedWord(std::string_view text, std::string_view prefix);
// ISO-2022-JP escape-sequence text turned into Shift_JIS.
std::string DecodeJisText(std::string_view text);
// One JIS X 0208 character (two bytes) as its Shift_JIS pair.
std::string JisToSjis(unsigned char a, unsigned char b);

}  // namespace parvonel::headertext
