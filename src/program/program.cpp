#include "program/program.h"

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "program/workarea.h"
#include "ui/drives.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

ProgramState& Program() {
  static ProgramState state;
  return state;
}

Configuration& Config() {
  static Configuration config;
  return config;
}

ProgramHooks& Hooks() {
  static ProgramHooks hooks;
  return hooks;
}

void WriteStandardOutputLine(std::string_view line) {
  Hooks().output.append(line);
  Hooks().output.append("\n");
}

void EndProcess(int code) { throw ProgramExit{code}; }

void Shutdown(bool restoreStartDirectory, std::string_view finalLine) {
  const std::string final_line(finalLine);  // the caller's text may live in state cleared below
  ProgramState& p = Program();
  DeleteFiles(kRemoveTempDir);
  for (std::string_view list : {kListL, kListK, kListY, kListT, kListComment}) {
    if (!p.WorkRoot.Empty()) DeleteFiles(ListFile(list));
  }
  RemoveLeftoverTempDir();
  // Where kept files went is in the final output already.
  ForgetKeptFilesNote();
  if (restoreStartDirectory) {
    SelectDrive(p.StartDrive);
    dos::ChDir("\\");
    // A start directory removed meanwhile leaves us in the root of its drive.
    dos::ChDir(p.StartDirectory.view());
  }
  FullScreenWindow();
  SetTextAttr(0x07);
  con::ClrScr();
  SetCursorShape(p.SavedCursorShape);
  if (!final_line.empty()) WriteStandardOutputLine(final_line);
  EndProcess(1);
}

}  // namespace molvek
