/*
 * Runs a table of command tails through CommandOfTail and then ParseCommandLine and compares the
 * program, the arguments and the redirections found. Each LineCase is one row, a tail followed by
 * the six results expected of it, and the one test body serves all rows. A new case of the syntax
 * therefore needs a row, not a new test.
 */
#include "platform/cmd/cmdline.h"

#include <gtest/gtest.h>

namespace molvek::cmd {
namespace {

using K = Output::Kind;

struct LineCase {
  std::string tail;
  std::string program;
  // The text keeps its inner blanks but loses redirections and the blanks at its end, while words
  // is split at blanks: "a>b c" gives a text of a, two blanks and c, and the words a and c.
  std::string argument_text;
  std::vector<std::string> words;
  // Empty without a redirection, for CON, and for a ">" with no name after it. Of two redirections
  // the last counts: "> a.txt > b.txt" expects b.txt.
  std::optional<Output> output;
  std::optional<std::string> input;
  bool syntax_error;
};

class ParseTail : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseTail, ProgramWordsAndRedirections) {
  const LineCase& c = GetParam();
  CommandLine line = ParseCommandLine(CommandOfTail(c.tail));
  EXPECT_EQ(line.program, c.program);
  EXPECT_EQ(line.argument_text, c.argument_text);
  EXPECT_EQ(line.words, c.words);
  EXPECT_EQ(line.output, c.output);
  EXPECT_EQ(line.input, c.input);
  EXPECT_EQ(line.syntax_error, c.syntax_error);
}

// Rows are numbered from 0 in the test names, so a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTail,
    ::testing::Values(
        LineCase{"/C molvek-arj l BACKUP.ARJ > C:\\K.L", "molvek-arj", "l BACKUP.ARJ",
                 {"l", "BACKUP.ARJ"}, Output{K::kFile, "C:\\K.L"}, {}, false},
        // The copy command's own form: two blanks after COPY.
        LineCase{"/C COPY  A.TXT D:\\ > C:\\Y.L", "COPY", "A.TXT D:\\", {"A.TXT", "D:\\"},
                 Output{K::kFile, "C:\\Y.L"}, {}, false},
        LineCase{"/C ARJ p X.ARJ > LPT1", "ARJ", "p X.ARJ", {"p", "X.ARJ"},
                 Output{K::kPrinter, ""}, {}, false},
        LineCase{"/C ARJ p X.ARJ >lpt1:", "ARJ", "p X.ARJ", {"p", "X.ARJ"},
                 Output{K::kPrinter, ""}, {}, false},
        LineCase{"/C ARJ p X.ARJ > prn", "ARJ", "p X.ARJ", {"p", "X.ARJ"},
                 Output{K::kPrinter, ""}, {}, false},
        LineCase{"/C prog > nul", "prog", "", {}, Output{K::kNull, ""}, {}, false},
        LineCase{"/C prog > CON", "prog", "", {}, {}, {}, false},
        // Glued redirections; the text around them closes up at a blank.
        LineCase{"/c prog a>b c", "prog", "a  c", {"a", "c"}, Output{K::kFile, "b"}, {}, false},
        LineCase{"/C prog >> out.txt x", "prog", "x", {"x"}, Output{K::kAppend, "out.txt"}, {},
                 false},
        LineCase{"/C prog > a.txt > b.txt", "prog", "", {}, Output{K::kFile, "b.txt"}, {}, false},
        LineCase{"/C prog < in.txt x", "prog", "x", {"x"}, {}, std::string("in.txt"), false},
        LineCase{"/C prog >", "prog", "", {}, {}, {}, true},
        // Shell syntax is data.
        LineCase{"/C prog ; && $(rm -rf x) `id` 'q' \"r\" |more", "prog",
                 "; && $(rm -rf x) `id` 'q' \"r\" |more",
                 {";", "&&", "$(rm", "-rf", "x)", "`id`", "'q'", "\"r\"", "|more"}, {}, {}, false},
        LineCase{"/C COMMAND.COM ", "COMMAND.COM", "", {}, {}, {}, false},
        LineCase{"/Cprog\tx", "prog", "x", {"x"}, {}, {}, false},
        LineCase{"ls -l", "ls", "-l", {"-l"}, {}, {}, false},
        LineCase{"/C ", "", "", {}, {}, {}, false},
        // Every blank inside the argument text stays for the archiver.
        LineCase{"/C ARJ x  -v BACKUP.ARJ  !C:\\L.L ", "ARJ", "x  -v BACKUP.ARJ  !C:\\L.L",
                 {"x", "-v", "BACKUP.ARJ", "!C:\\L.L"}, {}, {}, false}));

}  // namespace
}  // namespace molvek::cmd
