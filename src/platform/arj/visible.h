// Text from an archive made harmless for a terminal: names, comments and
// the real archiver's lines may hold escape sequences (an entry name that
// retitles the terminal, a comment that hides the cursor), so every
// control character is shown as text instead, in caret notation ("^[" for
// ESC, "^?" for DEL, "M-^[" for the C1 control U+009B, and for a byte
// 0x9B of no UTF-8 sequence, which an 8-bit terminal takes as CSI). Line
// feeds, tabs and backspaces (the archiver's own progress display) pass as
// they are.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace molvek::arj {

// One piece of text, complete in itself.
std::string VisibleText(std::string_view text);

// A stream of output made visible as it arrives, pieces split anywhere;
// each `rewrite` pair replaces a text (a private path the reader need not
// see) by another before anything is shown.
class VisibleStream {
 public:
  explicit VisibleStream(std::vector<std::pair<std::string, std::string>> rewrite = {})
      : rewrite_(std::move(rewrite)) {}
  // What can be shown of the output so far.
  std::string Feed(std::string_view piece);
  // The rest, at the end of the output.
  std::string Finish();

 private:
  std::string Ready(bool at_end);

  std::vector<std::pair<std::string, std::string>> rewrite_;
  std::string pending_;
};

}  // namespace molvek::arj
