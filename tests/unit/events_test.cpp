/*
 * Checks that the event boundary turns a thrown PlatformError into an entry in the window's error
 * list and a false result, and that it leaves no text file of the run state open.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/events.h"
#include "base/error.h"
#include "base/textfile.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

TEST(EventBoundary, PlatformErrorShowsTheErrorBoxWithAFullStop) {
  fake::FakePlatform f;
  const bool ok = RunEvent(*f.app, [] { throw PlatformError("Cannot open file /a/b.txt"); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(f.window.errors.size(), 1u);
  EXPECT_EQ(f.window.errors[0], "Cannot open file /a/b.txt.");
  // A later event that succeeds returns true and adds no error of its own.
  EXPECT_TRUE(RunEvent(*f.app, [] {}));
  EXPECT_EQ(f.window.errors.size(), 1u);
}

// The file being written when the error struck is abandoned, not
// completed: nothing takes its name.
TEST(EventBoundary, AnErrorClosesOpenTextFiles) {
  fake::FakePlatform f;
  f.fs.files["/in"] = "x\r\n";
  RunEvent(*f.app, [&] {
    f.app->rs.InFile.Reset(f.fs.OpenRead("/in"), "/in", LineEnds::kCr);
    // Still open, with a line written, when the error is thrown.
    f.app->rs.TmpFile.Rewrite(f.fs.Create("/tmp/t"), "/tmp/t");
    f.app->rs.TmpFile.WriteLine("kept");
    throw PlatformError("boom");
  });
  EXPECT_FALSE(f.app->rs.InFile.IsOpen());
  EXPECT_FALSE(f.app->rs.TmpFile.IsOpen());
  EXPECT_EQ(f.fs.files.count("/tmp/t"), 0u);
  EXPECT_EQ(f.fs.open_streams, 0);
}

}  // namespace
}  // namespace parvonel
