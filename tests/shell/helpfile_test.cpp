// The help file that comes with the program stays inside the pager's format.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadHelp() {
  std::ifstream in(std::string(MOLVEK_SOURCE_DIR) + "/data/MOLVEK.HLP", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HelpFile, NinePagesOfSixteenShortLines) {
  const std::string text = ReadHelp();
  ASSERT_FALSE(text.empty());
  EXPECT_LE(text.size(), 10001u);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 2) {
    ASSERT_LT(cr + 1, text.size());
    ASSERT_EQ(text[cr + 1], '\n') << "line " << lines.size() + 1;
    lines.push_back(text.substr(start, cr - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  EXPECT_EQ(lines.size(), 144u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 48u) << "line " << i + 1;
    EXPECT_EQ(lines[i].find('\n'), std::string::npos) << "line " << i + 1;
  }
}

TEST(HelpFile, PagesStartWithAColourCodeAndUseOnlyTheProgramsCodes) {
  const std::string text = ReadHelp();
  // The first byte is never shown; the next one stands left of the text column.
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text[1], ' ');
  EXPECT_EQ(static_cast<unsigned char>(text[2]), 0x96);
  size_t line = 0, start = 0;
  for (size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 2, ++line) {
    if (line % 16 == 0 && line > 0) {
      EXPECT_EQ(static_cast<unsigned char>(text[start]), 0x96) << line;
    }
  }
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n') continue;
    EXPECT_TRUE(c >= 0x20 && (c < 0x7F || c == 0x96 || c == 0x97)) << int(c);
  }
}

}  // namespace
