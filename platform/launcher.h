// Starting decoders and opening folders. Neither is waited for.
#pragma once

#include <string>

namespace parvonel {

struct LaunchRequest {
  // The command line exactly as the program formed it and shows it:
  // decoder command, one blank, the file to pass (quoted when it holds a
  // blank and no double quote).
  std::string command_line;
  // The decoder's command as stored (DecodeProg or BinHexProg): a program
  // path, possibly in double quotes, possibly followed by arguments.
  std::string decoder_command;
  // The file to pass, unquoted; it reaches the decoder as one argument.
  std::string file;
  // The extraction folder, handed to the decoder's environment.
  std::string extract_dir;
  // The program's temporary file when that is the file passed, else empty;
  // handed to the decoder's environment, so that the shipped decoder can
  // take it out of the way and remove it when it has decoded everything.
  std::string temp_file;
  // With a temporary file: the name of the file the user gave, handed to
  // the decoder's environment, so that the shipped decoder names a mail's
  // unnamed attachments after it ("mail-part3.pdf"), as the program does.
  std::string mail_name;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the decoder and returns at once. Returns false when it could not
  // be started (the window does not report it; batch mode does), with the
  // reason in `*reason`.
  virtual bool StartDecoder(const LaunchRequest& request, std::string* reason) = 0;
  // Opens a folder in the file manager; failures are ignored.
  virtual void OpenFolder(const std::string& path) = 0;
};

}  // namespace parvonel
