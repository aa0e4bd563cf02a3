// Encoding detection of a text input.
#pragma once

#include <string>
#include <vector>

#include "state/app.h"

namespace parvonel {

// Leaves 1, 2, 3, 4, 6, 7 or 8 in EncodingCode, judging TargetFile (read
// again from its start on InFile) and `preview`, the lines the dispatch put into the memo as
// they were read (the memo shows a long line cut).
void DetermineEncoding(App& app, const std::vector<std::string>& preview);

}  // namespace parvonel
