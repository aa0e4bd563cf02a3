/*
 * Checks how a run picks a temporary file that no earlier decoder may still be reading. A claim
 * file beside each temporary file marks it as taken, and the ages of both decide whether the claim
 * still holds. Constructing TemporaryFile chooses and claims a name and clears leftovers; calling
 * Handed makes the claim outlive the object. The last test goes through DecodeAs to see when a
 * real run leaves its claim behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "envelope/decode_as.h"
#include "envelope/temp_file.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

// Ends in a slash, as T appends names directly and a later test cuts the folder off by this
// length.
const std::string kDir = "/opt/parvonel/";
std::string T(const std::string& name) { return kDir + name; }

// What the program's folder holds before a run claims its temporary file:
// the temporary files and claims, with their ages in seconds.
struct Entry {
  std::string name;
  // Seconds since the file was written; a row that gives no age means just now.
  std::int64_t age = 0;
};

// A claim without its file holds until kSettleSeconds, one whose file is still there until
// kClaimSeconds; an age equal to the limit has already ended. In the last row the first two names
// are held, so the third, one second past its limit, is taken. Numbers 4 and 9 have no claim and
// are deleted, while 6, claimed 30 seconds ago, stays.
TEST(TemporaryFile, ARunTakesTheFirstFileNoDecoderCanStillNeed) {
  struct Case {
    const char* name;
    std::vector<Entry> before;
    std::string chosen;
    // An old takeover mark is deleted, yet that run still moves on to parvonel-2.tmp and does not
    // take the first name.
    std::set<std::string> removed;  // of the files that were there
  } cases[] = {
      {"nothing there yet", {}, "parvonel.tmp", {}},
      {"a file no decoder was handed is overwritten", {{"parvonel.tmp"}}, "parvonel.tmp", {}},
      {"a file handed a moment ago is left alone",
       {{"parvonel.tmp", 2}, {"parvonel.tmp.inuse", 2}}, "parvonel-2.tmp", {}},
      {"a file just claimed and not yet written is left alone",
       {{"parvonel.tmp.inuse", kSettleSeconds - 1}}, "parvonel-2.tmp", {}},
      {"taken away by its decoder: free again",
       {{"parvonel.tmp.inuse", kSettleSeconds}}, "parvonel.tmp", {"parvonel.tmp.inuse"}},
      {"still there nine minutes on: a decoder may still read it",
       {{"parvonel.tmp", 540}, {"parvonel.tmp.inuse", 540}}, "parvonel-2.tmp", {}},
      {"still there after the claim's time: free again",
       {{"parvonel.tmp", kClaimSeconds}, {"parvonel.tmp.inuse", kClaimSeconds}}, "parvonel.tmp",
       {"parvonel.tmp.inuse"}},
      {"another run is taking the ended claim over right now",
       {{"parvonel.tmp.inuse", kClaimSeconds}, {"parvonel.tmp.inuse-takeover", 0}}, "parvonel-2.tmp",
       {}},
      {"a takeover mark left by a run that died is cleared",
       {{"parvonel.tmp.inuse", kClaimSeconds}, {"parvonel.tmp.inuse-takeover", 60}},
       "parvonel-2.tmp", {"parvonel.tmp.inuse-takeover"}},
      {"numbered files whose claim ended are cleared, live ones kept",
       {{"parvonel.tmp", 1},
        {"parvonel.tmp.inuse", 1},
        {"parvonel-2.tmp", 1},
        {"parvonel-2.tmp.inuse", 1},
        {"parvonel-3.tmp", kClaimSeconds + 1},
        {"parvonel-3.tmp.inuse", kClaimSeconds + 1},
        {"parvonel-4.tmp", 0},
        {"parvonel-6.tmp", 30},
        {"parvonel-6.tmp.inuse", 30},
        {"parvonel-9.tmp", 3000}},
       "parvonel-3.tmp",
       {"parvonel-3.tmp.inuse", "parvonel-4.tmp", "parvonel-9.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    for (const Entry& e : c.before) {
      f.fs.files[T(e.name)] = "x";
      // Has to use the same path as the content, since the checks below look both up by it.
      f.fs.ages[T(e.name)] = e.age;
    }
    {
      TemporaryFile tmp(*f.app);
      EXPECT_EQ(tmp.path(), T(c.chosen));
      // Held by a fresh claim, and standing from the start.
      EXPECT_EQ(f.fs.SecondsSinceWritten(ClaimName(tmp.path())), 0);
      EXPECT_TRUE(f.fs.Exists(tmp.path()));
      // What was there and is gone now (the run's own marks come and go).
      std::set<std::string> removed;
      for (const Entry& e : c.before) {
        // A file that is present but has lost its age entry counts as removed too: the run has put
        // its own claim under the old claim's name.
        if (!f.fs.files.count(T(e.name)) || f.fs.ages.count(T(e.name)) == 0) removed.insert(e.name);
      }
      // The run writes the chosen file itself, so its change is no clean-up.
      removed.erase(c.chosen);
      EXPECT_EQ(removed, c.removed);
      for (const auto& [path, content] : f.fs.files) {
        if (path.find("-takeover") == std::string::npos) continue;
        bool was_there = false;
        // A takeover mark may remain only if the row put it there and the run did not touch it.
        for (const Entry& e : c.before) was_there |= T(e.name) == path && f.fs.ages.count(path);
        EXPECT_TRUE(was_there) << path << " is left";
      }
      // Called before the scope ends, because the object's end decides whether the claim stays.
      tmp.Handed();
    }
    // Handed to a decoder: the claim stays after the run.
    EXPECT_TRUE(f.fs.Exists(ClaimName(T(c.chosen))));
  }
}

// Each claim is fresh when the next run starts, so every run moves on by one name. Numbering
// starts at 2, the first file having no number.
TEST(TemporaryFile, RunsOneAfterTheOtherWhileEachDecoderStillNeedsItsFile) {
  fake::FakePlatform f;
  std::vector<std::string> chosen;
  for (int run = 0; run < 5; ++run) {
    TemporaryFile tmp(*f.app);
    chosen.push_back(tmp.path().substr(kDir.size()));
    tmp.Handed();
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"parvonel.tmp", "parvonel-2.tmp", "parvonel-3.tmp",
                                              "parvonel-4.tmp", "parvonel-5.tmp"}));
}

// DecodeAs keeps the claim only when a decoder was started on the file.
TEST(TemporaryFile, TheClaimStaysOnlyWhenADecoderWasStartedOnTheFile) {
  struct Case {
    const char* name;
    bool launch_fails;
    bool unix_mac;  // a forced envelope is written, the input itself passed
    bool claim_stays;
  } cases[] = {
      {"started on it", false, false, true},
      {"the decoder could not be started", true, false, false},
      {"the input itself was passed", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform f;
    f.fs.files["/data/att.txt"] = "QUJD\r\n";
    RunState& rs = f.app->rs;
    rs.TargetFile = "/data/att.txt";
    rs.DecodeProg = "/usr/bin/dec";
    rs.UnixMacText = c.unix_mac;
    f.launcher.fail = c.launch_fails;
    DecodeAs(*f.app, -1);
    // The fake records the attempt even when it is told to fail, so one entry is expected in all
    // three rows.
    ASSERT_EQ(f.launcher.started.size(), 1u);
    EXPECT_EQ(f.fs.files.count(T("parvonel.tmp.inuse")), c.claim_stays ? 1u : 0u);
    // The temporary file stays even where the claim is gone; without a claim the next run may
    // overwrite it.
    EXPECT_EQ(f.fs.files.count(T("parvonel.tmp")), 1u);
  }
}

}  // namespace
}  // namespace parvonel
