// The recording fake of the whole platform, for tests of the program's
// routines: an in-memory file system, a window that records what it was
// asked to show, a launcher that records what it would start, a registry
// of keys set by the test, and Linux text rules.
//
// Tests set the platform's state through the public members, run a
// routine over `app`, and read back what happened.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "state/app.h"
#include "platform/memo_lines.h"
#include "platform/platform.h"

namespace parvonel::fake {

// Files are written as the real backends write them: the bytes appear
// under the path only when the stream's Close() succeeds, and a stream
// destroyed before that leaves the path as it was.
class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;  // path -> content
  std::set<std::string> folders;             // existing folders
  std::set<std::string> unreadable;          // OpenRead throws for these
  std::set<std::string> unwritable;          // Create throws for these
  std::set<std::string> programs;            // IsProgramFile is true for these
  std::set<std::string> not_plain;           // exists, but no plain file
  // Real names in UTF-8 of files that their path reaches by another name,
  // as a short name on Windows does: what Utf8NameOf gives.
  std::map<std::string, std::string> utf8_names;

  // Faults, by path. A read throws after this many bytes; a write throws
  // once this many bytes of the file have been taken (those bytes are
  // taken, as a full disk takes some); Close() fails before the file is
  // complete, or when it would take its name (the rename).
  std::map<std::string, std::size_t> fail_read_after;
  std::map<std::string, std::size_t> fail_write_after;
  std::set<std::string> fail_close;
  std::set<std::string> fail_rename;

  std::vector<std::string> created_folders;  // in order
  std::vector<std::string> written_files;    // every Create and CreateNew of a file (of its
                                             // real name), in order
  std::vector<std::string> opened_files;     // every OpenRead, in order
  std::vector<std::string> marks_set;        // every CreateNew that gave up on a clash and
                                             // took its name (OnClash::kGiveUp), in order
  std::vector<std::string> removed_files;    // every Remove of a file that was there
  // Seconds since a file was written, by path; 0 for one not listed. The
  // fake's clock does not move by itself.
  std::map<std::string, std::int64_t> ages;
  std::map<std::string, std::uint64_t> bytes_read;  // path -> bytes handed out
  int open_streams = 0;                      // streams not yet destroyed

  std::optional<std::uint64_t> LookUpPlainFile(const std::string& path) override;
  std::unique_ptr<InputStream> OpenRead(const std::string& path) override;
  std::unique_ptr<OutputStream> Create(const std::string& path) override;
  // Takes its name, or with OnClash::kNumber the first free numbered one,
  // at Close(); the faults above apply by the path asked for. A
  // NewFileSpec::utf8_name is the name in the folder of the path, as on a
  // system whose code page cannot hold it.
  std::unique_ptr<NewFile> CreateNew(const NewFileSpec& spec) override;
  std::string Utf8NameOf(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  void CreateFolder(const std::string& path) override;
  bool IsProgramFile(const std::string& path) override;
  void Remove(const std::string& path) override;
  std::optional<std::int64_t> SecondsSinceWritten(const std::string& path) override;
};

class FakeWindow : public Window {
 public:
  // Everything shown, in order: "message: TEXT", "error: TEXT",
  // "caption: TEXT", "timer", "close", "visible".
  std::vector<std::string> events;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::string caption = "Form1";
  bool visible = false;
  bool closed = false;
  bool timer_enabled = false;
  bool shift = false;
  // Called from ShowMessage, for tests that act while a box is open.
  std::function<void(const std::string&)> on_message;

  // The memo's text, with the window memo's line rules.
  MemoLines memo_lines;
  // Its lines, as the program reads them.
  std::vector<std::string> memo() const;
  // Replaces its text with `lines`, a line end after the last one when
  // `trailing_break` (as the program's appends leave it); leaves the
  // modified mark alone.
  void SetMemo(const std::vector<std::string>& lines, bool trailing_break = true);
  bool memo_read_only = false;
  bool memo_modified = false;

  // Simulates the user typing a line at the end of the memo.
  void UserTypes(const std::string& line);

  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void SetCaption(const std::string& text) override;
  std::string Caption() override { return caption; }
  void MakeVisible() override;
  void Close() override;
  void EnableTimer() override;
  bool ShiftDown() override { return shift; }
  void MemoClear() override { memo_lines.Clear(); }
  void MemoAppend(const std::string& line) override { memo_lines.Append(line); }
  int MemoLineCount() override { return memo_lines.LineCount(); }
  std::string MemoLine(int n) override { return memo_lines.Line(n); }
  void MemoSetReadOnly(bool read_only) override { memo_read_only = read_only; }
  bool MemoReadOnly() override { return memo_read_only; }
  bool MemoModified() override { return memo_modified; }
  void MemoClearModified() override { memo_modified = false; }
  void MemoSetText(const std::string& text) override;
  std::string MemoText() override { return memo_lines.Text(); }
};

class FakeProfile : public Profile {
 public:
  explicit FakeProfile(FakeFileSystem& fs) : fs_(fs) {}
  // Built on the real text rules of base/settings.h over the fake files.
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;

