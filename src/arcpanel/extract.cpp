/*
 * Builds archiver lines from the current archive, row and settings, and runs them. A key or dialog
 * stores a number in PendingCommand and stuffs a code; RunArchiveCommand then writes the tagged
 * list, asks ExtractionCommand and then MaintenanceCommand for a line, runs it and resets the
 * panel. The dialogs below only change the password, overwrite and path settings in the shared
 * Archive() and Program() state, which the next line built picks up.
 */
#include "arcpanel/extract.h"

#include <memory>

#include "arcpanel/commands.h"
#include "arcpanel/listing.h"
#include "arcpanel/maintain.h"
#include "arcpanel/panel.h"
#include "arcpanel/samenames.h"
#include "dirpanel/filelist.h"
#include "dirpanel/pathdialog.h"
#include "exec/exec.h"
#include "platform/console/console.h"
#include "program/program.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/lineinput.h"
#include "ui/msgbox.h"
#include "ui/strings.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr int kPasswordFieldWidth = 46;
// Black on black: what is typed never shows (the terminal receives blanks).
constexpr uint8_t kHiddenField = 0x00;

// "x -v -i1", the password, the overwrite switch, the archive and the
// extraction path: the part the three extraction lines share.
arj::ArchiverLine ExtractHead() {
  // The extraction path is the first operand, so callers must append their file operands after it
  // and not replace the list.
  arj::ArchiverLine line{.command = 'x', .switches = {"-v", "-i1"}};
  line.AddPassword(PasswordWord());
  AddOverwriteSwitch(line);
  line.archive = CurrentArchiveName();
  line.operands = {Program().ExtractPath.str()};
  return line;
}

}  // namespace

// Rows count from 1, so a CurrentRow of 0 or past RowCount yields an empty name instead of
// indexing a row that is not shown.
std::string HighlightedEntryName() {
  const FileList& f = Files();
  if (f.RowCount == 0 || f.CurrentRow < 1 || f.CurrentRow > f.RowCount) return std::string();
  return f.RowName[f.CurrentRow].str();
}

std::string TaggedListPath() { return ListFile(kListL); }

// An empty result for an unknown number is no error: the runner then offers the same number to
// MaintenanceCommand.
std::optional<ArchiveCommand> ExtractionCommand(uint8_t number) {
  arj::ArchiverLine line = ExtractHead();
  switch (number) {
    case cmdno::ExtractHighlighted:
      // Without an entry the archiver would take every entry.
      if (HighlightedEntryName().empty()) return std::nullopt;
      AddHighlightedRow(line);
      break;
    case cmdno::ExtractTagged:
      // Must agree with the form RunArchiveCommand gave the list: with TaggedByNumber() true the
      // file holds RowEntry numbers, otherwise names.
      line.by_number = TaggedByNumber();
      line.list_file = TaggedListPath();
      break;
    case cmdno::ExtractAll: line.operands.insert(line.operands.end(), {arj::kBlank, "*.*"}); break;
    case cmdno::RemovePaths: {
      // Built apart from ExtractHead because this line takes neither the extraction switches nor
      // -y; it is also the one here with run mode 2.
      arj::ArchiverLine r{.command = 'r', .switches = {arj::kBlank}};
      r.AddPassword(PasswordWord());
      r.archive = CurrentArchiveName();
      r.operands = {Program().ExtractPath.str(), arj::kBlank, "*.*", arj::kBlank};
      return ArchiveCommand{arj::WriteArchiverLine(r), 2};
    }
    default: return std::nullopt;
  }
  return ArchiveCommand{arj::WriteArchiverLine(line), 0};
}

void UntagAllRows() {
  FileList& f = Files();
  // Goes through the stored rows, not just RowCount, so no row beyond the shown ones keeps a tag.
  for (size_t i = 1; i <= f.RowsStored(); ++i) {
    f.RowTagged[i] = 0;
    f.RowLine[i] = SetCharAt(f.RowLine[i].view(), ' ', 1);
  }
  f.TaggedCount = 0;
}

void SetOverwriteMode(bool on) {
  ArchiveState& a = Archive();
  // The flag drives AddOverwriteSwitch while the text is kept beside it; setting both here keeps
  // them from disagreeing.
  a.OverwriteMode = on;
  a.OverwriteOption = on ? " -y" : "";
}

void AddOverwriteSwitch(arj::ArchiverLine& line) {
  if (Archive().OverwriteMode) line.switches.push_back("-y");
}

