#include "app/commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

namespace parvonel {
namespace {

// The key after "&", folded to upper case; 0 when the caption has none.
char AccessKey(const std::string& caption) {
  const std::size_t amp = caption.find('&');
  if (amp == std::string::npos || amp + 1 >= caption.size()) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[amp + 1])));
}

// A key used twice in one menu (or twice on the bar) would make one of the
// commands unreachable from the keyboard; a batch name used twice would
// hide a command from --menu.
TEST(CommandTable, NamesAndAccessKeysAreUniqueWhereTheyMeet) {
  std::set<std::string> names, batch_names;
  std::map<MenuPlace, std::set<char>> keys;
  for (const MenuHeading& h : MenuHeadings()) {
    EXPECT_TRUE(keys[MenuPlace::kBar].insert(AccessKey(h.caption)).second) << h.caption;
  }
  for (const Command& c : Commands()) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_TRUE(batch_names.insert(c.batch_name).second) << c.batch_name;
    EXPECT_NE(c.handler, nullptr) << c.name;
    if (c.place == MenuPlace::kNone) continue;
    const char key = AccessKey(c.caption);
    EXPECT_NE(key, 0) << c.caption;
    EXPECT_TRUE(keys[c.place].insert(key).second) << c.caption;
  }
}

TEST(CommandTable, BatchNamesFindTheirCommandsInExactCase) {
  for (const Command& c : Commands()) EXPECT_EQ(FindBatchCommand(c.batch_name), &c);
  EXPECT_EQ(FindBatchCommand("base64"), nullptr);
  EXPECT_EQ(FindBatchCommand("Base641"), nullptr);
  EXPECT_EQ(FindBatchCommand(""), nullptr);
}

}  // namespace
}  // namespace parvonel
