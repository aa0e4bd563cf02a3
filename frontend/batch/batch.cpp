/*
 * Runs the program from a command line without a window on screen. RunBatch sorts the arguments
 * into flags, steps and start-up arguments, then builds the app on a window and a launcher that
 * write tagged transcript lines. Start-up runs first, the steps follow in order, and the memo is
 * printed last. The window and the launcher each keep a failure flag that stays set once raised,
 * and a run that gets to its end takes its exit status from those two.
 */
#include "frontend/batch/batch.h"

#include <memory>
#include <ostream>

#include "state/app.h"
#include "app/commands.h"
#include "app/events.h"
#include "app/startup.h"
#include "base/version.h"
#include "frontend/batch/host.h"

namespace parvonel::batch {

// --- window

BatchWindow::BatchWindow(std::ostream& transcript, bool raw, bool shift)
    : out_(transcript), raw_(raw), shift_(shift) {}

// The launcher's lines and the final memo output pass through here as well as the window's own, so
// --raw changes all of them alike.
std::string BatchWindow::Shown(const std::string& text) const {
  return raw_ ? text : HostDisplayLine(text);
}

// Flushed line by line, so a reader of the transcript sees each event as it happens and loses none
// if the run is cut short.
void BatchWindow::Say(const char* tag, const std::string& text) {
  out_ << tag << ": " << Shown(text) << '\n';
  out_.flush();
}

void BatchWindow::ShowMessage(const std::string& text) { Say("message", text); }

void BatchWindow::ShowError(const std::string& text) {
  // Nothing here clears this again: one error makes the run end with status 1 even when later
  // steps succeed.
  error_shown_ = true;
  Say("error", text);
}

void BatchWindow::SetCaption(const std::string& text) {
  caption_ = text;
  Say("caption", text);
}

// Memo changes write nothing to the transcript. Only what the memo holds at the end is printed, so
// lines cleared or replaced on the way never appear.
void BatchWindow::MemoClear() { memo_.Clear(); }

void BatchWindow::MemoAppend(const std::string& line) { memo_.Append(line); }

int BatchWindow::MemoLineCount() { return memo_.LineCount(); }

std::string BatchWindow::MemoLine(int n) { return memo_.Line(n); }

void BatchWindow::MemoSetText(const std::string& text) { memo_.SetText(text); }

std::string BatchWindow::MemoText() { return memo_.Text(); }

// --- launcher

BatchLauncher::BatchLauncher(Launcher& inner, std::ostream& transcript, bool launch,
                             const BatchWindow& shown)
    : inner_(inner), out_(transcript), launch_(launch), shown_(shown) {}

// True only when the inner launcher started the decoder. The request is reported before the
// attempt, so the transcript shows it whatever the outcome.
bool BatchLauncher::StartDecoder(const LaunchRequest& request, std::string* reason) {
  out_ << "launch: " << shown_.Shown(request.command_line) << '\n';
  out_.flush();
  // Nothing started: the temporary file is free again at once.
  if (!launch_) {
    // failed_ stays false here: a launch held back by --no-launch must not end the run with the
    // status for a failed one.
    if (reason) *reason = "--no-launch";
    return false;
  }
  // A string of its own, since the transcript needs the reason even when the caller passes a null
  // `reason`.
  std::string why;
  if (inner_.StartDecoder(request, &why)) return true;
  failed_ = true;
  out_ << "launch-failed: " << shown_.Shown(request.command_line) << ": " << shown_.Shown(why)
       << '\n';
  out_.flush();
  if (reason) *reason = why;
  return false;
}

void BatchLauncher::OpenFolder(const std::string& path) {
  out_ << "open-folder: " << shown_.Shown(path) << '\n';
  out_.flush();
  if (launch_) inner_.OpenFolder(path);
}

// --- the run

namespace {

constexpr const char* kUsageHead =
    "Usage: parvonel [/m] [FILE]\n"
    "       parvonel --batch [OPTION]... [--] [/m] [FILE]\n"
    "       parvonel --help | --version\n"
    "\n"
    "Hands a saved attachment body (base64, quoted-printable, uuencode or\n"
    "BinHex) or, with /m, a whole saved mail to a decoder, which writes the\n"
    "attachments into the extraction folder.\n"
    "\n"
    "The first form opens the window. With FILE it processes FILE at once;\n"
    "without, it shows the help text and takes the files dropped on it. With\n"
    "/m, FILE and every file dropped later are taken as whole mails. Without a\n"
    "display it runs as --batch does.\n"
    "\n"
    "--batch runs without a window: a transcript goes to standard error\n"
    "(caption:, message:, error:, launch:, open-folder:, launch-failed:) and\n"
    "the memo's lines to standard output at the end. After start-up every\n"
    "--drop and --menu runs in the order given.\n"
    "\n"
    "  -h, --help    show this text and exit\n"
    "  -V, --version show the version and exit\n"
    "  --batch       run without a window; then also:\n"
    "  --raw         write the program's own bytes, not the text as the window\n"
    "                shows it\n"
    "  --no-launch   start no decoder and open no folder (they are still reported)\n"
    "  --shift       the Shift key is held down for the whole run\n"
    "  --drop PATH   drop PATH on the window\n";

// The status numbers here are plain text, so a change to what RunBatch returns has to be repeated
// in them.
constexpr const char* kUsageTail =
    "  --            what follows is FILE, even when it begins with a hyphen\n"
    "\n"
    "Exit status:\n"
    "  0  the file was handed to the decoder (or there was nothing to hand over)\n"
    "  1  an error was shown: the file could not be opened or read, was empty,\n"
    "     or the temporary file could not be written\n"
    "  2  the command line was wrong\n"
    "  3  a decoder could not be started (batch mode)\n";

// The --menu line lists the command table's batch names, wrapped under the
// option's description.
std::string MenuUsage() {
  // The first line starts with 38 characters, so a first word of up to 35, comma included, still
  // fits: 38 + 1 + 35 = 74. A word too long for any line is not split but stands on one by itself.
  constexpr std::size_t kWidth = 74;
  const std::string indent(16, ' ');
  std::string out, line = "  --menu NAME   choose a menu command:";
  const auto commands = Commands();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const std::string word =
        std::string(commands[i].batch_name) + (i + 1 < commands.size() ? "," : "");
    if (line.size() + 1 + word.size() > kWidth) {
      out += line + '\n';
      line = indent + word;
    } else {
      line += ' ' + word;
    }
  }
  return out + line + '\n';
}

}  // namespace

