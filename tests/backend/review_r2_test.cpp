// Files that are no plain files: reading one whole, twice (the preview,
// then the conversion), is impossible, and opening a pipe without a writer
// would wait for ever.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/posix/filesystem.h"
#include "tests/backend/temp_dir.h"

namespace parvonel {
namespace {

using testing::TempDir;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const PlatformError& e) {
    return e.what();
  }
  return "";
}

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
