// Rows that share their name: entries stored under one path (after a join,
// or after paths were removed) list as rows of one name, and the archiver
// takes a name for every entry stored under it. The commands that act on
// one row say so before they act on more; F8 says which names it would
// merge.
#pragma once

#include <string>
#include <string_view>

#include "platform/arj/switches.h"

namespace molvek {

// What a command does with every entry of the name.
enum class SharedUse {
  kDelete,   // D, Alt-D: deletes them all
  kRename,   // R, Alt-R: asks for a new name of each in turn
  kTakeOut,  // E, Ctrl-E, F2: takes them all out under one name, the last one stays
  kChange,   // F3, Enter on an archive: would store the last one over the first
  kEvery,    // F4, Alt-F1, C, Ctrl-R: take every one
};

// The highlighted row as the archiver is to get it: where other rows share
// its name and the archive's rows can be told by number, the switch -#
// and the row's number in the listing (that entry alone); else no switch
// and its name. first_of_name: the entry is the first stored under its
// path (a put-back replaces that one).
struct RowOperand {
  bool by_number = false;
  std::string operand;
  bool first_of_name = false;
};
RowOperand HighlightedRowOperand();
// The tagged rows go to the archiver by number (-# and their numbers in
// the list file): a tagged row shares its name with another row, and the
// archive's rows can be told by number.
bool TaggedByNumber();
// A command line for the highlighted row: its -# and its operand, after
// those the line has.
void AddHighlightedRow(arj::ArchiverLine& line);

// The question for a command on the highlighted row (or on the tagged rows)
// whose name other rows share, "" when there is none: "2 ENTRIES ARE STORED
// AS NOTES.TXT: D deletes both (Y/N)". For a delete or a rename, a name
// whose rows are all tagged asks nothing; nor does a highlighted row the
// archiver is given by number (F3 and Enter: when it is the first of its
// name, which the put-back replaces).
std::string SharedNameQuestion(SharedUse use, std::string_view key, bool tagged);

// Asks the question in a box over the whole screen when there is one; true
// to go on. A kChange command never goes on: the box says why.
bool ConfirmSharedName(SharedUse use, std::string_view key, bool tagged);

// The stored last parts that F8 would give to more than one entry, joined
// by ", " ("" when none); read from the archive's headers.
std::string NamesMergedWithoutPaths();

namespace arccmd {
// The box with a question of up to two lines of 59 characters (split at
// ": " when longer) over the whole screen, saved as AskYesNo saves it (the
// caller restores it); true for Y or Enter.
bool AskLongYesNo(std::string_view title, std::string_view question);
// The same box with a text to read; any key closes it.
void ShowLongMessage(std::string_view title, std::string_view text);
}  // namespace arccmd

}  // namespace molvek
