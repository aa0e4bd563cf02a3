// The lines that open a block a decoder reads inside other text: the
// uuencode begin line and the BinHex marker. Detection, the mail
// conversion's header scan and its part loop all look for them.
#pragma once

#include <string_view>

#include "base/byte_rules.h"

namespace parvonel {

// The BinHex marker as BinHex writes it, ahead of " 4.0)".
inline constexpr std::string_view kBinHexMarker = "(This file must be converted with BinHex";

// A uuencode begin line: "begin " in any letter case and a blank as the
// 10th byte, as after a three-digit mode ("begin 644 name"); a four-digit
// mode or a shorter line does not qualify.
inline bool IsUuBeginLine(std::string_view line) {
  return line.size() >= 10 && line[9] == ' ' && StartsWithNoCase(line, "begin ");
}

// The line starts with the BinHex marker, in any letter case.
inline bool StartsWithBinHexMarker(std::string_view line) {
  return StartsWithNoCase(line, kBinHexMarker);
}

// The marker stands anywhere in the line, in its own letter case: how the
// part loop finds a BinHex block in a part's body.
inline bool HasBinHexMarker(std::string_view line) {
  return line.find(kBinHexMarker) != std::string_view::npos;
}

}  // namespace parvonel
