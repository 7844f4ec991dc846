#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/workdrive.h"
#include "program/config.h"
#include "program/digest.h"
#include "program/workarea.h"
#include "ui/colors.h"
#include "ui/msgbox.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace molvek {

namespace {

constexpr std::string_view kAgreedFileName = "agreed-configurations";

[[noreturn]] void RefuseConfiguration(const std::string& line) {
  WriteStandardOutputLine(line);
  EndProcess(1);
}

std::string InDirectory(const std::string& dir, std::string_view name) {
  return dir.empty() ? "" : dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
}

// The host path of the file when it is there, else "".
std::string Existing(const std::string& path) {
  dos::SearchRec rec;
  return !path.empty() && dos::FindFirst(path, 0, rec) == 0 ? rec.host_path : "";
}

// An installed program finds the configuration written at its installation
// in the data directory of its prefix (<prefix>/bin/molvek,
// <prefix>/share/molvek).
std::string InstalledDirectory() {
  const std::string own = dos::ExecutableDirectory();
  return own.empty() ? "" : dos::NormalHostPath(own + "/../share/molvek");
}

// The directories whose MOLVEK.CFG is the user's or the installation's own.
std::vector<std::string> TrustedDirectories() {
  std::vector<std::string> dirs = {UserConfigDirectory(), dos::LaunchDirectory(), dos::ExecutableDirectory(),
                                   InstalledDirectory()};
  for (std::string& dir : dos::PathDirectories()) dirs.push_back(std::move(dir));
  return dirs;
}

bool IsTrustedDirectory(const std::string& dos_dir) {
  for (const std::string& dir : TrustedDirectories()) {
    if (!dir.empty() && dos::SameEntry(dos_dir, dir)) return true;
  }
  return false;
}

// The record of the file; a file that cannot be one ends the program.
ConfigRecord ReadRecord(const std::string& path) {
  ConfigRecord record{};
  int handle = 0;
  if (dos::Open(path, dos::OpenMode::kRead, handle) != 0) {
    RefuseConfiguration("MOLVEK.CFG at " + path + " can not be read");
  }
  size_t got = 0;
  const int rc = dos::Read(handle, record.data(), record.size(), got);
  dos::Close(handle);
  if (rc != 0) RefuseConfiguration("MOLVEK.CFG at " + path + " can not be read");
  if (got < record.size()) {
    RefuseConfiguration("MOLVEK.CFG at " + path + " is not a configuration: " + std::to_string(got) +
                        " bytes instead of " + std::to_string(kConfigRecordSize) + "; run molvek-cfg to write it again");
  }
  return record;
}

std::string DigestOf(const ConfigRecord& record) {
  return Sha256Hex(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
}

std::string AgreedFile() { return InDirectory(UserConfigDirectory(), kAgreedFileName); }

bool Agreed(const ConfigRecord& record) {
  std::string text;
  if (AgreedFile().empty() || dos::ReadWholeFile(AgreedFile(), text) != 0) return false;
  const std::string digest = DigestOf(record);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, end - at, digest) == 0) return true;
    at = end + 1;
  }
  return false;
}

// A directory made where nothing lies yet; what lies there stays.
bool HaveDirectory(const std::string& dir) {
  if (dos::IsRealDirectory(dir)) return true;
  return !dos::PathExists(dir) && dos::MakeWorkDirectory(dir);
}

// Kept for the next start; where it cannot be kept, the question comes again.
void RememberAgreement(const ConfigRecord& record) {
  const std::string dir = UserConfigDirectory();
  if (dir.empty()) return;
  const size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !HaveDirectory(dir.substr(0, slash))) return;
  if (!HaveDirectory(dir)) return;
  std::string text;
  dos::ReadWholeFile(AgreedFile(), text);
  if (!text.empty() && text.back() != '\n') text += '\n';
  dos::WriteFreshFile(AgreedFile(), text + DigestOf(record) + "\n");
}

// Lines of at most `width` characters: the label, then the text, cut where
// it does not fit and carried on under it.
void AddWrapped(std::vector<std::string>& lines, const std::string& label, std::string text, size_t width) {
  const std::string indent(label.size(), ' ');
  const std::vector<std::string> parts = CutLine(text, width - label.size());
  if (parts.empty()) lines.push_back(label);
  for (size_t i = 0; i < parts.size(); ++i) lines.push_back((i == 0 ? label : indent) + parts[i]);
}