std::string Usage() { return kUsageHead + MenuUsage() + kUsageTail; }

// Only the first letter of a short option is named: "-xyz" gives 'x', while "--foo" is quoted
// whole.
std::string UnknownOption(const std::string& arg) {
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') return "unrecognized option '" + arg + "'";
  return std::string("invalid option -- '") + (arg.size() > 1 ? arg[1] : '-') + "'";
}

int UsageError(const std::string& what, std::ostream& err) {
  err << "parvonel: " << what << "\nTry 'parvonel --help'.\n";
  return kUsageStatus;
}

namespace {

struct Step {
  bool drop;
  std::string value;  // the path, or the menu name
};

}  // namespace

// Only the first argument decides: "--raw" or "--drop" in front does not select batch mode without
// "--batch" before it.
bool IsBatchCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& a = args[0];
  return a == "--batch" || a == "--help" || a == "-h" || a == "--version" || a == "-V";
}

int RunBatch(const std::string& program, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  bool raw = false, launch = true, shift = false;
  std::vector<Step> steps;
  std::vector<std::string> system_args{program};

  // The first argument need not be "--batch"; without it, parsing starts at index 0.
  std::size_t i = !args.empty() && args[0] == "--batch" ? 1 : 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    // The first argument that is no option ends them, and so does a lone "-". In "/m --raw", both
    // are passed on to start-up and raw stays false.
    if (a.size() < 2 || a[0] != '-') break;
    if (a == "--help" || a == "-h") {
      out << Usage();
      return 0;
    }
    if (a == "--version" || a == "-V") {
      out << kProductName << ' ' << kVersion << '\n';
      return 0;
    }
    if (a == "--raw") {
      raw = true;
    } else if (a == "--no-launch") {
      launch = false;
    } else if (a == "--shift") {
      shift = true;
    } else if (a == "--drop" || a == "--menu") {
      // The next argument is taken as it stands, so "--drop --raw" drops a file called "--raw".
      if (i + 1 >= args.size()) return UsageError("option '" + a + "' requires an argument", err);
      const std::string& value = args[++i];
      // Checked while parsing, so a wrong name ends the run before anything has started, and the
      // lookup further down can be dereferenced without a test.
      if (a == "--menu" && !FindBatchCommand(value)) {
        return UsageError("unknown menu command '" + value + "'", err);
      }
      steps.push_back({a == "--drop", value});
    } else {
      return UsageError(UnknownOption(a), err);
    }
  }
  // The program name is already in front, so these arguments have the layout of argv.
  for (; i < args.size(); ++i) system_args.push_back(args[i]);

  std::unique_ptr<HostBackends> backends;
  try {
    backends = MakeHostBackends(system_args);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return 1;
  }
  HostBackends& b = *backends;
  BatchWindow window(err, raw, shift);
  // Wraps the backends' launcher and prints through the window, so both must exist before it. The
  // app is built last and therefore destroyed first.
  BatchLauncher launcher(b.launcher(), err, launch, window);
  Platform platform{window, b.fs(), b.profile(), b.registry(), launcher, b.system(), b.text()};
  App app(platform);

  RunStartUp(app);
  for (const Step& step : steps) {
    // Steps left after the window closes are skipped without a word; the memo is still printed and
    // the status still worked out.
    if (window.closed()) break;
    if (step.drop) {
      RunEvent(app, [&] { FormDropFile(app, step.value); });
    } else {
      const auto handler = FindBatchCommand(step.value)->handler;
      RunEvent(app, [&] { handler(app); });
    }
  }

  // Printed whatever happened before, so standard output holds the memo even when the status
  // reports a failure.
  const int lines = window.MemoLineCount();
  for (int n = 0; n < lines; ++n) out << window.Shown(window.MemoLine(n)) << '\n';
  out.flush();

  // A failed launch outranks a shown error: a run with both ends with the launch status, not 1.
  if (launcher.failed()) return kLaunchFailedStatus;
  if (window.error_shown()) return 1;
  return 0;
}

}  // namespace parvonel::batch
