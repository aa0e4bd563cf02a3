#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/posix/filesystem.h"
#include "tests/backend/temp_dir.h"
#include "tests/backend/unprivileged.h"
#include "tests/error_of.h"

namespace parvonel {
namespace {

using testing::ErrorOf;
using testing::RunUnprivileged;
using testing::TempDir;

std::string ReadAll(InputStream& in, std::size_t chunk) {
  std::string out;
  std::string buf(chunk, '\0');
  for (;;) {
    const std::size_t n = in.Read(buf.data(), buf.size());
    if (n == 0) return out;
    out.append(buf.data(), n);
  }
}

TEST(PosixFileSystem, LookUpFindsRegularFilesOnly) {
  TempDir dir;
  posix::PosixFileSystem fs;
  const std::string file = dir.Write("a.txt", "12345");
  const std::string empty = dir.Write("empty", "");
  ::symlink(file.c_str(), (dir / "link").c_str());
  ::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str());
  ::mkfifo((dir / "pipe").c_str(), 0600);
  ::mkdir((dir / "folder").c_str(), 0700);

  struct Case {
    std::string path;
    std::optional<std::uint64_t> size;
    bool exists;
    bool folder;
  } cases[] = {
      {file, 5, true, false},
      {empty, 0, true, false},
      {dir / "link", 5, true, false},
      // A link that leads nowhere still holds its name.
      {dir / "dangling", std::nullopt, true, false},
      {dir / "pipe", std::nullopt, true, false},
      {dir / "folder", std::nullopt, true, true},
      {dir / "missing", std::nullopt, false, false},
      {"/dev/null", std::nullopt, true, false},
      {"", std::nullopt, false, false},
      {std::string(file + std::string(1, '\0') + "x"), std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs.LookUpPlainFile(c.path), c.size) << c.path;
    EXPECT_EQ(fs.Exists(c.path), c.exists) << c.path;
    EXPECT_EQ(fs.FolderExists(c.path), c.folder) << c.path;
  }
}

TEST(PosixFileSystem, ReadsAndWritesEveryByte) {
  TempDir dir;
  posix::PosixFileSystem fs;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  const std::string path = dir / "名前 with blank.bin";
  auto out = fs.Create(path);
  out->Write(bytes.data(), 100);
  out->Write(bytes.data() + 100, bytes.size() - 100);
  out->Close();
  out->Close();  // closing twice does nothing
  EXPECT_EQ(TempDir::Read(path), bytes);
  auto in = fs.OpenRead(path);
  EXPECT_EQ(ReadAll(*in, 4096), bytes);

  // Create empties an existing file.
  fs.Create(path)->Close();
  EXPECT_EQ(TempDir::Read(path), "");
}

TEST(PosixFileSystem, ErrorsNameThePathAndTheReason) {
  TempDir dir;
  posix::PosixFileSystem fs;
  ::mkdir((dir / "folder").c_str(), 0700);
  const std::string nul_path = dir / std::string("a\0b", 3);

  EXPECT_EQ(ErrorOf([&] { fs.OpenRead(dir / "missing"); }),
            "Cannot open file " + (dir / "missing") + ": No such file or directory");
  EXPECT_EQ(ErrorOf([&] { fs.OpenRead(dir / "folder"); }),
            "Cannot open file " + (dir / "folder") + ": Is a directory");
  EXPECT_EQ(ErrorOf([&] { fs.Create(dir / "no/such/file"); }),
            "Cannot create file " + (dir / "no/such/file") + ": No such file or directory");
  EXPECT_EQ(ErrorOf([&] { fs.Create(dir / "folder"); }),
            "Cannot create file " + (dir / "folder") + ": Is a directory");
  EXPECT_EQ(ErrorOf([&] { fs.OpenRead(nul_path); }),
            "Cannot open file " + (dir / "a\\0b") + ": the path holds a NUL byte");
  EXPECT_EQ(ErrorOf([&] { fs.Create(nul_path); }),
            "Cannot create file " + (dir / "a\\0b") + ": the path holds a NUL byte");
  // Nothing was created under the name cut at the NUL byte.
  EXPECT_FALSE(fs.Exists(dir / "a"));

  const std::string locked = dir.Write("locked", "x");
  ::chmod(locked.c_str(), 0);
  EXPECT_EQ(RunUnprivileged(dir, [&] { return ErrorOf([&] { fs.OpenRead(locked); }); }),
            "Cannot open file " + locked + ": Permission denied");
}

// Everything in `dir` but the names given.
std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A write that fails half-way (here: past a file size limit, in a child so
// the limit stays there) leaves neither a partial file under the name nor
// its temporary file, and an older file of that name untouched.
TEST(PosixFileSystem, FailedWriteLeavesNoPartialFile) {
  TempDir dir;
  const std::string old_file = dir.Write("old.txt", "old content");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim{1 << 16, 1 << 16};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    posix::PosixFileSystem fs;
    const std::string big(1 << 17, 'x');
    int failures = 0;
    for (const std::string& path : {dir / "new.bin", old_file}) {
      auto out = fs.Create(path);
      const std::string error = ErrorOf([&] { out->Write(big.data(), big.size()); });
      if (error == "Cannot write file " + path + ": File too large") ++failures;
    }
    ::_exit(failures == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(TempDir::Read(old_file), "old content");

  // Abandoned without Close(): the same.
  posix::PosixFileSystem fs;
  {
    auto out = fs.Create(old_file);
    out->Write("new", 3);
    EXPECT_EQ(TempDir::Read(old_file), "old content");
  }
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(TempDir::Read(old_file), "old content");
}

// A symbolic link left in the folder (by an archive unpacked there, say)
// is never written through, wherever it points; the file it points at
// stays as it was, and so does the link.
TEST(PosixFileSystem, CreateNeverWritesThroughALink) {
  TempDir dir;
  TempDir elsewhere;
  posix::PosixFileSystem fs;
  const std::string target = elsewhere.Write("victim", "keep me");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "x").c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere / "new").c_str(), (dir / "dangling").c_str()), 0);
  for (const std::string name : {"x", "dangling"}) {
    EXPECT_EQ(ErrorOf([&] { fs.Create(dir / name); }),
              "Cannot create file " + (dir / name) + ": a symbolic link stands in its place");
  }
  EXPECT_EQ(TempDir::Read(target), "keep me");
  EXPECT_FALSE(fs.Exists(elsewhere / "new"));
  struct stat st;
  ASSERT_EQ(::lstat((dir / "x").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"dangling", "x"}));
  // A pipe or device is refused rather than replaced.
  EXPECT_EQ(ErrorOf([&] { fs.Create("/dev/full"); }),
            "Cannot create file /dev/full: not a plain file");
}

