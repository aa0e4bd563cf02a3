// The Windows backends against the real Win32 API (under Wine in CI): text
// and path rules in code page 932, the command line, files, the profile
// functions, the registry and the shell's Desktop folder; and the program's
// routines over them where the Windows rules differ from Linux.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/fixed_texts.h"
#include "decoders/choice.h"
#include "decoders/discovery.h"
#include "handlers/menu.h"
#include "platform/win32/backends.h"
#include "tests/error_of.h"
#include "tests/fake/fake_platform.h"
#include "tests/win32/win_temp_dir.h"

namespace parvonel::win32 {
namespace {

using wintest::ReadWholeFile;
using wintest::TempDir;
using wintest::WriteWholeFile;

// Shift_JIS bytes of a few characters the tests need: "ソ" ends in 0x5C
// ("\"), "ア" in 0x41 ("A").
const std::string kSo = "\x83\x5C";
const std::string kA = "\x83\x41";

TEST(Win32Setup, RunsInCodePage932) {
  // Every Shift_JIS rule below depends on it; the build runs Wine with a
  // Japanese locale.
  EXPECT_EQ(GetACP(), 932u);
}

TEST(Win32TextRules, FixedTextsReachCodePage932) {
  Win32TextRules rules;
  // "Parvonel 説明書  (Read Only)": 説 90E0, 明 96BE, 書 8F91.
  EXPECT_EQ(rules.FromUtf8(texts::kHelpCaption),
            "Parvonel \x90\xE0\x96\xBE\x8F\x91  (Read Only)");
  // The first initial line begins with two ideographic spaces, 81 40.
  EXPECT_EQ(rules.FromUtf8(texts::kInitialLine1).substr(0, 4), "\x81\x40\x81\x40");
  EXPECT_EQ(rules.FromShiftJis(kSo + "x"), kSo + "x");
}

TEST(Win32TextRules, PathCaseLowersOnlySingleByteCapitals) {
  Win32TextRules rules;
  EXPECT_EQ(rules.PathCase("C:\\Tools\\Dec.EXE"), "c:\\tools\\dec.exe");
  // The trail byte 0x41 of "ア" is no capital A.
  EXPECT_EQ(rules.PathCase("D:\\" + kA + "B.TXT"), "d:\\" + kA + "b.txt");
}

TEST(Win32TextRules, FileNamePartsAndExtensions) {
  Win32TextRules rules;
  struct Case {
    std::string path, name;
  } cases[] = {
      {"C:\\Mail\\att.txt", "att.txt"},
      {"C:att.txt", "att.txt"},         // after a drive's colon
      {"dir/att.txt", "dir/att.txt"},   // "/" is no separator of the file-name part
      {"C:\\" + kSo + ".txt", kSo + ".txt"},  // 0x5C as a trail byte is no separator
      {"att.txt", "att.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(rules.FileNamePart(c.path), c.name) << c.path;
  EXPECT_EQ(rules.LastNameComponent("..\\x/" + kSo + "y:z" + kSo), "z" + kSo);
  EXPECT_EQ(rules.ChangeExtension("C:\\Prog\\parvonel.exe", ".ini"), "C:\\Prog\\parvonel.ini");
  EXPECT_EQ(rules.ChangeExtension("C:\\a.b\\parvonel", ".txt"), "C:\\a.b\\parvonel.txt");
  EXPECT_EQ(rules.ChangeExtension("C:\\" + kSo + "\\p.exe", ".tmp"), "C:\\" + kSo + "\\p.tmp");
  // The closing quote of a Japanese name is found past a trail byte 0x22?
  // No trail byte is below 0x40, so the quote after "ソ" is found at 3.
  EXPECT_EQ(rules.FindChar('"', kSo + "\"x"), 3u);
  EXPECT_EQ(rules.Separator(), '\\');
}

TEST(Win32System, ArgumentsSplitAtBlanksAndLoseTheirQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  } cases[] = {
      {"parvonel.exe", {"parvonel.exe"}},
      {"\"C:\\Program Files\\parvonel.exe\" /m  c:\\mail.eml",
       {"C:\\Program Files\\parvonel.exe", "/m", "c:\\mail.eml"}},
      // No backslash escapes: a folder in quotes keeps its final "\".
      {"p \"C:\\My Files\\\" next", {"p", "C:\\My Files\\", "next"}},
      {"p a\"b c\"d\t e", {"p", "ab cd", "e"}},
      {"p \"\"", {"p", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.line), c.args) << c.line;

  Win32System system({"p", "one"});
  EXPECT_EQ(system.Argument(1), "one");
  EXPECT_EQ(system.Argument(2), "");
  const std::string self = system.ProgramPath();
  EXPECT_NE(self.find(":\\"), std::string::npos) << self;
  EXPECT_EQ(self.substr(self.size() - 4), ".exe");
  EXPECT_EQ(FolderOf("C:\\a\\b.exe"), "C:\\a");
}

// The wide command line as the program reads it (the test prefix runs in
// code page 932): what the code page holds comes through as it is, a
// Korean name through the short name of the file it names, and one that
// names no file is reported.
TEST(Win32System, ArgumentsOutsideTheCodePage) {
  TempDir dir;
  const std::wstring folder(dir.path().begin(), dir.path().end());
  const std::wstring korean = folder + L"\\\uD55C\uAD6D\uC5B4.txt";  // 한국어.txt
  const HANDLE h = CreateFileW(korean.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  std::wstring unusable;
  std::vector<std::string> args =
      ProgramArguments(L"p.exe /m \"\u30C6\u30B9\u30C8.eml\" \"" + korean + L"\"", &unusable);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[2], "\x83\x65\x83\x58\x83\x67.eml");  // テスト.eml in Shift_JIS
  EXPECT_TRUE(unusable.empty());
  // The short name opens the same file.
  EXPECT_EQ(args[3].find('?'), std::string::npos) << args[3];
  const HANDLE same = CreateFileA(args[3].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(same, INVALID_HANDLE_VALUE) << args[3];
  if (same != INVALID_HANDLE_VALUE) CloseHandle(same);

  // No such file, so no short name: reported, never passed on as a name.
  args = ProgramArguments(L"p.exe \"" + folder + L"\\\uC911\uAD6D\uC5B4.txt\" next", &unusable);
  EXPECT_EQ(unusable, folder + L"\\\uC911\uAD6D\uC5B4.txt");
  EXPECT_EQ(args[2], "next");
  // Only the first and never the program's own: an unusable argument 0
  // (the program in a folder of another script) is of no concern.
  unusable.clear();
  ProgramArguments(L"\\\uC911\\p.exe a", &unusable);
  EXPECT_TRUE(unusable.empty());
  // Accents the code page lacks are not replaced by look-alikes.
  EXPECT_EQ(AnsiPathOf(L"caf\u00E9-no-such-file.txt"), std::nullopt);
}

TEST(Win32FileSystem, PlainFilesFoldersAndFailures) {
  TempDir dir;
  Win32FileSystem fs;
  const std::string file = dir / "data.bin";
  const std::string content("a\0b\r\n\x1A" "end", 8);
  {
    auto out = fs.Create(file);
    out->Write(content.data(), content.size());
    out->Close();
  }
  EXPECT_EQ(fs.LookUpPlainFile(file), content.size());
  std::string back(64, '\0');
  auto in = fs.OpenRead(file);
  back.resize(in->Read(back.data(), back.size()));
  EXPECT_EQ(back, content);
  in.reset();

  EXPECT_FALSE(fs.LookUpPlainFile(dir.path()));
  EXPECT_FALSE(fs.LookUpPlainFile(dir / "missing"));
  EXPECT_FALSE(fs.LookUpPlainFile(dir / "*.bin"));  // no wildcard look-up
  const std::string hidden = dir / "hidden.txt";
  WriteWholeFile(hidden, "x");
  SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(fs.LookUpPlainFile(hidden));
  EXPECT_TRUE(fs.Exists(hidden));

  const std::string sub = dir / "out";
  EXPECT_FALSE(fs.FolderExists(sub));
  fs.CreateFolder(sub);
  EXPECT_TRUE(fs.FolderExists(sub));
  EXPECT_FALSE(fs.FolderExists(file));
  EXPECT_THROW(fs.CreateFolder(sub), PlatformError);
  // A folder named as the file: the one write that fails even as root.
  try {
    fs.Create(sub);
    ADD_FAILURE() << "created a file over a folder";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file " + sub + ": ", 0), 0u) << e.what();
  }
  EXPECT_THROW(fs.OpenRead(dir / "missing"), PlatformError);
  EXPECT_FALSE(fs.IsProgramFile(file));
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

using parvonel::testing::ErrorOf;

// A file is written under a temporary name beside it and moved into place
// only when closed: an older file stays whole until then, and a stream
// dropped without closing (an error ended the event) leaves neither a
// partial file nor its temporary file.
TEST(Win32FileSystem, WritesUnderATemporaryNameUntilClosed) {
  TempDir dir;
  Win32FileSystem fs;
  const std::string file = dir / "att.txt";
  WriteWholeFile(file, "old content");
  {
    auto out = fs.Create(file);
    out->Write("new", 3);
    const std::vector<std::string> names = Listing(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".parvonel-", 0), 0u) << names[0];
    EXPECT_EQ(names[1], "att.txt");
    EXPECT_EQ(ReadWholeFile(file), "old content");
  }
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"att.txt"});
  EXPECT_EQ(ReadWholeFile(file), "old content");

  auto out = fs.Create(file);
  out->Write("new", 3);
  out->Close();
  out->Close();  // closing twice does nothing
  EXPECT_EQ(ReadWholeFile(file), "new");
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"att.txt"});
  fs.Create(dir / "empty")->Close();
  EXPECT_EQ(fs.LookUpPlainFile(dir / "empty"), 0u);

