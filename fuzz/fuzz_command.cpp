// The decoder command splitter: any bytes split without fault, and a
// command built from a program path and arguments by the quoting rule
// splits back into exactly them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/posix/launcher.h"

namespace {

// The program path in double quotes; it cannot hold one itself.
std::string QuoteProgram(const std::string& program) { return "\"" + program + "\""; }

// An argument by the Windows rules: in double quotes, a double quote
// escaped by a backslash, and backslashes doubled where a quote follows.
std::string QuoteArgument(const std::string& arg) {
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
    } else {
      out.append(slashes, '\\');
    }
    slashes = 0;
    out.push_back(c);
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  (void)parvonel::posix::SplitCommandLine(raw);

  parvonel::fuzz::Input in(data, size);
  std::string program = in.Field();
  std::string cleaned;
  for (char c : program) {
    if (c != '"' && c != '\0') cleaned.push_back(c);
  }
  if (cleaned.empty()) return 0;
  std::vector<std::string> want{cleaned};
  std::string command = QuoteProgram(cleaned);
  for (int n = 0; n < 8; ++n) {
    std::string arg = in.Field();
    if (arg.empty() && n > 0) break;
    command += " " + QuoteArgument(arg);
    want.push_back(arg);
  }
  if (parvonel::posix::SplitCommandLine(command) != want) __builtin_trap();
  return 0;
}
