#include "platform/dos/names.h"
#include "platform/convertname.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      {{"a-very-long-name.txt"}, {"A-VE~BZT.TXT"}},
      {{"readme.txt", "README.TXT"}, {"READ~WN4.TXT", "README.TXT"}},
      {{"Makefile", "makefile"}, {"MAKEFILE", "MAKE~KJ4"}},
      // A host name that looks like another's alias keeps its plain form;
      // the long name moves to its next variant.
      {{"a-very-long-name.txt", "a-very-long-other.txt", "A-VE~BZT.TXT"},
       {"A-VE~63E.TXT", "A-VE~X26.TXT", "A-VE~BZT.TXT"}},
      {{".bashrc", ".config.json"}, {"BASH~Q1R", "CONF~8W8.JSO"}},
      {{"my file.tar.gz"}, {"MYFI~BP1.GZ"}},
      {{"caf\xC3\xA9.txt"}, {"CAF_~RFT.TXT"}},
      {{"a;b$c`d.t\"x"}, {"A_B$~UOI.T_X"}},
      {{"x.a\nb"}, {"X~N22.A_B"}},
      {{"   "}, {"_~KTO"}},
      {{"con", "Lpt1.txt", "console"}, {"CON~487", "LPT1~WR4.TXT", "CONSOLE"}},
      {{".", "..", "sub"}, {".", "..", "SUB"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssignDosNames(c.host), c.dos) << c.host[0];
  }
}

// An alias is the name's own: neighbours that come and go with the same
// leading characters and extension never move it.
TEST(AssignDosNames, AliasesIgnoreSiblingsThatComeAndGo) {
  const std::vector<std::string> mine = {"molvek-test-a1b2c3", "molvek-test-zz9",
                                         "report-2024.txt", "Long Directory Name"};
  const std::vector<std::string> expected = {"MOLV~FNQ", "MOLV~YZI", "REPO~4TE.TXT", "LONG~419"};
  EXPECT_EQ(AssignDosNames(mine), expected);
  std::vector<std::string> crowd = mine;
  for (int i = 0; i < 50; ++i) {
    crowd.insert(crowd.begin(), "molvek-test-" + std::to_string(i));
    crowd.push_back("report-" + std::to_string(1900 + i) + ".txt");
    crowd.push_back("long " + std::to_string(i));
  }
  std::vector<std::string> dos = AssignDosNames(crowd);
  std::set<std::string> unique(dos.begin(), dos.end());
  EXPECT_EQ(unique.size(), crowd.size());
  for (const std::string& d : dos) EXPECT_TRUE(IsValid83(d)) << d;
  for (size_t i = 0; i < mine.size(); ++i) {
    auto at = std::find(crowd.begin(), crowd.end(), mine[i]) - crowd.begin();
    EXPECT_EQ(dos[static_cast<size_t>(at)], expected[i]) << mine[i];
  }
  EXPECT_EQ(AssignDosNames(mine), expected);  // and after they are gone
}

// Collisions forced through the seam: the same names get the same DOS
// names whatever order they are listed in.
TEST(AssignDosNames, ForcedCollisionsResolveTheSameInAnyOrder) {
  SetAliasHashForTesting([](std::string_view, unsigned variant) { return variant; });
  std::vector<std::string> names = {"report-march.txt", "report-april.txt", "report-may.txt",
                                    "REPO~000.TXT", "report-june.txt"};
  std::vector<std::string> expected = {"REPO~003.TXT", "REPO~001.TXT", "REPO~004.TXT",
                                       "REPO~000.TXT", "REPO~002.TXT"};
  std::vector<size_t> order = {0, 1, 2, 3, 4};
  do {
    std::vector<std::string> in;
    for (size_t i : order) in.push_back(names[i]);
    std::vector<std::string> out = AssignDosNames(in);
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(out[k], expected[order[k]]) << in[k];
  } while (std::next_permutation(order.begin(), order.end()));
  // A seam that collides on every variant still ends with unique names.
  SetAliasHashForTesting([](std::string_view, unsigned) { return 7u; });
  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) many.push_back("same-prefix-" + std::to_string(i) + ".dat");
  std::vector<std::string> out = AssignDosNames(many);
  EXPECT_EQ(std::set<std::string>(out.begin(), out.end()).size(), many.size());
  // Names with nothing an alias keeps before the dot, crowded past the
  // narrow forms: "_" leads the wide form as it does the narrow one.
  SetAliasHashForTesting([](std::string_view, unsigned variant) { return variant < 8 ? 0u : variant; });
  EXPECT_EQ(AssignDosNames({"  .dat", " .dat"}), (std::vector<std::string>{"_~000.DAT", "_~00800G.DAT"}));
  SetAliasHashForTesting({});
}

// The aliases are a function of the set of names: another listing order of
// the same directory gives every name the same alias.
TEST(AssignDosNames, StableAcrossScanOrder) {
  std::vector<std::string> a = {"zeta-long-name.txt", "alpha-long-name.txt", "Alpha-Long-Name.TXT",
                                "short.c", std::string(255, 'q')};
  std::vector<std::string> b = {a[4], a[2], a[0], a[3], a[1]};
  std::vector<std::string> da = AssignDosNames(a), db = AssignDosNames(b);
  EXPECT_EQ(da, (std::vector<std::string>{"ZETA~3MI.TXT", "ALPH~Z9S.TXT", "ALPH~YND.TXT", "SHORT.C",
                                          "QQQQ~0Y5"}));
  EXPECT_EQ(db, (std::vector<std::string>{da[4], da[2], da[0], da[3], da[1]}));
}