  // A read-only file is not replaced, as it would not be written in place.
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ErrorOf([&] { fs.Create(file); }).rfind("Cannot create file " + file + ": ", 0), 0u);
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWholeFile(file), "new");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"att.txt", "empty"}));
}

// The names in a folder as they really are, in UTF-8, sorted.
std::vector<std::string> WideListing(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((Utf8ToWide(ConvertCodePage(dir, CP_ACP, CP_UTF8)) + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = WideToUtf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWide(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  char buf[64] = {};
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  return std::string(buf, got);
}

// A new file never replaces anything: it is numbered or given up, as asked,
// where a file or a folder stands at its name, which stays as it was. A
// name in the code page goes as it is, the Shift_JIS "ソ" with its 0x5C
// byte included.
TEST(Win32FileSystem, NewFilesReplaceNothing) {
  TempDir dir;
  Win32FileSystem fs;
  const std::string name = "a" + kSo + ".txt";
  WriteWholeFile(dir / name, "mine");
  CreateDirectoryA((dir / ("a" + kSo + " (1).txt")).c_str(), nullptr);
  EXPECT_EQ(fs.FreePath({dir / name}), dir / ("a" + kSo + " (2).txt"));
  auto file = fs.CreateNew({dir / name});
  file->Write("new", 3);
  EXPECT_TRUE(file->PathTaken().empty());
  file->Close();
  EXPECT_EQ(file->PathTaken(), dir / ("a" + kSo + " (2).txt"));
  EXPECT_EQ(ReadWholeFile(dir / name), "mine");
  EXPECT_EQ(ReadWholeFile(dir / ("a" + kSo + " (2).txt")), "new");
  // Given up: nothing is put down and nothing is left.
  for (const std::string& taken : {name, "a" + kSo + " (1).txt"}) {
    auto mark = fs.CreateNew({dir / taken, OnClash::kGiveUp});
    mark->Write("x", 1);
    mark->Close();
    EXPECT_TRUE(mark->PathTaken().empty());
  }
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a" + kSo + " (1).txt", "a" + kSo + " (2).txt", name}));
  auto mark = fs.CreateNew({dir / "claim", OnClash::kGiveUp});
  mark->Close();
  EXPECT_EQ(mark->PathTaken(), dir / "claim");
  EXPECT_EQ(fs.LookUpPlainFile(dir / "claim"), 0u);
}

// A name the code page cannot hold (Korean, and "é" under code page 932)
// is written under that very name, through the wide-character calls,
// numbered where it is taken, with nothing left under the "_" form that
// the code page shows and the messages name.
TEST(Win32FileSystem, NamesTheCodePageCannotHold) {
  TempDir dir;
  Win32FileSystem fs;
  const std::string folder = dir.path() + "\\";
  for (const std::string name : {"한국어.txt", "café-naïve.txt"}) {
    SCOPED_TRACE(name);
    const std::string shown = ConvertCodePage(name, CP_UTF8, CP_ACP, "_");
    const NewFileSpec spec(folder + shown, OnClash::kNumber, name);
    for (int n = 0; n < 2; ++n) {
      const std::string expected = folder + NumberedName(shown, n);
      EXPECT_EQ(fs.FreePath(spec), expected);
      auto out = fs.CreateNew(spec);
      out->Write(n == 0 ? "first" : "second", n == 0 ? 5 : 6);
      out->Close();
      EXPECT_EQ(out->PathTaken(), expected);
    }
    const std::wstring wide_folder = Utf8ToWide(ConvertCodePage(folder, CP_ACP, CP_UTF8));
    EXPECT_EQ(ReadWide(wide_folder + Utf8ToWide(name)), "first");
    EXPECT_EQ(ReadWide(wide_folder + Utf8ToWide(NumberedName(name, 1))), "second");
    EXPECT_EQ(WideListing(dir.path()), (std::vector<std::string>{NumberedName(name, 1), name}));
    auto mark = fs.CreateNew({folder + shown, OnClash::kGiveUp, name});
    mark->Close();
    EXPECT_TRUE(mark->PathTaken().empty());
    EXPECT_EQ(WideListing(dir.path()).size(), 2u);
    EXPECT_TRUE(DeleteFileW((wide_folder + Utf8ToWide(name)).c_str()));
    EXPECT_TRUE(DeleteFileW((wide_folder + Utf8ToWide(NumberedName(name, 1))).c_str()));
  }
  // A folder stands at the real name: the file goes beside it.
  const std::wstring sub = Utf8ToWide(ConvertCodePage(folder, CP_ACP, CP_UTF8)) + L"\xD55C.txt";
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  auto out = fs.CreateNew({folder + "_.txt", OnClash::kNumber, "\xED\x95\x9C.txt"});
  out->Close();
  EXPECT_EQ(out->PathTaken(), folder + "_ (1).txt");
  EXPECT_EQ(WideListing(dir.path()), (std::vector<std::string>{"\xED\x95\x9C (1).txt", "\xED\x95\x9C.txt"}));
  EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));
  EXPECT_EQ(ErrorOf([&] { fs.CreateNew({folder + "_.txt", OnClash::kNumber, "a\\b.txt"}); })
                .rfind("Cannot create file " + folder + "_.txt: ", 0),
            0u);
}

// A file reached through its short name, because the code page cannot hold
// its own, tells its real name; one the code page holds tells none.
TEST(Win32FileSystem, TheRealNameOfAFileReachedByItsShortName) {
  TempDir dir;
  Win32FileSystem fs;
  const std::wstring wide_folder = Utf8ToWide(ConvertCodePage(dir.path(), CP_ACP, CP_UTF8)) + L"\\";
  const std::wstring korean = wide_folder + Utf8ToWide("한국어.b64");
  const HANDLE h = CreateFileW(korean.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  const std::optional<std::string> short_path = AnsiPathOf(korean);
  ASSERT_TRUE(short_path.has_value());
  EXPECT_EQ(fs.Utf8NameOf(*short_path), "한국어.b64");
  WriteWholeFile(dir / ("plain" + kSo + ".b64"), "x");
  EXPECT_EQ(fs.Utf8NameOf(dir / ("plain" + kSo + ".b64")), "");
  EXPECT_EQ(fs.Utf8NameOf(dir / "missing.b64"), "");
  EXPECT_TRUE(DeleteFileW(korean.c_str()));
}

// A process of the test program itself, started suspended; `ended` lets
// it end at once.
PROCESS_INFORMATION StartSelf(bool ended) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                      &pi)) {
    ADD_FAILURE() << "cannot start " << WideToUtf8(self);
    return pi;
  }
  if (ended) {
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
  }
  return pi;
}

