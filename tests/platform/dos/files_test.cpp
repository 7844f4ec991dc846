#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

#include "platform/dos/attrib.h"
#include "platform/dos/dosfixture.h"

namespace molvek::dos {
namespace {

using testing::DosFixture;
using testing::Names;
namespace fs = std::filesystem;

bool XattrsWork(const fs::path& p) {
  return setxattr(p.c_str(), "user.molvek-probe", "1", 1, 0) == 0 &&
         removexattr(p.c_str(), "user.molvek-probe") == 0;
}

std::string StoredAttr(const fs::path& p) {
  char buf[64];
  ssize_t n = getxattr(p.c_str(), kDosAttribXattr, buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

TEST(DosAttrib, SambaForm) {
  EXPECT_EQ(FormatDosAttrib(0x22), "0x22");
  EXPECT_EQ(FormatDosAttrib(0x02), "0x2");
  struct Case {
    std::string value;
    std::optional<uint8_t> attr;
  } cases[] = {
      {"0x22", 0x22},
      {"0x2", 0x02},
      {std::string("0X20\0", 5), 0x20},
      {std::string("0x21\0\x04\x00\x04\x00", 9), 0x21},  // the binary form begins with the text
      {"0x", std::nullopt},
      {"22", std::nullopt},
      {"", std::nullopt},
      {"0x123456789", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDosAttrib(c.value), c.attr) << c.value;
}

TEST(PackTime, Table) {
  struct Case {
    DateTime in, out;
  } cases[] = {
      {{1995, 3, 5, 9, 7, 4}, {1995, 3, 5, 9, 7, 4}},
      {{1995, 3, 5, 9, 7, 5}, {1995, 3, 5, 9, 7, 4}},  // two-second steps
      {{2026, 12, 31, 23, 59, 59}, {2026, 12, 31, 23, 59, 58}},
      {{1980, 1, 1, 0, 0, 0}, {1980, 1, 1, 0, 0, 0}},
      {{1979, 12, 31, 23, 59, 59}, {1980, 1, 1, 0, 0, 0}},  // the 1980 floor
      {{1970, 6, 1, 12, 0, 0}, {1980, 1, 1, 0, 0, 0}},
      {{2200, 1, 1, 0, 0, 0}, {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) EXPECT_EQ(UnpackTime(PackTime(c.in)), c.out) << c.in.year;
  EXPECT_EQ(PackTime({1995, 3, 5, 9, 7, 4}), (uint32_t{(15u << 9) | (3u << 5) | 5u} << 16) | (9u << 11) | (7u << 5) | 2u);
  EXPECT_EQ(UnpackTime(DosTimeOf(0)), (DateTime{1980, 1, 1, 0, 0, 0}));
}

TEST(PackTime, LocalTimeOfHostStamps) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 29;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 59;
  tm.tm_isdst = -1;
  std::time_t t = mktime(&tm);
  EXPECT_EQ(UnpackTime(DosTimeOf(t)), (DateTime{2024, 2, 29, 13, 45, 58}));
  SetClockForTesting(t);
  Date d = GetDate();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.day_of_week, 4);  // a Thursday
  EXPECT_EQ(GetTime().hour, 13);
  SetClockForTesting(std::nullopt);
  EXPECT_GE(GetDate().year, 2024);
}

class Files : public DosFixture {};

TEST_F(Files, SearchRecordsCarryTimeAndSize) {
  fs::path p = Touch("c/stamp.txt", std::string(1234, 'x'));
  std::tm tm{};
  tm.tm_year = 1995 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_sec = 5;
  tm.tm_isdst = -1;
  utimbuf times{mktime(&tm), mktime(&tm)};
  ASSERT_EQ(utime(p.c_str(), &times), 0);
  SearchRec rec;
  ASSERT_EQ(FindFirst("STAMP.TXT", 0, rec), 0);
  EXPECT_EQ(rec.size, 1234);
  EXPECT_EQ(UnpackTime(rec.time), (DateTime{1995, 3, 5, 9, 7, 4}));
  uint32_t t = 0;
  ASSERT_EQ(GetFTime("STAMP.TXT", t), 0);
  EXPECT_EQ(t, rec.time);
  int h;
  ASSERT_EQ(Open("STAMP.TXT", OpenMode::kRead, h), 0);
  ASSERT_EQ(GetFTime(h, t), 0);
  EXPECT_EQ(t, rec.time);
  Close(h);
}

TEST_F(Files, SizesBeyond32Bits) {
  fs::path p = Touch("c/big.dat", "");
  fs::resize_file(p, (uint64_t{5} << 30) + 7);  // sparse
  SearchRec rec;
  ASSERT_EQ(FindFirst("BIG.DAT", 0, rec), 0);
  EXPECT_EQ(rec.size, (int64_t{5} << 30) + 7);
}

TEST_F(Files, ReadOnlyRoundTrip) {
  fs::path p = Touch("c/doc.txt");
  uint8_t attr = 0;
  ASSERT_EQ(GetFAttr("DOC.TXT", attr), 0);
  EXPECT_EQ(attr, kArchive);
  ASSERT_EQ(SetFAttr("DOC.TXT", kReadOnly | kArchive), 0);
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_EQ(GetFAttr("DOC.TXT", attr), 0);
  EXPECT_EQ(attr, kReadOnly | kArchive);
  int h;
  EXPECT_EQ(Open("DOC.TXT", OpenMode::kWrite, h), kErrAccessDenied);
  EXPECT_EQ(Create("DOC.TXT", h), kErrAccessDenied);
  EXPECT_EQ(Erase("DOC.TXT"), kErrAccessDenied);
  ASSERT_EQ(Open("DOC.TXT", OpenMode::kRead, h), 0);  // a read-only file can be shown
  Close(h);
  ASSERT_EQ(SetFAttr("DOC.TXT", kArchive), 0);
  ASSERT_EQ(GetFAttr("DOC.TXT", attr), 0);
  EXPECT_EQ(attr, kArchive);
  EXPECT_EQ(Erase("DOC.TXT"), 0);
}

TEST_F(Files, HiddenRoundTrip) {
  fs::path p = Touch("c/plan.arj");
  Touch("c/.profile");
  uint8_t attr = 0;
  ASSERT_EQ(GetFAttr("PROF~E5J", attr), 0);
  EXPECT_EQ(attr, kHidden | kArchive);
  ASSERT_EQ(SetFAttr("PLAN.ARJ", kHidden), 0);  // "hide": hidden alone
  ASSERT_EQ(GetFAttr("PLAN.ARJ", attr), 0);
  if (!XattrsWork(p)) {
    EXPECT_EQ(attr, kArchive);  // nothing to store it in: stays as derived
    GTEST_SKIP() << "no extended attributes on this file system";
  }
  EXPECT_EQ(attr, kHidden);
  EXPECT_EQ(StoredAttr(p), "0x2");
  EXPECT_EQ(Found("*.ARJ", 0), Names{});
  EXPECT_EQ(Found("*.ARJ", kHidden), Names{"PLAN.ARJ"});
  ASSERT_EQ(SetFAttr("PLAN.ARJ", kReadOnly | kHidden | kSystem), 0);
  ASSERT_EQ(GetFAttr("PLAN.ARJ", attr), 0);
  EXPECT_EQ(attr, kReadOnly | kHidden | kSystem);
  EXPECT_EQ(StoredAttr(p), "0x7");
  ASSERT_EQ(SetFAttr("PLAN.ARJ", kArchive), 0);
  ASSERT_EQ(GetFAttr("PLAN.ARJ", attr), 0);
  EXPECT_EQ(attr, kArchive);
  EXPECT_EQ(Found("*.ARJ", 0), Names{"PLAN.ARJ"});
  // Written by Samba or by hand, read back the same way.
  ASSERT_EQ(setxattr(p.c_str(), kDosAttribXattr, "0x22", 4, 0), 0);
  ASSERT_EQ(GetFAttr("PLAN.ARJ", attr), 0);
  EXPECT_EQ(attr, kHidden | kArchive);
  // A directory never carries the archive bit.
  Dir("c/box.arj");
  ASSERT_EQ(setxattr((c_ / "box.arj").c_str(), kDosAttribXattr, "0x30", 4, 0), 0);
  ASSERT_EQ(GetFAttr("BOX.ARJ", attr), 0);
  EXPECT_EQ(attr, kDirectory);
}

TEST_F(Files, CreateReadWriteRenameErase) {
  int h;
  ASSERT_EQ(Create("C:\\NEW.TXT", h), 0);
  ASSERT_EQ(Write(h, "hello", 5), 0);
  ASSERT_EQ(Close(h), 0);
  EXPECT_TRUE(fs::exists(c_ / "new.txt"));  // made in lower case
  std::string text;
  ASSERT_EQ(ReadWholeFile("new.txt", text), 0);
  EXPECT_EQ(text, "hello");
  ASSERT_EQ(WriteWholeFile("NEW.TXT", " world", true), 0);
  ASSERT_EQ(ReadWholeFile("NEW.TXT", text), 0);
  EXPECT_EQ(text, "hello world");
  ASSERT_EQ(Rename("NEW.TXT", "RENAMED.TXT"), 0);
  EXPECT_TRUE(fs::exists(c_ / "renamed.txt"));
  Touch("c/other.txt");
  EXPECT_EQ(Rename("RENAMED.TXT", "OTHER.TXT"), kErrAccessDenied);
  EXPECT_EQ(testing::ReadFile(c_ / "other.txt"), "x");
  EXPECT_EQ(Rename("RENAMED.TXT", "D:\\RENAMED.TXT"), kErrNotSameDevice);
  EXPECT_EQ(Rename("MISSING.TXT", "X.TXT"), kErrFileNotFound);
  EXPECT_EQ(Erase("RENAMED.TXT"), 0);
  EXPECT_EQ(Erase("RENAMED.TXT"), kErrFileNotFound);
  EXPECT_EQ(Erase("C:\\NOSUCH\\X.TXT"), kErrPathNotFound);
  EXPECT_EQ(Open("MISSING.TXT", OpenMode::kRead, h), kErrFileNotFound);
  EXPECT_EQ(Open("E:\\X.TXT", OpenMode::kRead, h), kErrPathNotFound);
  size_t got = 0;
  EXPECT_EQ(Read(99, &h, 1, got), kErrInvalidHandle);
}

TEST_F(Files, NamesThroughAliasesAndDevices) {
  Touch("c/a-very-long-name.txt", "long");
  std::string text;
  ASSERT_EQ(ReadWholeFile("A-VE~BZT.TXT", text), 0);
  EXPECT_EQ(text, "long");
  ASSERT_EQ(WriteWholeFile("A-VE~BZT.TXT", "new"), 0);  // the alias is the file
  EXPECT_EQ(testing::ReadFile(c_ / "a-very-long-name.txt"), "new");
  Touch("c/NUL", "host file");
  Touch("c/con", "host file");
  ASSERT_EQ(WriteWholeFile("NUL", "gone"), 0);
  ASSERT_EQ(WriteWholeFile("C:\\NUL.TXT", "gone"), 0);
  EXPECT_EQ(testing::ReadFile(c_ / "NUL"), "host file");
  EXPECT_EQ(Found("*.*", 0), (Names{"A-VE~BZT.TXT", "CON~487", "NUL~5U1"}));
  EXPECT_FALSE(fs::exists(c_ / "nul.txt"));
  int h;
  EXPECT_EQ(Create("CON", h), kErrAccessDenied);
  EXPECT_EQ(testing::ReadFile(c_ / "con"), "host file");
  EXPECT_EQ(Create("LPT1", h), kErrAccessDenied);
  EXPECT_EQ(Create("A*B.TXT", h), kErrPathNotFound);
  EXPECT_EQ(Create("A+B.TXT", h), kErrPathNotFound);
  ASSERT_EQ(Create("LONGFILENAME.TEXT", h), 0);  // DOS cuts it to 8 + 3
  Close(h);
  EXPECT_TRUE(fs::exists(c_ / "longfile.tex"));
}

TEST_F(Files, Directories) {
  ASSERT_EQ(MkDir("NEWDIR"), 0);
  EXPECT_TRUE(fs::is_directory(c_ / "newdir"));
  EXPECT_EQ(MkDir("NEWDIR"), kErrAccessDenied);
  EXPECT_EQ(MkDir("C:\\NOSUCH\\X"), kErrPathNotFound);
  EXPECT_EQ(MkDir("E:\\X"), kErrPathNotFound);
  Touch("c/newdir/f.txt");
  EXPECT_EQ(RmDir("NEWDIR"), kErrAccessDenied);  // not empty
  int h;
  EXPECT_EQ(Open("NEWDIR", OpenMode::kRead, h), kErrAccessDenied);
  EXPECT_EQ(Erase("NEWDIR"), kErrAccessDenied);
  ASSERT_EQ(Erase("NEWDIR\\F.TXT"), 0);
  ASSERT_EQ(ChDir("NEWDIR"), 0);
  EXPECT_EQ(RmDir("C:\\NEWDIR"), kErrCurrentDirectory);
  ASSERT_EQ(ChDir(".."), 0);
  EXPECT_EQ(RmDir("NEWDIR"), 0);
  EXPECT_EQ(RmDir("NEWDIR"), kErrPathNotFound);
  EXPECT_EQ(RmDir("C:\\"), kErrAccessDenied);
  // A renamed directory takes the current directory inside it along.
  ASSERT_EQ(MkDir("OLD"), 0);
  ASSERT_EQ(MkDir("OLD\\IN"), 0);
  ASSERT_EQ(ChDir("D:\\"), 0);
  ASSERT_EQ(ChDir("C:\\OLD\\IN"), 0);
  ASSERT_EQ(Rename("C:\\OLD", "C:\\NEW"), 0);
  EXPECT_EQ(GetDir(), "C:\\NEW\\IN");
}

TEST_F(Files, TooManyOpenFiles) {
  Touch("c/f.txt");
  std::vector<int> handles;
  int h = 0, err = 0;
  while ((err = Open("F.TXT", OpenMode::kRead, h)) == 0 && handles.size() < 1000) handles.push_back(h);
  EXPECT_EQ(err, kErrTooManyOpenFiles);
  EXPECT_GE(handles.front(), 5);
  for (int x : handles) EXPECT_EQ(Close(x), 0);
  EXPECT_EQ(Close(handles.front()), kErrInvalidHandle);
}

TEST_F(Files, SearchPathFindsTheCurrentDirectoryFirst) {
  Touch("c/MOLVEK.CFG", "here");
  fs::path bin = Dir("d/bin");
  testing::WriteFile(bin / "molvek.cfg", "path");
  fs::path outside = testing::ScratchDir().path();  // gone at once: a PATH entry that is missing
  std::string saved = GetEnv("PATH");
  setenv("PATH", (outside.string() + ":" + bin.string()).c_str(), 1);
  EXPECT_EQ(SearchPath("MOLVEK.CFG"), "C:\\MOLVEK.CFG");
  Erase("C:\\MOLVEK.CFG");
  // Along PATH the host path, which no change of aliases above it can turn
  // into another file.
  EXPECT_EQ(SearchPath("MOLVEK.CFG"), (bin / "molvek.cfg").string());
  std::string text;
  ASSERT_EQ(ReadWholeFile(SearchPath("MOLVEK.CFG"), text), 0);
  EXPECT_EQ(text, "path");
  Erase("D:\\BIN\\MOLVEK.CFG");
  EXPECT_EQ(SearchPath("MOLVEK.CFG"), "");
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace molvek::dos