// Replacing a file, small (renamed over the old one) or large (names traded
// with the old one, which is then removed): the new bytes under the name,
// the old mode kept, and nothing else left in the folder.
TEST(PosixFileSystem, ReplacingLeavesTheNewFileAlone) {
  TempDir dir;
  posix::PosixFileSystem fs;
  for (const std::size_t size : {std::size_t{100}, std::size_t{3} << 20}) {
    const std::string path = dir.Write("f", "old content");
    ::chmod(path.c_str(), 0640);
    std::string bytes(size, 'n');
    bytes.back() = 'e';
    auto out = fs.Create(path);
    out->Write(bytes.data(), bytes.size());
    out->Close();
    EXPECT_EQ(TempDir::Read(path), bytes) << size;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << size;
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"f"}) << size;
  }
}

// A replaced file keeps its permission bits; one the user may not write
// stays as it is; a folder the user may not add to still lets him write a
// file of his own there in place.
TEST(PosixFileSystem, ReplacingKeepsModeAndHonoursPermissions) {
  TempDir dir;
  posix::PosixFileSystem fs;
  const std::string own = dir.Write("own", "a");
  ::chmod(own.c_str(), 0640);
  auto out = fs.Create(own);
  out->Write("b", 1);
  out->Close();
  struct stat st;
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(TempDir::Read(own), "b");

  const std::string locked = dir.Write("locked", "stays");
  ::chmod(locked.c_str(), 0444);
  EXPECT_EQ(RunUnprivileged(dir, [&] { return ErrorOf([&] { fs.Create(locked); }); }),
            "Cannot create file " + locked + ": Permission denied");
  EXPECT_EQ(TempDir::Read(locked), "stays");

  ::mkdir((dir / "closed").c_str(), 0755);
  const std::string inside = dir.Write("closed/open.tmp", "old");
  ::chmod(inside.c_str(), 0666);
  ::chmod((dir / "closed").c_str(), 0555);
  EXPECT_EQ(RunUnprivileged(dir, [&] {
              return ErrorOf([&] {
                auto o = fs.Create(inside);
                o->Write("new", 3);
                o->Close();
              });
            }),
            "");
  ::chmod((dir / "closed").c_str(), 0755);
  EXPECT_EQ(TempDir::Read(inside), "new");
}

