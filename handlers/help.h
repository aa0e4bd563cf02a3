// The Help command, and loading and saving the memo's text as a file.
#pragma once

#include <string>

#include "state/app.h"

namespace parvonel {

void Help2Click(App& app);

// Loads the file at `path` whole into the memo, bare CR and bare LF turned
// into CR LF. Throws PlatformError "Cannot open file PATH", and "File PATH
// is too large to show" past kMaxSettingsFile bytes.
void MemoLoadFile(App& app, const std::string& path);
// Saves the memo's text whole to `path`. Throws the file system's
// PlatformError, "Cannot create file PATH: REASON" on Linux.
void MemoSaveFile(App& app, const std::string& path);

}  // namespace parvonel
