// The dispatch: one file through the whole program.
#pragma once

#include "state/app.h"

namespace parvonel {

// Runs TargetFile through registration or detection, envelope and launch,
// then arms the close timer when AutoClose is set.
void ProcessFile(App& app);

}  // namespace parvonel
