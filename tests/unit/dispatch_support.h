// Helpers for the tests of the road from a dropped file to a started
// decoder: running a routine inside the event boundary, a settings writer
// that records its calls, and an App whose platform uses it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/app.h"
#include "app/events.h"
#include "base/error.h"
#include "tests/fake/fake_platform.h"

namespace parvonel::testing {

// Runs the statements as one event of `app`: errors end up in the fake
// window's error list. (`fake_window` names the window the test reads.)
#define RUN_EVENT(fake_window, app, ...)               \
  do {                                                 \
    (void)(fake_window);                               \
    ::parvonel::RunEvent((app), [&] { __VA_ARGS__; }); \
  } while (0)

// A settings writer that records each write and can refuse, as a
// read-only settings file does.
class RecordingProfile : public Profile {
 public:
  struct Write {
    std::string path, section, key, value;
  };
  std::vector<Write> writes;
  bool read_only = false;

  std::string ReadString(const std::string&, const std::string&, const std::string&,
                         const std::string& fallback) override {
    return fallback;
  }
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override {
    if (read_only) throw PlatformError("Unable to write to " + path);
    writes.push_back({path, section, key, value});
  }
};

// The fake platform with the recording settings writer in place of the
// fake's own, and an App over it.
struct RecordingSettingsPlatform {
  fake::FakePlatform f;
  RecordingProfile profile;
  Platform platform{f.window, f.fs, profile, f.registry, f.launcher, f.system, f.text};
  App app{platform};
};

}  // namespace parvonel::testing