// A new file never replaces anything: it is numbered or given up, as asked,
// wherever a file, folder or link (also a dangling one) stands at its name,
// and whatever stood there is left as it was. A mark that is given up
// leaves no temporary file, and one that is set is for its owner alone.
// Both ways of keeping a file until it is complete do the same; only the
// temporary name shows in the folder meanwhile.
TEST(PosixFileSystem, CreateNewReplacesNothing) {
  using Pending = posix::PosixFileSystem::PendingFiles;
  struct Case {
    const char* name;
    const char* standing;  // "", "file", "folder", "link"
    OnClash on_clash;
    const char* taken;     // "" when given up
  } cases[] = {
      {"a free name", "", OnClash::kNumber, "n.txt"},
      {"a free name, as a mark", "", OnClash::kGiveUp, "n.txt"},
      {"a file there", "file", OnClash::kNumber, "n (1).txt"},
      {"a folder there", "folder", OnClash::kNumber, "n (1).txt"},
      {"a dangling link there", "link", OnClash::kNumber, "n (1).txt"},
      {"a file there, as a mark", "file", OnClash::kGiveUp, ""},
      {"a folder there, as a mark", "folder", OnClash::kGiveUp, ""},
      {"a dangling link there, as a mark", "link", OnClash::kGiveUp, ""},
  };
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const Pending pending : {Pending::kUnnamed, Pending::kTemporaryName}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (pending == Pending::kUnnamed ? ", unnamed" : ", temporary name"));
      TempDir dir;
      const std::string standing = c.standing;
      if (standing == "file") dir.Write("n.txt", "mine");
      if (standing == "folder") std::filesystem::create_directory(dir / "n.txt");
      if (standing == "link") std::filesystem::create_symlink(dir / "nowhere", dir / "n.txt");
      posix::PosixFileSystem fs(pending);
      auto file = fs.CreateNew({dir / "n.txt", c.on_clash});
      file->Write("new", 3);
      EXPECT_TRUE(file->PathTaken().empty());
      const std::vector<std::string> meanwhile = Listing(dir);
      const std::size_t before = standing.empty() ? 0 : 1;
      if (pending == Pending::kUnnamed) {
        EXPECT_EQ(meanwhile.size(), before);
      } else {
        ASSERT_EQ(meanwhile.size(), before + 1);
        EXPECT_EQ(meanwhile[0].rfind(".parvonel-", 0), 0u) << meanwhile[0];
      }
      file->Close();
      const std::string taken = c.taken;
      EXPECT_EQ(file->PathTaken(), taken.empty() ? "" : dir / taken);
      std::vector<std::string> expected;
      if (!standing.empty()) expected.push_back("n.txt");
      if (!taken.empty() && taken != "n.txt") expected.push_back(taken);
      if (standing.empty()) expected.push_back("n.txt");
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Listing(dir), expected);
      if (standing == "file") {
        EXPECT_EQ(TempDir::Read(dir / "n.txt"), "mine");
      }
      if (standing == "link") {
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "n.txt"));
      }
      if (taken.empty()) continue;
      EXPECT_EQ(TempDir::Read(dir / taken), "new");
      struct stat st;
      ASSERT_EQ(::lstat((dir / taken).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.on_clash == OnClash::kGiveUp ? 0600u : (0666u & ~mask));
    }
  }
}