// Temporary files that a killed run left (named as the file system names
// them, still marked unfinished, of a process that has ended) are removed
// the first time a new file is made in their folder. A running process's
// file, a finished file of such a name (a mail may name a part so) and
// anything else stay, and so does a file that a running process took over
// after it started (the decoder moves the program's temporary file aside
// so): the file was made before the process, but marked after.
TEST(Win32FileSystem, TemporariesOfAKilledRunAreRemoved) {
  TempDir dir;
  WriteWholeFile(dir / "parvonel.tmp", "made before the process that takes it");
  Sleep(50);
  const PROCESS_INFORMATION dead = StartSelf(true);
  const PROCESS_INFORMATION live = StartSelf(false);
  const std::string d = std::to_string(dead.dwProcessId), l = std::to_string(live.dwProcessId);
  const std::string taken = ".parvonel-" + l + "-0.part";
  EXPECT_TRUE(MoveFileExA((dir / "parvonel.tmp").c_str(), (dir / taken).c_str(), 0));
  MarkUnfinished(dir / taken);
  struct Entry {
    std::string name;
    bool unfinished;
    bool stays;
  } entries[] = {
      {".parvonel-" + d + "-1.part", true, false},
      {".parvonel-" + d + "-2.part", false, true},
      {".parvonel-" + l + "-1.part", true, true},
      {".parvonel-" + d + "-x.part", true, true},
      {"parvonel-" + d + "-1.part", true, true},
  };
  std::vector<std::string> staying = {taken};
  for (const Entry& e : entries) {
    WriteWholeFile(dir / e.name, "left");
    if (e.unfinished) SetFileAttributesA((dir / e.name).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (e.stays) staying.push_back(e.name);
  }
  Win32FileSystem fs;
  auto file = fs.CreateNew({dir / "new.txt"});
  // Its own temporary file is marked unfinished while it is written.
  bool marked = false;
  for (const std::string& name : Listing(dir.path())) {
    const DWORD a = GetFileAttributesA((dir / name).c_str());
    if (name.rfind(".parvonel-" + std::to_string(GetCurrentProcessId()) + "-", 0) == 0) {
      marked = (a & FILE_ATTRIBUTE_SYSTEM) != 0;
    }
  }
  EXPECT_TRUE(marked);
  file->Close();
  EXPECT_EQ(GetFileAttributesA((dir / "new.txt").c_str()) & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN), 0u);
  staying.push_back("new.txt");
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(Listing(dir.path()), staying);
  TerminateProcess(live.hProcess, 0);
  for (const PROCESS_INFORMATION& pi : {dead, live}) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

// A raw name from a mail: whole UTF-8 beyond ASCII is read as UTF-8 (into
// code page 932, "_" for what it lacks); anything else, Shift_JIS above
// all, stays the code page's own bytes.
TEST(Win32TextRules, RawNamesInUtf8) {
  Win32TextRules rules;
  const struct {
    std::string raw, system;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"テスト.txt", "\x83\x65\x83\x58\x83\x67.txt"},
      {"caf\xC3\xA9 \xE3\x83\x86.txt", "caf_ \x83\x65.txt"},
      {"\x83\x65\x83\x58\x83\x67.txt", "\x83\x65\x83\x58\x83\x67.txt"},  // Shift_JIS
      {"\xB1\xB2.txt", "\xB1\xB2.txt"},  // half-width katakana in Shift_JIS
      {"caf\xE9.txt", "caf\xE9.txt"},      // Latin-1: not UTF-8
      {"\xE3\x83.txt", "\xE3\x83.txt"},    // UTF-8 cut short
  };
  for (const auto& c : cases) EXPECT_EQ(rules.FileNameToSystem(c.raw), c.system) << c.raw;
}

