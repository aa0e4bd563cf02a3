// The byte scan of an input and the raw preview of Unix or Mac text.
#pragma once

#include "state/app.h"

namespace parvonel {

// How many lines of the input the memo shows before the outcome, in the
// raw preview here and in the dispatch's preview of text input.
inline constexpr int kPreviewLines = 15;

// True when TargetFile is binary or not found; sets UnixMacText.
bool IsBinaryFile(App& app);
// Appends up to kPreviewLines lines of TargetFile, split at every byte below 32.
void ShowRawLines(App& app);

}  // namespace parvonel
