// parvonel-extract.exe FILE: decodes FILE into the folder named by
// PARVONEL_EXTRACT_DIR, or the current folder. A program without a console:
// it opens the folder in Explorer when it wrote files and says in a
// message box what failed; standard output, when someone reads it, gets
// one line per file written and per failure. Exit status 0 when everything
// decoded, 1 when something failed, 2 for bad usage. There is no archiver
// to hand archives to: an archive is named as such and its folder opened.
//
// With PARVONEL_EXTRACT_UNATTENDED set (to anything but empty), as the
// tests set it, nobody is there to answer a box or look at Explorer: the
// folder it would open and the text of the box it would show go to
// standard error instead, as "open folder: FOLDER" and "message box: TEXT"
// (the box's lines joined by " / "), and the program goes on at once.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "extract/extractor.h"
#include "extract/program/sniff.h"
#include "platform/win32/filesystem.h"
#include "platform/win32/text_rules.h"

namespace {

using namespace parvonel;

constexpr const char* kTitle = "parvonel-extract";

class Collected : public extract::Report {
 public:
  void Written(const std::string& path, std::uint64_t size) override {
    std::printf("%s (%llu bytes)\n", path.c_str(), static_cast<unsigned long long>(size));
    std::fflush(stdout);
  }
  void Failed(const std::string& what, const std::string& why) override {
    const std::string line = what + ": failed: " + why;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (++failures_ <= kShown) text_ += line + "\r\n";
  }
  // What the message box says: the first failures, and how many more.
  std::string Text() const {
    if (failures_ <= kShown) return text_;
    return text_ + "... and " + std::to_string(failures_ - kShown) + " more.\r\n";
  }

 private:
  static constexpr int kShown = 15;
  int failures_ = 0;
  std::string text_;
};

bool Unattended() {
  const char* value = std::getenv("PARVONEL_EXTRACT_UNATTENDED");
  return value && *value;
}

void Tell(std::string text) {
  if (Unattended()) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
      std::size_t end = at;
      while (text.compare(end, 2, "\r\n") == 0) end += 2;
      text.replace(at, end - at, " / ");
    }
    std::fprintf(stderr, "message box: %s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  MessageBoxA(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONWARNING);
}

std::string FullPath(const std::string& path) {
  char buf[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

bool MakeFolders(const std::string& dir) {
  const DWORD a = GetFileAttributesA(dir.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::size_t cut = dir.find_last_of("\\/", dir.size() > 1 ? dir.size() - 2 : 0);
  if (cut != std::string::npos && cut > 2 && !MakeFolders(dir.substr(0, cut))) return false;
  return CreateDirectoryA(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void OpenFolder(const std::string& folder) {
  if (Unattended()) {
    std::fprintf(stderr, "open folder: %s\n", folder.c_str());
    std::fflush(stderr);
    return;
  }
  ShellExecuteA(nullptr, "open", folder.c_str(), "", folder.c_str(), SW_SHOW);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", kTitle);
    Tell("usage: parvonel-extract FILE");
    return 2;
  }
  const std::string file = FullPath(argv[1]);
  const DWORD attributes = GetFileAttributesA(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Tell(file + ": no such file");
    return 2;
  }
  const char* dir_env = std::getenv("PARVONEL_EXTRACT_DIR");
  std::string dir = FullPath(dir_env && *dir_env ? dir_env : ".");
  if (!MakeFolders(dir)) {
    Tell("Cannot create the extraction folder " + dir);
    return 1;
  }
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';

  win32::Win32FileSystem fs;
  win32::Win32TextRules rules;

  // The program's temporary file is moved aside at once, so that the next
  // run of the program can write its own, and removed when everything
  // decoded. Marked as unfinished, it is removed by a later run should
  // this one be killed: each run first clears what killed runs left beside
  // the program's temporary file.
  std::string input = file;
  // Unnamed attachments are named after the mail: the file given, or the
  // one the user gave the program where this is its temporary file.
  std::string mail_name = file;
  const char* temp_env = std::getenv("PARVONEL_TEMP_FILE");
  bool aside = false;
  if (temp_env && *temp_env && lstrcmpiA(FullPath(temp_env).c_str(), file.c_str()) == 0) {
    const char* name_env = std::getenv("PARVONEL_MAIL_NAME");
    mail_name = name_env ? name_env : "";
    const std::string folder = file.substr(0, file.find_last_of("\\/") + 1);
    win32::RemoveStaleTemporaries(folder);
    const std::string moved = folder + ".parvonel-" + std::to_string(GetCurrentProcessId()) + "-0.part";
    if (MoveFileExA(file.c_str(), moved.c_str(), 0)) {
      input = moved;
      aside = true;
      win32::MarkUnfinished(moved);
    }
  }
  auto put_back = [&](bool done) {
    if (!aside) return;
    if (done) {
      DeleteFileA(input.c_str());
      return;
    }
    SetFileAttributesA(input.c_str(), attributes);
    if (!MoveFileExA(input.c_str(), file.c_str(), 0)) {
      std::printf("%s: kept as %s\n", file.c_str(), input.c_str());
    }
  };

  std::string kind;
  try {
    kind = extract::ArchiveKind(*fs.OpenRead(input));
  } catch (const PlatformError& e) {
    put_back(false);
    Tell(e.what());
    return 1;
  }
  if (!kind.empty()) {
    std::printf("%s: failed: %s; no program to unpack it is registered\n", file.c_str(), kind.c_str());
    put_back(false);
    Tell(file + "\r\n\r\nThis is a " + kind + ". No program to unpack it is registered.");
    OpenFolder(file.substr(0, file.find_last_of("\\/") + 1));
    return 1;
  }

  Collected report;
  extract::Options options;
  options.folder = dir;
  options.line_end = "\r\n";
  options.mail_name = mail_name;
  extract::Extractor extractor(fs, rules, options, report);
  try {
    extractor.Run(*fs.OpenRead(input));
  } catch (const PlatformError& e) {
    report.Failed(file, e.what());
  }
  const bool nothing = extractor.written() == 0 && extractor.failed() == 0;
  if (nothing) report.Failed(file, "nothing encoded found in it");
  const bool ok = extractor.failed() == 0 && !nothing;
  put_back(ok);
  if (extractor.written() > 0) OpenFolder(dir);
  if (!ok) Tell(report.Text());
  return ok ? 0 : 1;
}