// Code page 932 lacks Korean and "é": such a name is held only as UTF-8,
// and its code-page form has "_" where a best-fit look-alike ("e") would
// hide the loss.
TEST(Win32TextRules, NamesOutsideTheCodePage) {
  Win32TextRules rules;
  struct Case {
    const char* charset;
    std::string bytes;
    std::string system;  // FromCharset
    std::string utf8;    // CharsetToUtf8
    bool held;
  } cases[] = {
      {"utf-8", "plain.txt", "plain.txt", "plain.txt", true},
      {"utf-8", "テ.txt", "\x83\x65.txt", "テ.txt", true},
      {"utf-8", "한국어.txt", "___.txt", "한국어.txt", false},
      {"iso-8859-1", "caf\xE9.txt", "caf_.txt", "café.txt", false},
      {"euc-kr", "\xC7\xD1.txt", "_.txt", "한.txt", false},
      // A byte UTF-8 does not allow is replaced; the rest of the name stays.
      {"utf-8", "my notes\xFF.txt", "my notes_.txt", "my notes\uFFFD.txt", false},
      {"utf-8", "\xC3(\xE3\x83\x86.txt", "\x5F(\x83\x65.txt", "\uFFFD(テ.txt", false},
      // So in the double-byte code pages: a lead byte before a byte that
      // is no trail byte.
      {"shift_jis", "\x83\x65\x83 .txt", "\x83\x65_ .txt", "テ\uFFFD .txt", false},
      {"euc-kr", "\xC7\xD1\xC7.txt", "__.txt", "한\uFFFD.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(rules.FromCharset(c.charset, c.bytes), c.system);
    EXPECT_EQ(rules.CharsetToUtf8(c.charset, c.bytes), c.utf8);
    EXPECT_EQ(rules.CodePageHolds(c.utf8), c.held);
    if (c.held) {
      EXPECT_EQ(rules.SystemToUtf8(c.system), c.utf8);
    }
  }
  EXPECT_EQ(rules.CharsetToUtf8("x-unknown", "a"), std::nullopt);
  // Names the code page loses stand above: their UTF-8 forms are needed.
  EXPECT_FALSE(rules.CodePageHoldsEverything());
}

// Links made by the test run on the Linux side (Wine cannot make them):
// a link to a file outside, one to a folder outside and a dangling one. Wine
// shows a link to a folder as a reparse point, which is refused, and a link
// to a file as the file itself, which the move replaces: either way,
// nothing outside changes.
TEST(Win32FileSystem, NothingIsWrittenThroughALink) {
  const char* links_env = std::getenv("PARVONEL_TEST_LINKS");
  if (!links_env) GTEST_SKIP() << "PARVONEL_TEST_LINKS names no folder of links (set by ctest)";
  const std::string links = links_env;
  const std::string outside = links + "\\..\\outside";
  ASSERT_EQ(ReadWholeFile(outside + "\\victim"), "keep");
  Win32FileSystem fs;
  for (const char* name : {"file_link", "dangling"}) {
    auto out = fs.Create(links + "\\" + name);
    out->Write("new", 3);
    out->Close();
    EXPECT_EQ(ReadWholeFile(links + "\\" + name), "new") << name;
  }
  const std::string folder_link = links + "\\folder_link";
  EXPECT_EQ(ErrorOf([&] { fs.Create(folder_link); }),
            "Cannot create file " + folder_link +
                ": a symbolic link or other reparse point stands in its place");
  EXPECT_EQ(ErrorOf([&] { Win32Profile().WriteString(folder_link, "Program", "Key", "v"); }),
            "Unable to write to " + folder_link +
                ": a symbolic link or other reparse point stands in its place");
  EXPECT_EQ(ReadWholeFile(outside + "\\victim"), "keep");
  EXPECT_EQ(Listing(outside), std::vector<std::string>{"victim"});
}

TEST(Win32Profile, ReadsWithTheProfileRules) {
  TempDir dir;
  const std::string ini = dir / "parvonel.ini";
  WriteWholeFile(ini,
                 "[Other]\r\nShiftProg=wrong\r\n"
                 "[program]\r\nshiftprog =  \"C:\\Dec\\dec.exe\"  \r\nDebugMode=x1F\r\n"
                 "AutoClose=$0\r\nLong=" + std::string(3000, 'v') + "\r\n");
  Win32Profile profile;
  EXPECT_EQ(profile.ReadString(ini, "Program", "ShiftProg", "-"), "C:\\Dec\\dec.exe");
  EXPECT_EQ(profile.ReadString(ini, "Program", "Missing", "dflt"), "dflt");
  EXPECT_EQ(profile.ReadString(dir / "none.ini", "Program", "ShiftProg", "dflt"), "dflt");
  EXPECT_EQ(profile.ReadString(ini, "Program", "Long", "").size(), 2047u);
  // Integers are read as strings and parsed by the program's own rule,
  // which takes the x and $ prefixes that the system's integer read does not.
  EXPECT_EQ(ProfileParseInt(profile.ReadString(ini, "Program", "DebugMode", "")), 31);
  EXPECT_EQ(ProfileParseInt(profile.ReadString(ini, "Program", "AutoClose", "")), 0);
}

TEST(Win32Profile, WritesCreateFileSectionAndKeyAndReportFailure) {
  TempDir dir;
  const std::string ini = dir / "new.ini";
  Win32Profile profile;
  profile.WriteString(ini, "Program", "ShiftProg", "c:\\tools\\dec.exe");
  EXPECT_EQ(profile.ReadString(ini, "Program", "ShiftProg", ""), "c:\\tools\\dec.exe");
  EXPECT_NE(ReadWholeFile(ini).find("[Program]"), std::string::npos);
  // Another key and section keep what is there.
  profile.WriteString(ini, "Program", "DebugMode", "2");
  profile.WriteString(ini, "Other", "Key", "v");
  EXPECT_EQ(profile.ReadString(ini, "Program", "ShiftProg", ""), "c:\\tools\\dec.exe");
  EXPECT_EQ(profile.ReadString(ini, "Other", "Key", ""), "v");

  for (const std::string& bad : {std::string("a\r\nb"), std::string("a\nb"), std::string("a\0b", 3)}) {
    try {
      profile.WriteString(ini, "Program", "ShiftProg", bad);
      ADD_FAILURE() << "wrote a value with a line break or NUL";
    } catch (const PlatformError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini);
    }
  }
  EXPECT_EQ(profile.ReadString(ini, "Program", "ShiftProg", ""), "c:\\tools\\dec.exe");
  // A folder where the file should be.
  CreateDirectoryA((dir / "folder.ini").c_str(), nullptr);
  EXPECT_THROW(profile.WriteString(dir / "folder.ini", "Program", "ShiftProg", "x"), PlatformError);
}

