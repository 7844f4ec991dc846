#include "platform/dos/names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace molvek::dos {
namespace {

TEST(IsValid83, Table) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"README.TXT", true},   {"readme.txt", true},  {"ReadMe.Txt", true},
      {"A", true},            {"ABCDEFGH.IJK", true}, {"T$$", true},
      {"A-B_C~1.{}", true},   {"x.a01", true},       {"ABCDEFGHI", false},
      {"A.ABCD", false},      {"A.B.C", false},      {".bashrc", false},
      {"FOO.", false},        {".", false},          {"..", false},
      {"", false},            {"MY FILE", false},    {"A+B.TXT", false},
      {"A;B", false},         {"caf\xC3\xA9", false}, {"\x82", false},
      {"a\nb", false},        {"A*B", false},        {"A\"B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValid83(c.name), c.valid) << c.name;
}

// Each row: one directory's host names and the DOS names expected for them.
TEST(AssignDosNames, Table) {
  struct Case {
    std::vector<std::string> host;
    std::vector<std::string> dos;
  } cases[] = {
      {{"a-very-long-name.txt"}, {"A-VERY~1.TXT"}},
      {{"readme.txt", "README.TXT"}, {"README~1.TXT", "README.TXT"}},
      {{"Makefile", "makefile"}, {"MAKEFILE", "MAKEFI~1"}},
      {{"a-very-long-name.txt", "a-very-long-other.txt", "A-VERY~1.TXT"},
       {"A-VERY~2.TXT", "A-VERY~3.TXT", "A-VERY~1.TXT"}},
      {{".bashrc", ".config.json"}, {"BASHRC~1", "CONFIG~1.JSO"}},
      {{"my file.tar.gz"}, {"MYFILE~1.GZ"}},
      {{"caf\xC3\xA9.txt"}, {"CAF__~1.TXT"}},
      {{"a;b$c`d.t\"x"}, {"A_B$C`~1.T_X"}},
      {{"x.a\nb"}, {"X~1.A_B"}},
      {{"   "}, {"_~1"}},
      {{"con", "Lpt1.txt", "console"}, {"CON~1", "LPT1~1.TXT", "CONSOLE"}},
      {{".", "..", "sub"}, {".", "..", "SUB"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssignDosNames(c.host), c.dos) << c.host[0];
  }
}

TEST(AssignDosNames, NumbersGrowAndPrefixShrinks) {
  std::vector<std::string> host;
  for (int i = 0; i < 120; ++i) host.push_back("longname-" + std::to_string(1000 + i) + ".dat");
  std::vector<std::string> dos = AssignDosNames(host);
  EXPECT_EQ(dos[0], "LONGNA~1.DAT");
  EXPECT_EQ(dos[8], "LONGNA~9.DAT");
  EXPECT_EQ(dos[9], "LONGN~10.DAT");
  EXPECT_EQ(dos[98], "LONGN~99.DAT");
  EXPECT_EQ(dos[99], "LONG~100.DAT");
  std::set<std::string> unique(dos.begin(), dos.end());
  EXPECT_EQ(unique.size(), host.size());
  for (const std::string& d : dos) EXPECT_TRUE(IsValid83(d)) << d;
}

// The aliases are a function of the set of names: another listing order of
// the same directory gives every name the same alias.
TEST(AssignDosNames, StableAcrossScanOrder) {
  std::vector<std::string> a = {"zeta-long-name.txt", "alpha-long-name.txt", "Alpha-Long-Name.TXT",
                                "short.c", std::string(255, 'q')};
  std::vector<std::string> b = {a[4], a[2], a[0], a[3], a[1]};
  std::vector<std::string> da = AssignDosNames(a), db = AssignDosNames(b);
  EXPECT_EQ(da[0], db[2]);
  EXPECT_EQ(da[1], db[4]);
  EXPECT_EQ(da[2], db[1]);
  EXPECT_EQ(da[3], db[3]);
  EXPECT_EQ(da[4], db[0]);
  EXPECT_EQ(da[4], "QQQQQQ~1");
  EXPECT_EQ(da[3], "SHORT.C");
}

TEST(AssignDosNames, ExactDuplicatesStayUnique) {
  EXPECT_EQ(AssignDosNames({"a.txt", "a.txt"}), (std::vector<std::string>{"A.TXT", "A~1.TXT"}));
}

}  // namespace
}  // namespace molvek::dos
