#include <gtest/gtest.h>

#include "dirpanel/filelist.h"

namespace molvek {
namespace {

TEST(RowText, DirectoryRows) {
  EXPECT_EQ(DirectoryRowText("ABC"), "  <ABC>" + std::string(17, ' '));
  EXPECT_EQ(DirectoryRowText(".."), "  <..>" + std::string(18, ' '));
  EXPECT_EQ(DirectoryRowText("LONGNAME.EXT").size(), 24u);
  EXPECT_TRUE(IsDirectoryRow(DirectoryRowText("X")));
}

TEST(RowText, FileRows) {
  const std::string b3(3, ' '), b8(8, ' ');
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"A.B", "  A       " + b3 + "B  " + b8},
      {"BACKUP.ARJ", "  BACKUP  " + b3 + "ARJ" + b8},
      {"NOEXT", "  NOEXT   " + b3 + "   " + b8},
      {"TRAIL.", "  TRAIL   " + b3 + "   " + b8},
      {"FULLNAME.A01", "  FULLNAME" + b3 + "A01" + b8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileRowText(c.name), c.text) << c.name;
    EXPECT_EQ(c.text.size(), 24u);
    EXPECT_FALSE(IsDirectoryRow(c.text));
  }
}

TEST(FormatThousands, Groups) {
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},          {12, "12"},          {123, "123"},
      {1234, "1,234"},   {12345, "12,345"},   {123456, "123,456"},
      {1234567, "1,234,567"},                 {70000, "70,000"},
      {5000000000LL, "5,000,000,000"},        {-1234, "-1,234"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace molvek