// A settings file past the size limit is refused, not read at every start.
TEST(Win32Profile, RefusesASettingsFileOverTheSizeLimit) {
  TempDir dir;
  const std::string ini = dir / "parvonel.ini";
  WriteWholeFile(ini, "[Program]\r\nShiftProg=x\r\n");
  const HANDLE h = CreateFileA(ini.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(kMaxSettingsFile) + 1;
  ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
  Win32Profile profile;
  const std::string expected = "Settings file " + ini + " is too large";
  EXPECT_EQ(ErrorOf([&] { profile.ReadString(ini, "Program", "ShiftProg", ""); }), expected);
  EXPECT_EQ(ErrorOf([&] { profile.WriteString(ini, "Program", "ShiftProg", "y"); }), expected);
}

// Keys written by a test under both roots, removed at its end.
class RegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quimbo");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ParvonelTest");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "EoDecompressor");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "StuffItEncoded");
  }
  static void Set(HKEY root, const std::string& key, const char* name, DWORD type,
                  const std::string& data) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  static std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
};

TEST_F(RegistryTest, ValuesOfEachTypeComeBackAsStored) {
  const std::string key = "Software\\ParvonelTest";
  Set(HKEY_CURRENT_USER, key, nullptr, REG_SZ, std::string("default\0", 8));
  Set(HKEY_CURRENT_USER, key, "expand", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9));
  Set(HKEY_CURRENT_USER, key, "dword", REG_DWORD, Dword(7));
  Set(HKEY_CURRENT_USER, key, "raw", REG_BINARY, "\x01\x02");
  Set(HKEY_CURRENT_USER, key, "qword", REG_QWORD, std::string(8, '\x01'));
  Set(HKEY_CURRENT_USER, key, "big", REG_SZ, std::string(1000, 'b') + '\0');
  Win32Registry reg;
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::CurrentUser, "software\\parvonelTEST"));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::CurrentUser, "Software\\ParvonelTest\\none"));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::ClassesRoot, key));
  struct Case {
    const char* name;
    std::uint32_t type;
    std::string data;
  } cases[] = {
      {"", kRegSz, std::string("default\0", 8)},
      {"expand", kRegExpandSz, std::string("%TEMP%\\x\0", 9)},
      {"dword", kRegDword, Dword(7)},
      {"raw", kRegBinary, "\x01\x02"},
      {"qword", kRegQword, std::string(8, '\x01')},
      {"big", kRegSz, std::string(1000, 'b') + '\0'},
  };
  for (const Case& c : cases) {
    const auto v = reg.Value(RegistryRoot::CurrentUser, key, c.name);
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(v->type, c.type) << c.name;
    EXPECT_EQ(v->data, c.data) << c.name;
  }
  EXPECT_FALSE(reg.Value(RegistryRoot::CurrentUser, key, "missing"));
  EXPECT_FALSE(reg.Value(RegistryRoot::CurrentUser, key + "\\none", ""));
}