// A folder or a link put at the name while the file is written is not
// replaced either, and a file abandoned or cut off by a kill leaves
// nothing: with a file without a name even a kill -9 leaves no trace.
TEST(PosixFileSystem, NewFileSwappedOrKilledLeavesNothing) {
  using Pending = posix::PosixFileSystem::PendingFiles;
  for (const Pending pending : {Pending::kUnnamed, Pending::kTemporaryName}) {
    SCOPED_TRACE(pending == Pending::kUnnamed ? "unnamed" : "temporary name");
    TempDir dir;
    posix::PosixFileSystem fs(pending);
    {
      auto file = fs.CreateNew({dir / "f.bin", OnClash::kGiveUp});
      file->Write("new", 3);
      std::filesystem::create_directory(dir / "f.bin");
      file->Close();
      EXPECT_EQ(file->PathTaken(), "");
      auto linked = fs.CreateNew({dir / "l.bin", OnClash::kNumber});
      linked->Write("new", 3);
      std::filesystem::create_symlink(dir / "f.bin", dir / "l.bin");
      linked->Close();
      EXPECT_EQ(linked->PathTaken(), dir / "l (1).bin");
      auto abandoned = fs.CreateNew({dir / "a.bin", OnClash::kNumber});
      abandoned->Write("half", 4);
    }
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"f.bin", "l (1).bin", "l.bin"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "f.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "l.bin"));

    TempDir killed;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      posix::PosixFileSystem child_fs(pending);
      auto file = child_fs.CreateNew({killed / "k.bin", OnClash::kNumber});
      file->Write("half", 4);
      (void)::write(ready[1], "w", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char got;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::vector<std::string> left = Listing(killed);
    if (pending == Pending::kUnnamed) {
      EXPECT_TRUE(left.empty());
    } else {
      // What a killed run leaves under a temporary name goes with the
      // next file made there.
      EXPECT_EQ(left.size(), 1u);
      auto next = fs.CreateNew({killed / "next.bin", OnClash::kNumber});
      next->Close();
      EXPECT_EQ(Listing(killed), std::vector<std::string>{"next.bin"});
    }
  }
}

// Of processes that set the same mark at once, exactly one does.
TEST(PosixFileSystem, OfMarksSetAtOnceOneTakes) {
  TempDir dir;
  const std::string mark = dir / "claim";
  constexpr int kProcesses = 8;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[1]);
      char go;
      (void)::read(ready[0], &go, 1);  // all start when the pipe closes
      posix::PosixFileSystem fs;
      auto file = fs.CreateNew({mark, OnClash::kGiveUp});
      const std::string text = std::to_string(::getpid());
      file->Write(text.data(), text.size());
      file->Close();
      ::_exit(file->PathTaken() == mark ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(ready[0]);
  ::close(ready[1]);
  int took = 0;
  std::string winner;
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) {
      ++took;
      winner = std::to_string(pid);
    }
  }
  EXPECT_EQ(took, 1);
  EXPECT_EQ(TempDir::Read(mark), winner);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"claim"});
}