// The box that names what the file would run; true for "Y" or Enter.
bool AskToUse(const std::string& path, const Configuration& c) {
  constexpr int kLeft = 3, kRight = 78;
  constexpr size_t kWidth = kRight - kLeft - 3;  // columns 5 to 76
  std::vector<std::string> lines;
  AddWrapped(lines, "", path, kWidth);
  lines.push_back("lies in the directory MOLVEK was started in. It would run:");
  const auto program = [](const Str<80>& p) { return p.Empty() ? std::string("(none)") : p.str(); };
  AddWrapped(lines, "  archiver    ", program(c.ArjProgram), kWidth);
  AddWrapped(lines, "  viewer      ", program(c.ViewerProgram), kWidth);
  AddWrapped(lines, "  editor      ", program(c.EditorProgram), kWidth);
  AddWrapped(lines, "  virus check ", program(c.VirusCheckProgram), kWidth);
  AddWrapped(lines, "  converter   ", program(c.ConvertProgram), kWidth);
  lines.push_back("");
  const std::string question = "USE THIS CONFIGURATION (Y/N):";
  lines.push_back(question);
  const int rows = static_cast<int>(lines.size());
  const int top = std::max(2, 12 - rows / 2);
  const int bottom = std::min(con::kRows - 1, top + rows + 1);

  ChooseColorScheme();
  const ColorScheme& colors = Colors();
  FullScreenWindow();
  OpenWindow(kLeft, top, kRight, bottom, colors.DialogBackground, colors.ShadowAttr, 4);
  const std::string title = "[MOLVEK.CFG in the start directory]";
  WriteAtAttr(top, 40 - static_cast<int>(title.size()) / 2, colors.DialogTitle, 0, title);
  for (int i = 0; i < rows && top + 1 + i < bottom; ++i) {
    const bool asks = i == rows - 1;
    WriteAtAttr(top + 1 + i, kLeft + 2, asks ? colors.PromptText : colors.MessageText, 0,
                lines[static_cast<size_t>(i)]);
  }
  // A key typed before the box was there is no answer to it.
  FlushKeyboard();
  const KeyCode k = ReadKeyCode();
  FullScreenWindow();
  SetTextAttr(0x07);
  con::ClrScr();
  return IsYes(k);
}

// The record of MOLVEK.CFG of the start directory, when the user agrees to
// it (once for each content); none when there is none or the user declines.
// The record agreed to is the one used: the file is read once.
std::optional<ConfigRecord> FromStartDirectory() {
  dos::SearchRec rec;
  if (dos::FindFirst(kConfigFileName, 0, rec) != 0) return std::nullopt;
  const std::string here = dos::GetDir(0);
  const std::string path = here + (here.ends_with('\\') ? "" : "\\") + rec.name;
  const ConfigRecord record = ReadRecord(path);
  if (IsTrustedDirectory(here) || Agreed(record)) return record;
  if (!AskToUse(path, ParseConfigRecord(record))) return std::nullopt;
  RememberAgreement(record);
  return record;
}

}  // namespace

std::string UserConfigDirectory() {
  std::string base = dos::GetEnv("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = dos::GetEnv("HOME");
    if (home.empty() || home[0] != '/') return "";
    base = home + "/.config";
  }
  return dos::NormalHostPath(base + "/molvek");
}

void LoadConfiguration() {
  std::string path = Existing(InDirectory(UserConfigDirectory(), kConfigFileName));
  std::optional<ConfigRecord> record;
  if (path.empty()) record = FromStartDirectory();
  if (!record) {
    if (path.empty()) path = dos::SearchAlongPath(kConfigFileName);
    if (path.empty()) path = Existing(InDirectory(dos::LaunchDirectory(), kConfigFileName));
    if (path.empty()) path = Existing(InDirectory(InstalledDirectory(), kConfigFileName));
    if (path.empty()) {
      WriteStandardOutputLine("Can not find MOLVEK.CFG,start CFG.EXE");
      const std::string own = UserConfigDirectory();
      RefuseConfiguration("Write one with \"molvek-cfg\"" + (own.empty() ? std::string() : " (into " + own + ")") +
                          " or \"molvek-cfg DIR\" (into DIR, a directory on PATH).");
    }
    record = ReadRecord(path);
  }
  Config() = ParseConfigRecord(*record);
  RemoveLeftoverWorkFiles();
}

}  // namespace molvek
