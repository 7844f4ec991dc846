// The DOS archiver's switches as the layer reads them.
#include "platform/arj/switches.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>


namespace molvek::arj {

// A failed comparison shows the parts.
void PrintTo(const ArchiverLine& l, std::ostream* os) {
  *os << "{" << l.command << (l.by_number ? " #" : "") << " [";
  // The quotes let an empty part show as ''; without them a lost or surplus empty part could not
  // be seen in a failed comparison.
  for (const std::string& s : l.switches) *os << "'" << s << "'";
  *os << "] pw '" << l.password << "'@" << l.password_at << " archive " << (l.archive ? "'" + *l.archive + "'" : "-")
      << " [";
  for (const std::string& s : l.operands) *os << "'" << s << "'";
  *os << "] list '" << l.list_file << "' > '" << l.redirection << "'}";
}

namespace {

// Names the fields that are set, in a fixed order and not in that of the switches, so that two
// Switches can be compared as text: -v -i1 -y gives "yes volumes indicator=i1". A field left out
// here would go unnoticed by the tests that compare through it.
std::string Describe(const Switches& s) {
  std::string d;
  if (s.yes) d += "yes ";
  if (s.recurse) d += "recurse ";
  if (s.no_paths) d += "no_paths ";
  if (s.no_base) d += "no_base ";
  if (s.delete_added) d += "delete ";
  if (s.volumes) d += "volumes ";
  // Separate from volumes: -va sets a size and leaves volumes unset, while a bare -v does the
  // reverse.
  if (!s.volume_size.empty()) d += "size=" + s.volume_size + " ";
  if (!s.indicator.empty()) d += "indicator=" + s.indicator + " ";
  if (!s.method.empty()) d += "method=" + s.method + " ";
  // Asks whether a word is set, not whether it is empty: an empty word set by -g would print
  // "password=" and fail that row, which expects nothing.
  if (s.password) d += "password=" + *s.password + " ";
  if (!s.sfx.empty()) d += "sfx=" + s.sfx + " ";
  if (s.by_number) d += "by_number ";
  // Each word above ends in a blank, and the last one is taken off. An empty text has none, and
  // pop_back on it would be undefined.
  if (!d.empty()) d.pop_back();
  return d;
}

// The switches are given without their dash. Letters match in either case, but what is kept is
// folded for some and not for others: VA gives size=a and JE1 gives sfx=je1, while v1440K keeps
// its K and gSecret its capital.
TEST(Switches, KnownSwitchesSetTheirField) {
  struct Case {
    const char* sw;
    // What Describe should return; an empty text means that the switch is accepted and sets none
    // of the fields shown there.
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
    // A new one for each row, since ApplySwitch adds to what earlier switches have set.
    Switches s;
    // The return value has to be checked as well: by the effect alone, an accepted "+" would look
    // the same as a refused one.
    EXPECT_TRUE(ApplySwitch(c.sw, s)) << c.sw;
    EXPECT_EQ(Describe(s), c.effect) << c.sw;
  }
}

TEST(Switches, UnknownOrMalformedSwitchesAreRefused) {
  // Numbers have limits: i6 and m4 are accepted above, i7 and m5 are not. Surplus characters, as
  // in y1 or i12, are refused too, and so are the empty text and a lone m or j, which lack a part
  // they need.
  for (const char* sw : {"", "x", "+1", "y1", "r2", "e2", "vk", "v12x", "i7", "i12", "m", "m5", "m12", "j", "jf",
                         "p2", "-", "#1"}) {
    Switches s;
    EXPECT_FALSE(ApplySwitch(sw, s)) << sw;
  }
}

// Switches end at the first word without a dash: in "a -gSECRET X.ARJ -y" the last word is an
// operand. Blanks and tabs both part the words, also at the ends of the line, and a capital L is
// read as the command l.
TEST(DosCommandLine, CommandSwitchesOperandsOrTheRefusal) {
  struct Case {
    // A std::string and not a const char*, since one row starts with a NUL: its length of 7 counts
    // the NUL, a blank and X.ARJ, where a C string would end at once.
    std::string text;
    char command;
    std::string switches;  // Describe()
    std::vector<std::string> operands;
    // A bad switch leaves the command set, so -z after x still gives 'x', while a bad command
    // gives 0. In the NUL row, 18 is the 17 characters of "Invalid command: " and the NUL itself.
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
    EXPECT_EQ(line.command, c.command) << c.text;
    // After an error only the error and the command are held to the table; what the parser leaves
    // in the switches and operands is not promised here.
    if (!c.error.empty()) continue;
    EXPECT_EQ(Describe(line.switches), c.switches) << c.text;
    EXPECT_EQ(line.operands, c.operands) << c.text;
  }
}

// Every kind of line the program sends, as its commands build them: written,
// the text byte for byte; read back (the interpreter's redirection split
// off), the same parts; and molvek-arj finds in it the switches and the
// operands the parts say.
TEST(ArchiverLine, EveryLineTheProgramSendsIsWrittenAndReadBack) {
  // A password typed as "ab cd": its blank and the field's padding as "*".
  const std::string typed_with_a_blank = "ab*cd**************";
  // The padding stays part of the word and is written out with it. Rows that send the word as
  // typed, such as "add all", use a bare "pw" instead.
  const std::string pw = "pw*****************";
  struct Case {
    const char* what;
    // password_at is the number of switches that go before the password: with -v, -i1, -y and 2,
    // the password stands between -i1 and -y. by_number puts -# right behind the command,
    // list_file follows the operands with a "!" in front, and the redirection ends the line.
    ArchiverLine line;
    // One blank goes before each part after the command, so an empty part shows only as one blank
    // more. Before the archive's name it belongs to the switches, as in "r  X.ARJ"; behind it, to
    // the operands, as in "D:\OUT  *.*". Tidying up the double blanks or those at a line's end
    // would break the rows.
    std::string text;
  } cases[] = {
      {"extract the highlighted row", {.command = 'x', .switches = {"-v", "-i1"}, .archive = "X.ARJ",
                                       .operands = {"D:\\OUT", "B.TXT"}},
       "x -v -i1 X.ARJ D:\\OUT B.TXT"},
      {"extract with a password typed with a blank",
       {.command = 'x', .switches = {"-v", "-i1"}, .password = typed_with_a_blank, .password_at = 2,
        .archive = "X.ARJ", .operands = {"D:\\OUT", "B.TXT"}},
       "x -v -i1 -gab*cd************** X.ARJ D:\\OUT B.TXT"},
      {"extract all, the password before overwrite",
       {.command = 'x', .switches = {"-v", "-i1", "-y"}, .password = pw, .password_at = 2, .archive = "X.ARJ",
        .operands = {"D:\\OUT", kBlank, "*.*"}},
       "x -v -i1 -gpw***************** -y X.ARJ D:\\OUT  *.*"},
      {"extract the tagged rows by number",
       {.command = 'x', .by_number = true, .switches = {"-v", "-i1"}, .archive = "X.ARJ", .operands = {"D:\\OUT"},
        .list_file = "C:\\L.L"},
       "x -# -v -i1 X.ARJ D:\\OUT !C:\\L.L"},
      {"extract one row of a shared name",
       {.command = 'x', .by_number = true, .switches = {"-v", "-i1"}, .archive = "X.ARJ",
        .operands = {"D:\\OUT", "2"}},
       "x -# -v -i1 X.ARJ D:\\OUT 2"},
      {"remove paths", {.command = 'r', .switches = {kBlank}, .archive = "X.ARJ",
                        .operands = {"D:\\OUT", kBlank, "*.*", kBlank}},
       "r  X.ARJ D:\\OUT  *.* "},
      {"remove paths with a password",
       {.command = 'r', .switches = {kBlank}, .password = "secret*************", .password_at = 1,
        .archive = "X.ARJ", .operands = {"D:\\OUT", kBlank, "*.*", kBlank}},
       "r  -gsecret************* X.ARJ D:\\OUT  *.* "},
      {"comment all", {.command = 'c', .switches = {"-v", "-y", "-i1"}, .archive = "X.ARJ",
                       .operands = {"D:\\OUT", kBlank, "*.*"}},
       "c -v -y -i1 X.ARJ D:\\OUT  *.*"},
      {"comment the tagged rows by number",
       {.command = 'c', .by_number = true, .switches = {"-v", "-y", "-i1"}, .archive = "X.ARJ",
        .operands = {"D:\\OUT"}, .list_file = "C:\\L.L"},
       "c -# -v -y -i1 X.ARJ D:\\OUT !C:\\L.L"},
      {"view the comments", {.command = 'v', .switches = {"-v", "-y", "-i1"}, .archive = "X.ARJ",
                             .redirection = "C:\\COMMENT.LST"},
       "v -v -y -i1 X.ARJ > C:\\COMMENT.LST"},
      {"test", {.command = 't', .switches = {"-v", "-y", "-i1"}, .password = pw, .password_at = 3,
                .archive = "X.ARJ"},
       "t -v -y -i1 -gpw***************** X.ARJ"},
      {"print the highlighted row", {.command = 'p', .switches = {kBlank, "-y"}, .archive = "X.ARJ",
                                     .operands = {"D:\\OUT", "B.TXT"}, .redirection = "LPT1"},
       "p  -y X.ARJ D:\\OUT B.TXT > LPT1"},
      {"print the tagged rows by number",
       {.command = 'p', .by_number = true, .switches = {kBlank, "-y"}, .archive = "X.ARJ",
        .operands = {"D:\\OUT"}, .list_file = "C:\\L.L", .redirection = "LPT1"},
       "p -#  -y X.ARJ D:\\OUT !C:\\L.L > LPT1"},
      {"print all", {.command = 'p', .switches = {kBlank}, .archive = "X.ARJ",
                     .operands = {"D:\\OUT", kBlank, "*.*", kBlank}, .redirection = "LPT1"},
       "p  X.ARJ D:\\OUT  *.*  > LPT1"},
      {"show all", {.command = 's', .switches = {kBlank}, .archive = "X.ARJ",
                    .operands = {"D:\\OUT", kBlank, "*.*", kBlank}},
       "s  X.ARJ D:\\OUT  *.* "},
      {"show one row of a shared name", {.command = 's', .by_number = true, .switches = {kBlank}, .archive = "X.ARJ",
                                         .operands = {"D:\\OUT", "2"}},
       "s -#  X.ARJ D:\\OUT 2"},
      {"check the archiver", {.command = 'i', .switches = {kBlank}}, "i "},
      {"where are strings", {.command = 'w', .switches = {kBlank}, .archive = "X.ARJ",
                             .operands = {"D:\\OUT", kBlank, "*.*", kBlank}},
       "w  X.ARJ D:\\OUT  *.* "},
      {"delete the highlighted row", {.command = 'd', .archive = "X.ARJ", .operands = {"B.TXT"}}, "d X.ARJ B.TXT"},
      {"delete the tagged rows by number", {.command = 'd', .by_number = true, .archive = "X.ARJ",
                                            .list_file = "C:\\L.L"},
       "d -# X.ARJ !C:\\L.L"},
      {"rename the tagged rows", {.command = 'n', .archive = "X.ARJ", .list_file = "C:\\L.L"}, "n X.ARJ !C:\\L.L"},
      {"take out to view, with a password",
       {.command = 'e', .switches = {"-i1", "-y", kBlank}, .password = pw, .password_at = 3,
        .archive = "D:\\WORK\\X.ARJ", .operands = {"C:\\T$$", "B.TXT"}},
       "e -i1 -y  -gpw***************** D:\\WORK\\X.ARJ C:\\T$$ B.TXT"},
      {"take out to run, overwriting", {.command = 'e', .switches = {"-i1", "-y", kBlank, kBlank, "-y"},
                                        .archive = "D:\\WORK\\X.ARJ", .operands = {"C:\\T$$", "RUN.BAT"}},
       "e -i1 -y   -y D:\\WORK\\X.ARJ C:\\T$$ RUN.BAT"},
      {"take out for the virus checker", {.command = 'e', .switches = {"-i1", "-y", kBlank, kBlank},
                                          .archive = "D:\\WORK\\X.ARJ",
                                          .operands = {"C:\\T$$", "*.exe", "*.com", "*.ovl"}},
       "e -i1 -y   D:\\WORK\\X.ARJ C:\\T$$ *.exe *.com *.ovl"},
      {"take out one row of a shared name",
       {.command = 'e', .by_number = true, .switches = {"-i1", "-y", kBlank}, .archive = "D:\\WORK\\X.ARJ",
        .operands = {"C:\\T$$", "2"}},
       "e -# -i1 -y  D:\\WORK\\X.ARJ C:\\T$$ 2"},
      {"put an edit back, garbled with the word as typed",
       {.command = 'm', .switches = {"-i1", "-y", "-e"}, .password = "pw", .password_at = 3,
        .archive = "D:\\WORK\\X.ARJ", .operands = {"C:\\T$$\\B.TXT"}},
       "m -i1 -y -e -gpw D:\\WORK\\X.ARJ C:\\T$$\\B.TXT"},
      {"add all", {.command = 'a', .switches = {"-i1", "-va", "-e", "-m1"}, .password = "pw", .password_at = 4,
                   .archive = "D:\\X.ARJ", .operands = {"*.*"}},
       "a -i1 -va -e -m1 -gpw D:\\X.ARJ *.*"},
      {"move all", {.command = 'm', .switches = {"-i1", "-va", "-e", "-m1"}, .archive = "D:\\WORK\\X.ARJ",
                    .operands = {"*.*"}},
       "m -i1 -va -e -m1 D:\\WORK\\X.ARJ *.*"},
      {"update the tagged files", {.command = 'u', .switches = {"-i1", "-va", "-e", "-m1"},
                                   .archive = "D:\\WORK\\X.ARJ", .list_file = "C:\\L.L"},
       "u -i1 -va -e -m1 D:\\WORK\\X.ARJ !C:\\L.L"},
      {"freshen by a mask in a root", {.command = 'f', .switches = {"-i1", "-va", "-e", "-m1"},
                                       .archive = "D:\\WORK\\X.ARJ", .operands = {"E:\\*.TXT"}},
       "f -i1 -va -e -m1 D:\\WORK\\X.ARJ E:\\*.TXT"},
      {"the listing", {.command = 'l', .archive = "X.ARJ", .redirection = "C:\\K.L"}, "l X.ARJ > C:\\K.L"},
      {"the text list", {.command = 'l', .switches = {"-v", "-y"}, .archive = "X.ARJ", .redirection = "X.LST"},
       "l -v -y X.ARJ > X.LST"},
      {"store in the sorted order", {.command = 'o', .switches = {kBlank, "-y"}, .password = pw, .password_at = 1,
                                     .archive = "X.ARJ", .list_file = "C:\\L.L", .redirection = "C:\\T.L"},
       "o  -gpw***************** -y X.ARJ !C:\\L.L > C:\\T.L"},
      {"take out an inner archive by number",
       {.command = 'e', .by_number = true, .password = pw, .archive = "OUTER.ARJ", .operands = {"3"},
        .redirection = "C:\\K.L"},
       "e -# -gpw***************** OUTER.ARJ 3 > C:\\K.L"},
      {"put an inner archive back", {.command = 'u', .switches = {"-e", "-d", "-y"}, .password = "pw",
                                     .password_at = 3, .archive = "OUTER.ARJ", .operands = {"INNER.ARJ"},
                                     .redirection = "C:\\K.L"},
       "u -e -d -y -gpw OUTER.ARJ INNER.ARJ > C:\\K.L"},
      {"build 360 KB volumes of a directory tree",
       {.command = 'A', .switches = {"-m1", "-i1", "-v360", "-r"}, .password = "secret", .password_at = 3,
        .archive = "D:\\ARCH\\NEW.ARJ", .list_file = "C:\\L.L"},
       "A -m1 -i1 -v360 -gsecret -r D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {"move into volumes of a size in kilobytes",
       {.command = 'M', .switches = {"-m1", "-i1", "-e", "-e1", "-v100000", kBlank}, .archive = "D:\\ARCH\\NEW.ARJ",
        .list_file = "C:\\L.L"},
       "M -m1 -i1 -e -e1 -v100000  D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {"volumes of a size in kilobytes, with a password",
       {.command = 'A', .switches = {"-m1", "-i1", "-e", "-e1", "-v100000", kBlank}, .password = "pw",
        .password_at = 6, .archive = "D:\\ARCH\\NEW.ARJ", .list_file = "C:\\L.L"},
       "A -m1 -i1 -e -e1 -v100000  -gpw D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {"build an archive garbled with a word typed with a blank",
       {.command = 'A', .switches = {"-m1", "-i1", "-va"}, .password = "a*b", .password_at = 3,
        .archive = "D:\\ARCH\\NEW.ARJ", .list_file = "C:\\L.L"},
       "A -m1 -i1 -va -ga*b D:\\ARCH\\NEW.ARJ !C:\\L.L"},
      {"a self-extractor", {.command = 'f', .switches = {"-je", "-y"}, .archive = "X.ARJ", .redirection = "C:\\T.L"},
       "f -je -y X.ARJ > C:\\T.L"},
      {"join", {.command = 'j', .archive = "X.ARJ", .operands = {"Y.ARJ"}, .redirection = "C:\\T.L"},
       "j X.ARJ Y.ARJ > C:\\T.L"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteArchiverLine(c.line), c.text) << c.what;
    // The way back is checked on the table's text, not on the text just written, so a mistake
    // shared by writer and reader cannot cancel itself out.
    EXPECT_EQ(ReadArchiverLine(c.text), c.line) << c.what;
    // What molvek-arj is given: the line without its redirection.
    ArchiverLine given = c.line;
    // The command interpreter takes the ">" and the name after it away before the program starts,
    // so the parser is not given them.
    given.redirection.clear();
    const DosCommandLine read = ParseDosCommandLine(WriteArchiverLine(given));
    EXPECT_EQ(read.error, "") << c.what;
    // parts keeps the line as it was given, the empty parts and the letter's case included: A and
    // M have to come back as capitals here, though the parser's command for L in the test above is
    // a small l.
    EXPECT_EQ(read.parts, given) << c.what;
    // The switches expected are built up from the row's parts, one ApplySwitch at a time, which
    // checks how the parser split the line against a second way to the same result.
    Switches meant;
    if (c.line.by_number) {
      // The row keeps -# in by_number and not among its switches, so the loop below would miss it.
      ASSERT_TRUE(ApplySwitch("#", meant));
    }
    for (const std::string& sw : c.line.switches) {
      // An empty part is a blank in the line and no switch; substr(1) on it would throw.
      if (!sw.empty()) {
        // substr(1) takes the dash off, as ApplySwitch wants it: -v360 is applied as v360.
        ASSERT_TRUE(ApplySwitch(std::string_view(sw).substr(1), meant)) << sw;
      }
    }
    // The word is kept apart from the switches, so it is set directly. With no word the field
    // stays unset, which Describe tells from a word that is set but empty.
    if (!c.line.password.empty()) meant.password = c.line.password;
    EXPECT_EQ(Describe(read.switches), Describe(meant)) << c.what;
    // The parser gives one flat list where the row has three fields. For "x -# -v -i1 X.ARJ D:\OUT
    // !C:\L.L" it is X.ARJ, D:\OUT and !C:\L.L, in that order.
    std::vector<std::string> operands;
    // The row that checks the archiver names no archive, and its list stays empty.
    if (c.line.archive) operands.push_back(*c.line.archive);
    // The parser skips runs of blanks, so empty parts give no operand: D:\OUT, an empty part and
    // *.* come out as two.
    for (const std::string& o : c.line.operands)
      if (!o.empty()) operands.push_back(o);
    if (!c.line.list_file.empty()) operands.push_back("!" + c.line.list_file);
    EXPECT_EQ(read.operands, operands) << c.what;
  }
}

// PasswordOption can be appended to a line as it is: it brings its own leading blank and is empty
// when there is no word, so that no bare -g is written. PasswordOfOption gets the word back from
// it, while PasswordSwitch gives the switch without the blank.
TEST(ArchiverLine, PasswordOptionAndItsWord) {
  EXPECT_EQ(PasswordSwitch("ab*cd"), "-gab*cd");
  EXPECT_EQ(PasswordOption("ab*cd"), " -gab*cd");
  EXPECT_EQ(PasswordOption(""), "");
  EXPECT_EQ(PasswordOfOption(" -gab*cd"), "ab*cd");
  EXPECT_EQ(PasswordOfOption(""), "");
  ArchiverLine line{.command = 'x', .switches = {"-v"}};
  // An empty word leaves the line as it was, so a caller need not ask first whether there is one.
  line.AddPassword("");
  EXPECT_EQ(line.password_at, 0u) << "no word, no switch";
  // The password takes its place from the number of switches so far, here 1. That is why the -y
  // pushed afterwards comes out behind it and not in front; calling this after the push would give
  // "-v -y -gpw".
  line.AddPassword("pw");
  line.switches.push_back("-y");
  EXPECT_EQ(WriteArchiverLine(line), "x -v -gpw -y");
}

}  // namespace
}  // namespace molvek::arj
