#include "ui/pstring.h"

#include <gtest/gtest.h>

#include <string>

namespace molvek {
namespace {

struct CopyCase {
  std::string s;
  int index, count;
  std::string want;
};

TEST(PString, CopyRules) {
  const CopyCase cases[] = {
      {"ABCDE", 2, 3, "BCD"},  {"ABCDE", 0, 2, "AB"},  {"ABCDE", -5, 1, "A"},
      {"ABCDE", 2, -1, ""},    {"ABCDE", 6, 1, ""},    {"ABCDE", 5, 1, "E"},
      {"ABCDE", 4, 255, "DE"}, {"", 1, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Copy(c.s, c.index, c.count), c.want) << c.s << " " << c.index << " " << c.count;
}

struct EditCase {
  std::string s, t;
  int index, count;
  std::string want;
};

TEST(PString, InsertRules) {
  const EditCase cases[] = {
      {"ABC", "x", 1, 0, "xABC"}, {"ABC", "x", 0, 0, "xABC"}, {"ABC", "x", -3, 0, "xABC"},
      {"ABC", "x", 3, 0, "ABxC"}, {"ABC", "x", 4, 0, "ABCx"}, {"ABC", "x", 9, 0, "ABCx"},
  };
  for (const auto& c : cases) {
    std::string s = c.s;
    Insert(c.t, s, c.index);
    EXPECT_EQ(s, c.want) << c.index;
  }
  std::string big(255, 'a');
  Insert("B", big, 1);
  EXPECT_EQ(big.size(), 255u);
  EXPECT_EQ(big[0], 'B');
}

TEST(PString, DeleteRules) {
  const EditCase cases[] = {
      {"ABCDE", "", 2, 2, "ADE"}, {"ABCDE", "", 2, 0, "ABCDE"}, {"ABCDE", "", 2, -1, "ABCDE"},
      {"ABCDE", "", 6, 1, "ABCDE"}, {"ABCDE", "", 4, 9, "ABC"}, {"ABCDE", "", 1, 1, "BCDE"},
  };
  for (const auto& c : cases) {
    std::string s = c.s;
    Delete(s, c.index, c.count);
    EXPECT_EQ(s, c.want) << c.index << " " << c.count;
  }
}

TEST(PString, PosFindsFirstOccurrence) {
  EXPECT_EQ(Pos("B", "ABAB"), 2);
  EXPECT_EQ(Pos("AB", "ABAB"), 1);
  EXPECT_EQ(Pos("Z", "ABAB"), 0);
  EXPECT_EQ(Pos("", "ABAB"), 0);
}

TEST(PString, StrCutsOnAssignmentAndEdits) {
  Str<5> s = "ABCDEFG";
  EXPECT_EQ(s, "ABCDE");
  s = std::string("XY");
  EXPECT_EQ(s.Length(), 2);
  Insert("1234", s, 2);
  EXPECT_EQ(s, "X1234");
  s += "more";
  EXPECT_EQ(s, "X1234");
  Str<13> name = s;
  EXPECT_EQ(name.At(1), 'X');
  EXPECT_EQ(name.At(0), 0);
  EXPECT_EQ(name.At(6), 0);
}

}  // namespace
}  // namespace molvek