 private:
  FakeFileSystem& fs_;
};

class FakeRegistry : public Registry {
 public:
  struct Key {
    std::map<std::string, RegistryValue> values;  // name ("" default) -> value
  };
  // Key paths as given to Set*, compared regardless of case.
  std::map<std::string, Key> current_user;
  std::map<std::string, Key> classes_root;
  int refreshes = 0;
  std::optional<std::string> refresh_error;  // Refresh throws this text

  void AddKey(RegistryRoot root, const std::string& key);
  void SetString(RegistryRoot root, const std::string& key, const std::string& name,
                 const std::string& value);
  void SetDword(RegistryRoot root, const std::string& key, const std::string& name,
                std::uint32_t value);
  void SetRaw(RegistryRoot root, const std::string& key, const std::string& name,
              std::uint32_t type, const std::string& data);

  void Refresh() override;
  bool KeyExists(RegistryRoot root, const std::string& key) override;
  std::optional<RegistryValue> Value(RegistryRoot root, const std::string& key,
                                     const std::string& name) override;

 private:
  std::map<std::string, Key>& Tree(RegistryRoot root);
  Key* Find(RegistryRoot root, const std::string& key);
};

class FakeLauncher : public Launcher {
 public:
  std::vector<LaunchRequest> started;
  std::vector<std::string> opened_folders;
  bool fail = false;  // StartDecoder reports failure

  bool StartDecoder(const LaunchRequest& request, std::string* reason) override;
  void OpenFolder(const std::string& path) override;
};

class FakeSystem : public System {
 public:
  std::string program_path = "/opt/parvonel/parvonel";
  std::vector<std::string> args;  // args[0] is argument 1
  std::optional<std::string> desktop = std::string("/home/user/Desktop");

  std::string ProgramPath() override { return program_path; }
  std::string Argument(int n) override;
  std::string DesktopDir() override;
  std::string last_resort;  // none unless a test sets it
  std::string LastResortDecoder() override { return last_resort; }
};

// Linux rules: UTF-8, "/" as the separator. `sjis_to_system` turns
// Shift_JIS header text into UTF-8 when a test sets it (the real
// conversion lives in the Linux backend); unset, text passes unchanged.
class FakeTextRules : public TextRules {
 public:
  std::function<std::string(const std::string&)> sjis_to_system;
  // Likewise for FileNameToSystem: unset, a name passes unchanged.
  std::function<std::string(const std::string&)> name_to_system;

  std::string FromUtf8(const std::string& utf8) override { return utf8; }
  std::string FromShiftJis(const std::string& sjis) override;
  std::string FileNameToSystem(const std::string& name) override;
  // Knows UTF-8, US-ASCII and ISO-8859-1 (to UTF-8); nullopt for others.
  std::optional<std::string> FromCharset(const std::string& charset, const std::string& bytes) override;
  // The fake's code page is UTF-8, as Linux's. `holds`, when set, says
  // which characters (each in UTF-8) it holds, as a Windows code page:
  // FromCharset gives "_" for any other.
  std::function<bool(const std::string&)> holds;
  std::optional<std::string> CharsetToUtf8(const std::string& charset,
                                           const std::string& bytes) override;
  std::string SystemToUtf8(const std::string& text) override { return text; }
  bool CodePageHolds(const std::string& utf8) override;
  bool CodePageHoldsEverything() override { return !holds; }
  std::string PathCase(const std::string& path) override { return path; }
  std::size_t FindChar(char c, const std::string& s) override;
  std::string FileNamePart(const std::string& path) override;
  std::string LastNameComponent(const std::string& name) override;
  // The classic rule unless a test asks for Linux's.
  LineEnds line_ends = LineEnds::kCr;
  LineEnds TextLineEnds() override { return line_ends; }
  char Separator() override { return '/'; }
  std::string ChangeExtension(const std::string& path, const std::string& ext) override;
};

// The whole fake, with an App over it.
struct FakePlatform {
  FakePlatform();

  FakeFileSystem fs;
  FakeWindow window;
  FakeProfile profile{fs};
  FakeRegistry registry;
  FakeLauncher launcher;
  FakeSystem system;
  FakeTextRules text;
  Platform platform;
  std::unique_ptr<App> app;  // rs at its process-start defaults

  // The companion files of the fake program.
  std::string SettingsPath() { return app->SettingsPath(); }
  std::string TempPath() { return app->TempPath(); }
  std::string HelpPath() { return app->HelpPath(); }
};

}  // namespace parvonel::fake
