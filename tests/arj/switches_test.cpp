// The DOS archiver's switches as the layer reads them.
#include "platform/arj/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace molvek::arj {
namespace {

// Checks how single switches and whole command lines turn into a Switches record and, for lines,
// into a command letter, operands or a refusal text. Describe flattens a record into one string of
// the fields that are set, in a fixed order, so a table row can state the whole expected effect
// and a field set by mistake shows as extra text. The single switches are applied to a fresh
// record per row, and the command line table compares its parsed switches through the same string.
std::string Describe(const Switches& s) {
  std::string d;
  if (s.yes) d += "yes ";
  if (s.recurse) d += "recurse ";
  if (s.no_paths) d += "no_paths ";
  if (s.no_base) d += "no_base ";
  if (s.delete_added) d += "delete ";
  if (s.volumes) d += "volumes ";
  if (!s.volume_size.empty()) d += "size=" + s.volume_size + " ";
  if (!s.indicator.empty()) d += "indicator=" + s.indicator + " ";
  if (!s.method.empty()) d += "method=" + s.method + " ";
  // Tested by presence, not by length: a password set but empty would print as "password=" and
  // fail the row that expects "g" to set none.
  if (s.password) d += "password=" + *s.password + " ";
  if (!s.sfx.empty()) d += "sfx=" + s.sfx + " ";
  if (s.by_number) d += "by_number ";
  // The fields printed above leave a blank behind them and the last one goes here. The guard is
  // needed because pop_back on an empty string is undefined.
  if (!d.empty()) d.pop_back();
  return d;
}

TEST(Switches, KnownSwitchesSetTheirField) {
  struct Case {
    const char* sw;
    const char* effect;
  } cases[] = {
      {"+", ""},                       // always in force
      {"y", "yes"},         {"Y", "yes"},
      {"r", "recurse"},     {"d", "delete"},
      {"e", "no_paths"},    {"e1", "no_base"},
      {"v", "volumes"},     {"va", "size=a"},     {"VA", "size=a"},
      {"v360", "size=360"}, {"v1440K", "size=1440K"}, {"v12k", "size=12k"},
      {"i", "indicator=i"}, {"i1", "indicator=i1"}, {"i6", "indicator=i6"},
      {"m0", "method=m0"},  {"m4", "method=m4"},
      {"gSecret", "password=Secret"}, {"g", ""},  // an empty password sets none
      {"je", "sfx=je"},     {"JE1", "sfx=je1"},
      {"#", "by_number"},
      {"p", ""},            {"p1", ""},          // the layer matches whole paths itself
  };
  for (const Case& c : cases) {
    Switches s;
    EXPECT_TRUE(ApplySwitch(c.sw, s)) << c.sw;
    EXPECT_EQ(Describe(s), c.effect) << c.sw;
  }
}

TEST(Switches, UnknownOrMalformedSwitchesAreRefused) {
  for (const char* sw : {"", "x", "+1", "y1", "r2", "e2", "vk", "v12x", "i7", "i12", "m", "m5", "m12", "j", "jf",
                         "p2", "-", "#1"}) {
    Switches s;
    EXPECT_FALSE(ApplySwitch(sw, s)) << sw;
  }
}

TEST(DosCommandLine, CommandSwitchesOperandsOrTheRefusal) {
  struct Case {
    // A std::string rather than a C string, so the row that begins with a NUL keeps all its 7
    // characters.
    std::string text;
    char command;
    std::string switches;  // Describe()
    std::vector<std::string> operands;
    std::string error;
  } cases[] = {
      {"x -v -i1 -y X.ARJ C:\\OUT A.TXT", 'x', "yes volumes indicator=i1", {"X.ARJ", "C:\\OUT", "A.TXT"}, ""},
      {"  L\tB.ARJ  ", 'l', "", {"B.ARJ"}, ""},
      {"i", 'i', "", {}, ""},
      {"a -gSECRET X.ARJ -y", 'a', "password=SECRET", {"X.ARJ", "-y"}, ""},
      {"", 0, "", {}, "No command given"},
      {" \t ", 0, "", {}, "No command given"},
      {"q X.ARJ", 0, "", {}, "Invalid command: q"},
      {"xx X.ARJ", 0, "", {}, "Invalid command: xx"},
      {"x -z X.ARJ", 'x', "", {}, "Invalid switch: -z"},
      {"x - X.ARJ", 'x', "", {}, "Invalid switch: -"},
      // A NUL byte once matched the end of the list of command letters.
      {std::string("\0 X.ARJ", 7), 0, "", {}, std::string("Invalid command: \0", 18)},
  };
  for (const Case& c : cases) {
    const DosCommandLine line = ParseDosCommandLine(c.text);
    EXPECT_EQ(line.error, c.error) << c.text;
    // Compared before refused rows are skipped: a bad switch still reports its command letter,
    // while an unknown command gives 0.
    EXPECT_EQ(line.command, c.command) << c.text;
    if (!c.error.empty()) continue;
    EXPECT_EQ(Describe(line.switches), c.switches) << c.text;
    EXPECT_EQ(line.operands, c.operands) << c.text;
  }
}

}  // namespace
}  // namespace molvek::arj