// The program's own path for routines run over the real backends: the
// companion files and the program's base name follow it.
class PlacedSystem : public Win32System {
 public:
  explicit PlacedSystem(std::string program, std::vector<std::string> args = {"p"})
      : Win32System(std::move(args)), program_(std::move(program)) {}
  std::string ProgramPath() override { return program_; }

 private:
  std::string program_;
};

struct Win32App {
  explicit Win32App(std::string program, std::vector<std::string> args = {"p"})
      : system(std::move(program), std::move(args)) {}
  fake::FakeWindow window;
  Win32FileSystem fs;
  Win32Profile profile;
  Win32Registry registry;
  fake::FakeLauncher launcher;
  PlacedSystem system;
  Win32TextRules text;
  Platform platform{window, fs, profile, registry, launcher, system, text};
  App app{platform};
};

TEST_F(RegistryTest, DiscoveryReadsTheRealRegistryAndDesktop) {
  Set(HKEY_CURRENT_USER, "Software\\Quimbo\\Vostrel", nullptr, REG_SZ, "C:\\Arc\\arc.exe");
  Set(HKEY_CURRENT_USER, "Software\\Quimbo\\Vostrel\\m_tbsExtract1", "m_rdbSpecifiedFolder",
      REG_DWORD, Dword(1));
  Set(HKEY_CURRENT_USER, "Software\\Quimbo\\Vostrel\\m_tbsExtract1", "m_edtExtractDir", REG_SZ,
      "D:\\Out\\");
  Set(HKEY_CLASSES_ROOT, "EoDecompressor\\shell\\open\\command", nullptr, REG_SZ, "");
  Set(HKEY_CLASSES_ROOT, "StuffItEncoded\\shell\\open\\command", nullptr, REG_SZ,
      "\"C:\\Bin Hex\\bh.exe\" \"%1\" /q");
  Win32App w("C:\\Prog\\Parvonel.v2.exe");
  DiscoverDecoders(w.app);
  EXPECT_EQ(w.app.rs.ArchiverProg, "C:\\Arc\\arc.exe");
  EXPECT_EQ(w.app.rs.ExtractDir, "D:\\Out\\Parvonel\\");
  EXPECT_EQ(w.app.rs.AssocProg, "\"C:\\Bin Hex\\bh.exe\"");

  // Not 1: the Desktop folder, as the shell gives it.
  Set(HKEY_CURRENT_USER, "Software\\Quimbo\\Vostrel\\m_tbsExtract1", "m_rdbSpecifiedFolder",
      REG_DWORD, Dword(2));
  DiscoverDecoders(w.app);
  const std::string desktop = w.system.DesktopDir();
  EXPECT_EQ(w.app.rs.ExtractDir, desktop + "\\Parvonel\\");

  // A default value stored as raw bytes: the string read's error.
  Set(HKEY_CURRENT_USER, "Software\\Quimbo\\Vostrel", nullptr, REG_BINARY, "\x01");
  try {
    DiscoverDecoders(w.app);
    ADD_FAILURE() << "a binary default value was read as a string";
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for ''");
  }
  // The archiver's key without its subkey and without the integer.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quimbo");
  Set(HKEY_CURRENT_USER, "Software\\Quimbo\\Vostrel", nullptr, REG_SZ, "arc");
  try {
    DiscoverDecoders(w.app);
    ADD_FAILURE() << "a missing integer was read";
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "Failed to get data for 'm_rdbSpecifiedFolder'");
  }
}

