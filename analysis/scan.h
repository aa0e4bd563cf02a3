// The byte scan of an input and the raw preview of Unix or Mac text.
#pragma once

#include "state/app.h"

namespace parvonel {

// True when TargetFile is binary or not found; sets UnixMacText.
bool IsBinaryFile(App& app);
// Appends up to 15 lines of TargetFile, split at every byte below 32.
void ShowRawLines(App& app);

}  // namespace parvonel
