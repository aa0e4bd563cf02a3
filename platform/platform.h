// Everything the program's routines need of the system, in one place.
// Start-up builds it from the real backends; tests build it from the
// recording fake (tests/fake/fake_platform.h).
#pragma once

#include "base/error.h"
#include "platform/filesystem.h"
#include "platform/launcher.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text_rules.h"
#include "platform/window.h"

namespace parvonel {

struct Platform {
  Window& window;
  FileSystem& fs;
  Profile& profile;
  Registry& registry;
  Launcher& launcher;
  System& system;
  TextRules& text;
};

}  // namespace parvonel
