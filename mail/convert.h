// Rewriting a whole mail for the decoder.
#pragma once

#include "state/app.h"

namespace parvonel {

// Rewrites the mail on InFile into TmpFile under the fixed boundary,
// extracting parts without a transfer encoding into ExtractDir. Leaves its
// result (6, 13, 14, 16 or 26) in EncodingCode.
void ConvertMail(App& app);
// The same conversion one level down, for an embedded message/rfc822 part.
void ConvertInnerMail(App& app);

}  // namespace parvonel
