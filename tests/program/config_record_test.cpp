#include <gtest/gtest.h>

#include "program/config.h"
#include "program/digest.h"

namespace molvek {
namespace {

std::array<std::string, kConfigSlots> Slots() {
  return {"ARJ.EXE", "LESS", "NANO", "CLAMSCAN", "", "", "CONVERT", "E:\\MOLVEK", "1", "X"};
}

TEST(ConfigRecord, LayoutIsTenSlotsOf81Bytes) {
  const ConfigRecord r = MakeConfigRecord(Slots());
  EXPECT_EQ(r.size(), 810u);
  EXPECT_EQ(r[0], 7);
  EXPECT_EQ(std::string(r.begin() + 1, r.begin() + 8), "ARJ.EXE");
  EXPECT_EQ(r[81], 4);
  EXPECT_EQ(r[324], 0);  // slot 4
  EXPECT_EQ(r[567], 9);
  EXPECT_EQ(r[648], 1);
  EXPECT_EQ(r[649], '1');
  EXPECT_EQ(r[729], 1);
  EXPECT_EQ(r[730], 'X');
}

TEST(ConfigRecord, ParseRemovesBlanksAndCutsTheOneCharacterSlots) {
  auto slots = Slots();
  slots[0] = " C:\\ARJ DIR\\ARJ.EXE  ";
  slots[8] = " 2 ";
  slots[9] = "  yes";
  const Configuration c = ParseConfigRecord(MakeConfigRecord(slots));
  EXPECT_EQ(c.ArjProgram, "C:\\ARJDIR\\ARJ.EXE");
  EXPECT_EQ(c.ViewerProgram, "LESS");
  EXPECT_EQ(c.EditorProgram, "NANO");
  EXPECT_EQ(c.VirusCheckProgram, "CLAMSCAN");
  EXPECT_EQ(c.ConvertProgram, "CONVERT");
  EXPECT_EQ(c.ProgramDirectory, "E:\\MOLVEK");
  EXPECT_EQ(c.CompressionMethod, "2");
  EXPECT_EQ(c.SpareOption, "y");
  EXPECT_EQ(c.ShellProgram, "COMMAND.COM");
}

TEST(ConfigRecord, SlotsFourAndFiveAreNotRead) {
  auto slots = Slots();
  slots[4] = "FOUR";
  slots[5] = "FIVE";
  const Configuration c = ParseConfigRecord(MakeConfigRecord(slots));
  EXPECT_EQ(c.VirusCheckProgram, "CLAMSCAN");
  EXPECT_EQ(c.ConvertProgram, "CONVERT");
}

TEST(ConfigRecord, OverlongLengthByteStaysInsideItsSlot) {
  ConfigRecord r = MakeConfigRecord(Slots());
  r[0] = 200;
  EXPECT_EQ(ConfigSlot(r, 0).size(), 80u);
  EXPECT_EQ(ParseConfigRecord(r).ViewerProgram, "LESS");
}

TEST(ConfigRecord, ValuesAreCutTo80) {
  auto slots = Slots();
  slots[1] = std::string(100, 'V');
  const ConfigRecord r = MakeConfigRecord(slots);
  EXPECT_EQ(r[81], 80);
  EXPECT_EQ(ParseConfigRecord(r).EditorProgram, "NANO");
}

// The agreement to a configuration is kept as its SHA-256: the standard
// vectors, one of them across a block boundary, and a record's length.
TEST(ConfigRecord, Sha256OfTheStandardVectors) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace molvek