// A name that the path gives only in another form takes its real name in
// the path's folder; the path's own name is what PathTaken() and FreePath()
// show, numbered as the real name is.
TEST(PosixFileSystem, NewFileUnderItsRealName) {
  TempDir dir;
  dir.Write("caf\xC3\xA9.txt", "mine");
  posix::PosixFileSystem fs;
  const NewFileSpec spec(dir / "caf_.txt", OnClash::kNumber, "caf\xC3\xA9.txt");
  EXPECT_EQ(fs.FreePath(spec), dir / "caf_ (1).txt");
  auto file = fs.CreateNew(spec);
  file->Write("new", 3);
  file->Close();
  EXPECT_EQ(file->PathTaken(), dir / "caf_ (1).txt");
  EXPECT_EQ(TempDir::Read(dir / "caf\xC3\xA9 (1).txt"), "new");
  EXPECT_EQ(TempDir::Read(dir / "caf\xC3\xA9.txt"), "mine");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"caf\xC3\xA9 (1).txt", "caf\xC3\xA9.txt"}));
  EXPECT_NE(ErrorOf([&] { fs.CreateNew({dir / "x", OnClash::kNumber, "a/b"}); }), "");
}

TEST(PosixFileSystem, CreateFolderNeedsItsParent) {
  TempDir dir;
  posix::PosixFileSystem fs;
  fs.CreateFolder(dir / "one");
  EXPECT_TRUE(fs.FolderExists(dir / "one"));
  EXPECT_EQ(ErrorOf([&] { fs.CreateFolder(dir / "x/y"); }),
            "Cannot create folder " + (dir / "x/y") + ": No such file or directory");
  EXPECT_FALSE(fs.FolderExists(dir / "x"));
  EXPECT_EQ(ErrorOf([&] { fs.CreateFolder(dir / "one"); }),
            "Cannot create folder " + (dir / "one") + ": File exists");
}

TEST(PosixFileSystem, ProgramFiles) {
  TempDir dir;
  posix::PosixFileSystem fs;
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    bool program;
  } cases[] = {
      {"elf", std::string("\x7F" "ELF\x02\x01", 6), 0755, true},
      {"script", "#!/bin/sh\necho hi\n", 0700, true},
      {"shebang only", "#!", 0700, true},
      {"script without x", "#!/bin/sh\n", 0644, false},
      {"elf without x", std::string("\x7F" "ELF", 4), 0600, false},
      {"text with x", "echo hi\n", 0755, false},
      {"empty with x", "", 0755, false},
      {"one byte", "#", 0755, false},
      {"exe name is no program here", "MZ\x90", 0755, false},
  };
  for (const auto& c : cases) {
    const std::string p = dir.Write(c.name, c.content);
    ::chmod(p.c_str(), c.mode);
    EXPECT_EQ(fs.IsProgramFile(p), c.program) << c.name;
  }
  ::mkdir((dir / "folder").c_str(), 0755);
  EXPECT_FALSE(fs.IsProgramFile(dir / "folder"));
  EXPECT_FALSE(fs.IsProgramFile(dir / "missing"));
  EXPECT_TRUE(fs.IsProgramFile("/bin/sh"));
}

// Files that are no plain files: reading one whole, twice (the preview,
// then the conversion), is impossible, and opening a pipe without a writer
// would wait for ever.
TEST(PosixFileSystem, OpenReadRefusesWhatIsNoPlainFile) {
  TempDir dir;
  posix::PosixFileSystem fs;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // An endless device first: it cannot hang the test even where it is read.
  for (const std::string& path : {std::string("/dev/zero"), pipe}) {
    EXPECT_EQ(ErrorOf([&] { fs.OpenRead(path); }),
              "Cannot open file " + path + ": not a plain file")
        << path;
  }
  // A link to a plain file is read as the file.
  const std::string file = dir.Write("a.txt", "abc");
  ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);
  auto in = fs.OpenRead(dir / "link");
  char buf[8];
  EXPECT_EQ(in->Read(buf, sizeof buf), 3u);
}

}  // namespace
}  // namespace parvonel