void RunArchiveCommand(uint8_t number) {
  ArchiveState& a = Archive();
  auto saved = std::make_unique<SaveBuffer>();
  SaveScreen(*saved);
  // Rewritten for every number; a list that cannot be written runs nothing.
  const bool by_tag = number == cmdno::ExtractTagged || number == cmdno::CommentTagged ||
                      number == cmdno::PrintTagged || number == cmdno::ShowTagged;
  if (WriteTaggedList(by_tag && TaggedByNumber())) {
    std::optional<ArchiveCommand> command = ExtractionCommand(number);
    if (!command) command = MaintenanceCommand(number);
    // SetArchiveCommandLine refuses a line of more than 120 characters and shows why, so a
    // truncated command is never run.
    if (command && SetArchiveCommandLine(command->arguments)) {
      RunState& r = Runs();
      r.RunMode = command->run_mode;
      RunArchiverCommand(Config().ArjProgram.view(), a.ArchiveCommandLine.view());
      r.RunMode = 0;
      FinishMaintenanceCommand(number);
    }
  }
  // The cleanup from here on also runs when the list could not be written or no command ran, so no
  // pending number or tag survives.
  DeleteFiles(TaggedListPath());
  a.PendingCommand = 0;
  SetCursorShape(con::kCursorHidden);
  UntagAllRows();
  FullScreenWindow();
  RestoreScreen(*saved);
  RedrawArchivePanel();
  FullScreenWindow();
}

namespace arccmd {

void RunPendingArchiveCommand() { RunArchiveCommand(Archive().PendingCommand); }

void RemovePathsKey() {
  FullScreenWindow();
  // Entries of one name in different directories would become entries
  // stored under one path, which no command can tell apart: say which.
  const std::string merged = NamesMergedWithoutPaths();
  const bool yes = merged.empty() ? AskYesNo(kWholeScreen, 1, "[Remove Paths from Filenames]",
                                             "DO YOU WISH REMOVE PATHS FROM FILENAMES (Y/N):")
                                  : AskLongYesNo("[Remove Paths from Filenames]",
                                                 "F8 STORES ENTRIES OF SEVERAL DIRECTORIES AS ONE NAME: " +
                                                     Copy(merged, 1, 50) + (merged.size() > 50 ? "..." : "") +
                                                     " (Y/N)");
  if (yes) {
    Archive().PendingCommand = cmdno::RemovePaths;
    // Nothing runs yet: the key loop has to read this code back, which happens after the dialog
    // area below is restored.
    StuffKey(arccode::RunPendingCommand);
  }
  RestoreDialogArea(kWholeScreen);
}

void ToggleOverwriteMode() {
  FullScreenWindow();
  SetOverwriteMode(!Archive().OverwriteMode);
  DrawOverwriteLabel();
  FullScreenWindow();
}

void PasswordDialog() {
  ArchiveState& a = Archive();
  const ColorScheme& c = Colors();
  // Cleared before asking, so leaving the field empty removes the earlier password; it is not a
  // way to cancel and keep it.
  a.PasswordOption = "";
  FullScreenWindow();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  MessageBox(1, "[Enter Password Decompress]");
  a.PasswordText = std::string(kPasswordFieldWidth, ' ');
  for (;;) {
    const std::string typed = LineInput(12, 12, kPasswordFieldWidth, c.PromptText, kHiddenField, kTextMode, 0, 0,
                                        "PASSWORD    :", a.PasswordText.view());
    if (typed.empty()) break;
    // A field of blanks alone asks again, since EncodePassword would turn it into a password of
    // stars.
    if (IsBlank(typed)) continue;
    // Blanks become stars to keep the password one word on the archiver line: "my key" is stored
    // as "my*key".
    a.PasswordText = EncodePassword(typed);
    a.PasswordOption = arj::PasswordOption(a.PasswordText.view());
    break;
  }
  RestoreRect(1, 2, 80, 25, *saved);
  SetCursorShape(con::kCursorHidden);
  FullScreenWindow();
}

void ExtractPathDialog() {
  ProgramState& p = Program();
  const ColorScheme& c = Colors();
  FullScreenWindow();
  auto saved = std::make_unique<SaveBuffer>();
  SaveRect(1, 2, 80, 25, *saved);
  PathDialog(PathContext::kExtractPath);
  RestoreRect(1, 2, 80, 25, *saved);
  // Blanks would split the path into several operands on the archiver line, so they are taken out
  // before it is used or shown.
  p.ExtractPath = RemoveSpaces(p.ExtractPath.view());
  // Up to the frame: a shorter path must not leave the end of a longer one.
  SetTextAttr(BackgroundAttr(c.PanelBackground));
  ClearRect(5, 3, 76, 3);
  WriteAtAttr(3, 4, c.RowText, 0, ExtractedDirLine());
  SetCursorShape(con::kCursorHidden);
  FullScreenWindow();
}

}  // namespace arccmd

}  // namespace molvek
