// Encoding detection of a text input.
#pragma once

#include "state/app.h"

namespace parvonel {

// Leaves 1, 2, 3, 4, 6, 7 or 8 in EncodingCode, judging InFile (open on
// TargetFile) and the preview lines in the memo.
void DetermineEncoding(App& app);

}  // namespace parvonel
