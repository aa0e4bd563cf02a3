// ISO-2022-JP as Linux reads it, for the text Japanese mail names are
// written in, without iconv's ISO-2022-JP module: loading that module and
// the three code tables it pulls in costs a run more than reading every
// name of a mail of thousands of parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parvonel::posix {

// JIS X 0208 as Unicode: the cell of row r and column c (each 0x21 to
// 0x7E) at (r - 0x21) * 94 + (c - 0x21); 0 where the system's iconv maps
// the cell to nothing. Generated from iconv by scripts/gen-jisx0208.py.
inline constexpr std::size_t kJisX0208Cells = 94 * 94;
extern const std::uint16_t kJisX0208[kJisX0208Cells];

// ISO-2022-JP text as UTF-8, exactly as iconv reads it, when the text
// keeps to what mail names are written in: printable ASCII and JIS X 0201
// Roman (ESC ( B, ESC ( J) and JIS X 0208 (ESC $ B, ESC $ @) in whole
// pairs of mapped cells. nullopt for anything else (another escape, a
// control or 8-bit byte, half a pair, a cell iconv does not map), which is
// then left to iconv.
std::optional<std::string> CommonIso2022JpToUtf8(std::string_view jis);

}  // namespace parvonel::posix
