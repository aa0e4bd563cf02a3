// Rewriting a whole mail for the decoder.
#pragma once

#include "state/app.h"

namespace parvonel {

// The state a conversion starts from, set just before ConvertMail: InFile
// open on TargetFile from its start, the rewritten mail's head not yet
// written, and neither a launch nor the extraction folder's opening until
// the conversion finds cause for them.
void PrepareConversion(App& app);

// Rewrites the mail on InFile into TmpFile under the fixed boundary,
// extracting parts that need no decoding into ExtractDir. The parts of
// nested containers and embedded messages join the rewritten mail as parts
// of its own. Leaves its result (6, 13, 14, 16 or 26) in EncodingCode.
void ConvertMail(App& app);

}  // namespace parvonel