TEST(Win32Desktop, IsTheShellsFolderWithoutTrailingBackslash) {
  Win32System system({"p"});
  const std::string desktop = system.DesktopDir();
  ASSERT_FALSE(desktop.empty());
  EXPECT_NE(desktop.back(), '\\');
  EXPECT_TRUE(Win32FileSystem().FolderExists(desktop)) << desktop;
  EXPECT_EQ(AfterLastSeparator(desktop, "\\"), "Desktop");
}

// The Windows rules where Linux has its own: the command line's file and a
// registered program are lower-cased, the IniFile path too.
TEST(Win32Rules, PathsAreLowerCasedWhereTheProgramSaysSo) {
  TempDir dir;
  const std::string program = dir / "Parvonel.exe";
  {
    Win32App w(program, {"p", "C:\\Mail\\ATT.TXT"});
    w.profile.WriteString(w.app.SettingsPath(), "Program", "AutoClose", "0");
    w.window.on_message = [](const std::string&) {};
    // No decoder is known: the dispatch stops at its message, after the
    // caption names the file in the case that reached it.
    ShowUp(w.app);
    EXPECT_EQ(w.app.rs.TargetFile, "c:\\mail\\att.txt");
    EXPECT_EQ(w.window.caption, "Parvonel  att.txt");
  }
  {
    Win32App w(program);
    w.app.rs.TargetFile = "C:\\Tools\\My Dec.EXE";
    RegisterDecoder(w.app);
    const std::string ini = ReadWholeFile(dir / "Parvonel.ini");
    EXPECT_NE(ini.find("ShiftProg=c:\\tools\\my dec.exe"), std::string::npos) << ini;
    EXPECT_EQ(w.window.memo().at(4), "   c:\\tools\\my dec.exe");
  }
  {
    // Found under the lower-cased path, which the caption shows.
    Win32App w(program);
    IniFile1Click(w.app);
    const std::string shown = w.text.PathCase(dir / "Parvonel.ini");
    EXPECT_EQ(w.app.rs.EditFile, shown);
    EXPECT_EQ(w.window.caption, "Parvonel  " + shown + w.text.FromUtf8(texts::kEditableSuffix));
  }
}

}  // namespace
}  // namespace parvonel::win32
