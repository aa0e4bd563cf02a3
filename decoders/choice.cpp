#include "decoders/choice.h"

#include <initializer_list>
#include <string>

#include "base/fixed_texts.h"
#include "base/error.h"

namespace parvonel {

namespace {

// The first non-empty command of `order`, or "" when all are empty.
std::string FirstCommand(std::initializer_list<const std::string*> order) {
  for (const std::string* command : order) {
    if (!command->empty()) return *command;
  }
  return std::string();
}

}  // namespace

void SelectDecoders(App& app) {
  RunState& rs = app.rs;
  rs.DecodeProg.clear();
  // One reading of the key decides both choices, so the main and the BinHex
  // decoder always follow the same order.
  const bool shift = app.pf.window.ShiftDown();
  if (shift) {
    rs.DecodeProg = FirstCommand({&rs.ShiftProg, &rs.AssocProg, &rs.ArchiverProg});
  } else {
    rs.DecodeProg = FirstCommand({&rs.ArchiverProg, &rs.AssocProg, &rs.ShiftProg});
  }
  // The archiver never handles BinHex.
  rs.BinHexProg.clear();
  if (shift) {
    rs.BinHexProg = FirstCommand({&rs.ShiftProg, &rs.AssocProg});
  } else {
    rs.BinHexProg = FirstCommand({&rs.AssocProg, &rs.ShiftProg});
  }
  // Nothing found anywhere: the decoder shipped beside the program, where
  // the system has one and it is there, does both jobs.
  if (rs.DecodeProg.empty() && rs.BinHexProg.empty()) {
    const std::string name = app.pf.system.LastResortDecoder();
    if (name.empty()) return;
    const std::string program = app.pf.system.ProgramPath();
    const std::string path =
        program.substr(0, program.size() - app.pf.text.FileNamePart(program).size()) + name;
    if (!app.pf.fs.LookUpPlainFile(path)) return;
    rs.DecodeProg = path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
    rs.BinHexProg = rs.DecodeProg;
  }
}

void RegisterDecoder(App& app) {
  // Stored in the system's path case: lower-cased on Windows; as named on
  // Linux, where a lower-cased path could name a file that does not exist.
  const std::string registered = app.pf.text.PathCase(app.rs.TargetFile);
  const std::string settings = app.SettingsPath();
  // A file name may hold line breaks; written into the settings file they
  // would end the value and start lines of their own.
  if (registered.find_first_of("\r\n") != std::string::npos) {
    throw PlatformError("Unable to write to " + settings +
                        ": the program's path holds a line break");
  }
  // The write comes first: when it fails, the error ends the event before
  // the memo is touched. ShiftProg in the run state keeps its start-up
  // value; the new program is used from the next start.
  app.pf.profile.WriteString(settings, "Program", "ShiftProg", registered);

  Window& w = app.pf.window;
  w.MemoClear();
  for (int i = 0; i < 4; ++i) w.MemoAppend(std::string());
  w.MemoAppend("   " + registered);
  w.MemoAppend(app.pf.text.FromUtf8(texts::kRegistered));
  // The confirmation is the program's own text: Help may replace it.
  w.MemoClearModified();
}

}  // namespace parvonel
