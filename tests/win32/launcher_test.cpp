// Starting a decoder through CreateProcessW: a recorder program of this
// build receives the command line as the program formed it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/win32/launcher.h"
#include "tests/win32/win_temp_dir.h"

namespace parvonel::win32 {
namespace {

using wintest::ReadWholeFile;
using wintest::TempDir;

// The recorder lies beside this test program.
std::string RecorderPath() {
  char self[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  return path.substr(0, path.rfind('\\') + 1) + "parvonel_recorder.exe";
}

// What the recorder wrote, once it has; "" after 20 seconds.
std::string WaitForRecord(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    const std::string got = ReadWholeFile(path);
    if (!got.empty()) return got;
    Sleep(100);
  }
  return std::string();
}

TEST(Win32Launcher, StartsTheDecoderWithTheCommandLineAsFormed) {
  TempDir dir;
  const std::string record = dir / "record.txt";
  LaunchRequest request;
  request.decoder_command = "\"" + RecorderPath() + "\" " + record;
  request.file = dir / "my att.tmp";
  request.command_line = request.decoder_command + " \"" + request.file + "\"";
  ASSERT_LE(request.command_line.size(), 255u) << "temporary folder too deep for this test";
  Win32Launcher launcher;
  std::string reason;
  ASSERT_TRUE(launcher.StartDecoder(request, &reason)) << reason;
  EXPECT_EQ(WaitForRecord(record), request.command_line);
}

// Lines past the 255 bytes that older launches cut at, up to the system's
// own limit, reach the decoder whole; among them a decoder eleven folders
// deep with a file beside it.
TEST(Win32Launcher, LongCommandLinesReachTheDecoderWhole) {
  TempDir dir;
  std::string deep = dir.path();
  for (int i = 1; i <= 11; ++i) {
    deep += "\\folder-" + std::to_string(i);
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
  }
  const std::string deep_recorder = deep + "\\parvonel_recorder.exe";
  ASSERT_TRUE(CopyFileA(RecorderPath().c_str(), deep_recorder.c_str(), FALSE));

  const std::string record = dir / "r";
  const std::string in_deep = "\"" + deep_recorder + "\" " + record + " \"" + deep + "\\parvonel.tmp\"";
  const std::string plain = "\"" + RecorderPath() + "\" " + record + " ";
  const struct {
    const char* what;
    std::string command_line;
  } cases[] = {
      {"decoder eleven folders deep", in_deep},
      {"300 bytes", plain + std::string(300 - plain.size(), 'x')},
      {"4000 bytes", plain + std::string(4000 - plain.size(), 'x')},
      {"the most the system takes", plain + std::string(32766 - plain.size(), 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(record.c_str());
    LaunchRequest request;
    request.command_line = c.command_line;
    ASSERT_GT(request.command_line.size(), 255u);
    Win32Launcher launcher;
    std::string reason;
    ASSERT_TRUE(launcher.StartDecoder(request, &reason)) << reason;
    EXPECT_EQ(WaitForRecord(record), request.command_line);
  }
}

TEST(Win32Launcher, ACommandLineBeyondTheSystemsLimitIsRefusedNotCut) {
  TempDir dir;
  const std::string record = dir / "r";
  LaunchRequest request;
  request.command_line = "\"" + RecorderPath() + "\" " + record + " ";
  request.command_line += std::string(32767 - request.command_line.size(), 'x');
  Win32Launcher launcher;
  std::string reason;
  EXPECT_FALSE(launcher.StartDecoder(request, &reason));
  EXPECT_EQ(reason, "The command line has 32767 characters; Windows starts a program with at most 32766");
  Sleep(500);
  EXPECT_EQ(ReadWholeFile(record), "");
}

TEST(Win32Launcher, AProgramThatCannotStartIsReported) {
  TempDir dir;
  LaunchRequest request;
  request.command_line = "\"" + (dir / "missing.exe") + "\" x";
  Win32Launcher launcher;
  std::string reason;
  EXPECT_FALSE(launcher.StartDecoder(request, &reason));
  EXPECT_FALSE(reason.empty());
}

// A top-level window of another process whose title holds `part`.
struct Found {
  std::string part;
  HWND hwnd = nullptr;
};

BOOL CALLBACK FindTitled(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char title[512] = {};
  GetWindowTextA(hwnd, title, sizeof title);
  if (pid != GetCurrentProcessId() && std::string(title).find(found->part) != std::string::npos) {
    found->hwnd = hwnd;
    return FALSE;
  }
  return TRUE;
}

TEST(Win32Launcher, OpenFolderShowsTheFolderInTheFileManager) {
  TempDir dir;
  const std::string folder = dir / "Extracted-parvonel";
  CreateDirectoryA(folder.c_str(), nullptr);
  Win32Launcher launcher;
  launcher.OpenFolder(folder);
  Found found{"Extracted-parvonel"};
  for (int i = 0; i < 200 && !found.hwnd; ++i) {
    Sleep(100);
    EnumWindows(&FindTitled, reinterpret_cast<LPARAM>(&found));
  }
  ASSERT_NE(found.hwnd, nullptr) << "no file manager window for " << folder;
  // The file manager never ends by itself: end it, so no test leaves it
  // running.
  DWORD pid = 0;
  GetWindowThreadProcessId(found.hwnd, &pid);
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

}  // namespace
}  // namespace parvonel::win32
