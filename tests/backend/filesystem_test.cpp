#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "base/error.h"
#include "platform/posix/filesystem.h"
#include "tests/backend/temp_dir.h"
#include "tests/backend/unprivileged.h"

namespace parvonel {
namespace {

using testing::RunUnprivileged;
using testing::TempDir;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const PlatformError& e) {
    return e.what();
  }
  return "";
}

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
      {dir / "dangling", std::nullopt, false, false},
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

TEST(PosixFileSystem, WriteFailureIsReported) {
  posix::PosixFileSystem fs;
  if (!fs.Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto out = fs.Create("/dev/full");
  const std::string big(1 << 16, 'x');
  EXPECT_EQ(ErrorOf([&] { out->Write(big.data(), big.size()); }),
            "Cannot write file /dev/full: No space left on device");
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
