#include "ui/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace molvek {
namespace {

TEST(Strings, CharEdits) {
  EXPECT_EQ(SetCharAt("ABC", 'x', 2), "AxC");
  EXPECT_EQ(SetCharAt("ABC", 'x', 5), "ABC");
  EXPECT_EQ(SetCharAt("ABC", 'x', 0), "ABC");
  EXPECT_EQ(SetCharAt("ABC", 251, 1), "\xFB" "BC");
  EXPECT_EQ(InsertCharAt("ABC", 'x', 0), "xABC");
  EXPECT_EQ(InsertCharAt("ABC", 'x', 9), "ABCx");
  EXPECT_EQ(InsertCharAt("ABC", 'x', 2), "AxBC");
  EXPECT_EQ(DeleteCharAt("ABC", 4), "ABC");
  EXPECT_EQ(DeleteCharAt("ABC", 2), "AC");
}

TEST(Strings, Spaces) {
  EXPECT_EQ(AppendSpaces(0, "ABC", 3), "   ");
  EXPECT_EQ(AppendSpaces(1, "ABC", 0), "ABC");
  EXPECT_EQ(AppendSpaces(1, "ABC", 2), "ABC  ");
  // A count computed below zero arrives as a long run, cut at 255.
  EXPECT_EQ(AppendSpaces(1, "ABC", static_cast<uint8_t>(3 - 5)), "ABC" + std::string(252, ' '));
  EXPECT_EQ(RemoveSpaces("  A B  C "), "ABC");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_FALSE(IsBlank(" a"));
}

TEST(Strings, ReverseText) {
  EXPECT_EQ(ReverseText("C:\\A\\B.ARJ"), "JRA.B\\A\\:C");
  EXPECT_EQ(ReverseText(""), "");
}

TEST(Strings, PlaceRightAligned) {
  EXPECT_EQ(PlaceRightAligned("123", std::string(10, ' '), 10), "      123 ");
  // The last character of b stays in place.
  EXPECT_EQ(PlaceRightAligned("42", "ABCDEFGHI|", 6), "ABC42DEFG|");
  EXPECT_EQ(PlaceRightAligned("", "ABC", 2), "ABC");
}

TEST(Strings, LongToText) {
  EXPECT_EQ(LongToText(-1024), "-1024");
  EXPECT_EQ(LongToText(0), "0");
  EXPECT_EQ(LongToText(INT32_MIN), "-2147483648");
}

struct NumberCase {
  const char* text;
  int32_t want;
};

TEST(Strings, TextToLong) {
  const NumberCase cases[] = {
      {"  1 024  ", 1024}, {"12K", 0},           {"", 0},           {"   ", 0},
      {"-17", -17},        {"+17", 17},          {"-", 0},          {"$", 0},
      {"$1F", 31},         {"$1f", 31},          {"-$10", -16},     {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN}, {"$100000000", 0}, {"2147483647", 2147483647}, {"2147483648", 0},
      {"99999999999", 0},  {"1-2", 0},           {"$G", 0},         {"007", 7},
      {"--1", 0},          {"1.5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToLong(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace molvek