// More names of one start and extension than three hash characters can
// tell apart (46,656): every one still gets a form of its own, the crowded
// ones with six characters of the hash.
TEST(AssignDosNames, TensOfThousandsOfOneStartAllFindAForm) {
  std::vector<std::string> names;
  char name[40];
  for (int i = 0; i < 60000; ++i) {
    std::snprintf(name, sizeof name, "quarterly-report-%05d.txt", i);
    names.emplace_back(name);
  }
  const std::vector<std::string> out = AssignDosNames(names);
  EXPECT_EQ(std::set<std::string>(out.begin(), out.end()).size(), names.size());
  size_t wide = 0;
  for (const std::string& n : out) {
    EXPECT_TRUE(IsValid83(n)) << n;
    wide += n.rfind("Q~", 0) == 0 ? 1 : 0;
  }
  EXPECT_GT(wide, 0u);
  EXPECT_EQ(AliasOf("quarterly-report-00001.txt", 0).substr(0, 5), "QUAR~");
}

// The crowded names above keep the forms they have always had: every name
// of a directory of 200,000 of one start and extension, and two other
// groups beside them, checked as one digest and a few by name.
TEST(AssignDosNames, CrowdedDirectoryKeepsItsForms) {
  std::vector<std::string> names;
  char name[40];
  for (int i = 0; i < 199700; ++i) {
    std::snprintf(name, sizeof name, "quarterly-report-%05d.txt", i);
    names.emplace_back(name);
  }
  for (int i = 0; i < 300; ++i) {
    std::snprintf(name, sizeof name, "nightly-backup-%03d.arj", i);
    names.emplace_back(name);
  }
  names.emplace_back("QUAR~000.TXT");  // a plain name inside the crowded group
  const std::vector<std::string> out = AssignDosNames(names);
  uint64_t digest = 1469598103934665603ull;
  for (const std::string& n : out) {
    for (unsigned char c : n + "/") {
      digest ^= c;
      digest *= 1099511628211ull;
    }
  }
  EXPECT_EQ(digest, 2795110757222503726ull);
  EXPECT_EQ(out[0], "QUAR~U9F.TXT");
  EXPECT_EQ(out[199699], "Q~HONF8C.TXT");
  EXPECT_EQ(out[199700], "NIGH~98Q.ARJ");
  EXPECT_EQ(out.back(), "QUAR~000.TXT");
}

TEST(AssignDosNames, ExactDuplicatesStayUnique) {
  EXPECT_EQ(AssignDosNames({"a.txt", "a.txt"}), (std::vector<std::string>{"A.TXT", "A~N04.TXT"}));
  EXPECT_EQ(DosNameOf("a-very-long-name.txt"), "A-VE~BZT.TXT");
  EXPECT_EQ(DosNameOf("notes.txt"), "NOTES.TXT");
}

// The DOS devices, whatever the extension or the case; their neighbours are files.
TEST(DeviceNames, TheDevicesAndNothingElse) {
  for (const char* d : {"CON", "prn", "AUX.TXT", "NUL", "CLOCK$", "COM1", "com9.txt", "LPT1", "Lpt9"})
    EXPECT_TRUE(IsDeviceName(d)) << d;
  for (const char* f : {"COM0", "COM10", "LPT", "COP1", "CON1", "LPU1", "CONS", "A.CON", "COMA"})
    EXPECT_FALSE(IsDeviceName(f)) << f;
}

// The name a converted archive gets: every extension of a format the
// converter reads goes, then ".arj" (".ARJ" for a name in upper case).
TEST(ConvertedName, TheArchiveExtensionsGoAndTheCaseIsKept) {
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {
      {"pack.zip", "pack.arj"},       {"PACK.ZIP", "PACK.ARJ"},     {"Pack.Zip", "Pack.arj"},
      {"conv2.tar.gz", "conv2.arj"},  {"a.tbz2", "a.arj"},          {"b.xz", "b.arj"},
      {"c.ar", "c.arj"},              {"D.TXZ", "D.ARJ"},           {"e.tar.lzma", "e.arj"},
      {"notes.txt", "notes.txt.arj"}, {"zip", "zip.arj"},           {".zip", ".zip.arj"},
      {"123.zip", "123.arj"},         {"ABC1.ZIP", "ABC1.ARJ"},     {"x. .zip", "x.arj"},
      {".tar.gz", ".tar.arj"},        {"", ""},
      {"pack.zip.", "pack.zip.arj"},  {"x.zi", "x.zi.arj"},       {"x.qip", "x.qip.arj"},
      {"y..zip", "y.arj"},            {"A.ZIP", "A.ARJ"},         {"Z.ZIP", "Z.ARJ"},
      {"Ba.zip", "Ba.arj"},           {"Bz.zip", "Bz.arj"},
  };
  // Every extension of the formats read, and of their compressions.
  for (const char* ext : {"tgz", "taz", "z", "bz2", "tbz", "tb2", "tlz", "lz", "zst", "tzst", "lz4", "7z", "rar",
                          "cab", "lha", "lzh", "iso", "cpio", "a", "xar", "zip", "tar", "gz", "tbz2", "xz", "txz",
                          "lzma", "ar"})
    EXPECT_EQ(molvek::ConvertedArchiveName(std::string("f.") + ext), "f.arj") << ext;
  for (const Case& c : cases) EXPECT_EQ(molvek::ConvertedArchiveName(c.from), c.to) << c.from;
}

}  // namespace
}  // namespace molvek::dos
