// The headless front end: the window's start-up, drops and menu commands
// run from the command line, a transcript on standard error instead of a
// window, the memo's lines on standard output at the end.
//
//   parvonel --batch [--raw] [--no-launch] [--shift] [--drop PATH]...
//                    [--menu NAME]... [--] [ARGS...]
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/launcher.h"
#include "platform/memo_lines.h"
#include "platform/window.h"

namespace parvonel::batch {

// A window without a screen. The memo keeps its lines as bytes with the
// window memo's rules; every caption, message box and error box becomes a
// transcript line ("caption: ", "message: ", "error: ").
class BatchWindow : public Window {
 public:
  BatchWindow(std::ostream& transcript, bool raw, bool shift);

  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void SetCaption(const std::string& text) override;
  std::string Caption() override { return caption_; }
  void MakeVisible() override {}
  void Close() override { closed_ = true; }
  // The close timer never ticks in batch mode.
  void EnableTimer() override { timer_enabled_ = true; }
  bool ShiftDown() override { return shift_; }

  void MemoClear() override;
  void MemoAppend(const std::string& line) override;
  int MemoLineCount() override;
  std::string MemoLine(int n) override;
  void MemoSetReadOnly(bool read_only) override { read_only_ = read_only; }
  bool MemoReadOnly() override { return read_only_; }
  bool MemoModified() override { return false; }  // nobody types here
  void MemoClearModified() override {}
  void MemoSetText(const std::string& text) override;
  std::string MemoText() override;

  bool closed() const { return closed_; }
  bool error_shown() const { return error_shown_; }
  bool timer_enabled() const { return timer_enabled_; }
  // The text as this front end shows it (see --raw).
  std::string Shown(const std::string& text) const;

 private:
  void Say(const char* tag, const std::string& text);

  std::ostream& out_;
  bool raw_;
  bool shift_;
  std::string caption_ = "Form1";
  bool closed_ = false;
  bool error_shown_ = false;
  bool timer_enabled_ = false;
  bool read_only_ = false;
  MemoLines memo_;
};

// Reports every start and folder opening in the transcript and passes it
// on to the real launcher, unless nothing is to be started.
class BatchLauncher : public Launcher {
 public:
  BatchLauncher(Launcher& inner, std::ostream& transcript, bool launch, const BatchWindow& shown);

  bool StartDecoder(const LaunchRequest& request, std::string* reason) override;
  void OpenFolder(const std::string& path) override;

  bool failed() const { return failed_; }

 private:
  Launcher& inner_;
  std::ostream& out_;
  bool launch_;
  const BatchWindow& shown_;
  bool failed_ = false;
};

// The command line asks for batch mode or an answer without a window:
// `args` are the program's arguments after its name, and the first is
// --batch, --help (-h) or --version (-V).
bool IsBatchCommandLine(const std::vector<std::string>& args);

// Exit statuses besides 0 (done) and 1 (an error box was shown).
inline constexpr int kUsageStatus = 2;         // the command line was wrong
inline constexpr int kLaunchFailedStatus = 3;  // a decoder could not be started

// The usage of both forms of the command line, the options and the exit
// statuses (--help).
std::string Usage();
// The one line that names an option this program does not know.
std::string UnknownOption(const std::string& arg);
// Writes "parvonel: WHAT" and the hint to --help to `err`; returns
// kUsageStatus.
int UsageError(const std::string& what, std::ostream& err);

// The whole batch run; `args` are the program's arguments after its name,
// a leading "--batch" passed over. Returns the exit status: 0, 1 when an
// error box was shown, kUsageStatus when the command line was wrong,
// kLaunchFailedStatus when a decoder could not be started.
int RunBatch(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

}  // namespace parvonel::batch
