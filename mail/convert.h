// Rewriting a whole mail for the decoder.
#pragma once

#include "state/app.h"

namespace parvonel {

// Rewrites the mail on InFile into TmpFile under the fixed boundary,
// extracting parts that need no decoding into ExtractDir. The parts of
// nested containers and embedded messages join the rewritten mail as parts
// of its own. Leaves its result (6, 13, 14, 16 or 26) in EncodingCode.
void ConvertMail(App& app);

}  // namespace parvonel
