#include "shell/keys.h"

#include <optional>
#include <utility>
#include <vector>

#include "arcpanel/keys.h"
#include "compress/compress.h"
#include "compress/keys.h"
#include "dirpanel/keys.h"
#include "dirpanel/search.h"
#include "platform/dos/dos.h"
#include "program/program.h"
#include "ui/strings.h"

namespace molvek {

namespace {

// The archive the search chose, until the Enter it stuffed has opened it.
std::optional<FoundArchive>& Found() {
  static std::optional<FoundArchive> found;
  return found;
}

// After the panel of the archive the search chose: the question, and back
// where the search began unless the user stays.
void AfterFoundArchive() {
  std::optional<FoundArchive>& found = Found();
  if (!found) return;
  if (found->drive >= 0) {
    // A drive of its own cannot be stayed on: back where the search began.
    dos::ChDir(found->return_directory);
    dos::DropSubstDrive(found->drive);
    Program().ExtractPath = found->extract_path;
  } else {
    AskChangeDirectory(found->return_directory);
    if (!found->return_directory.empty()) dos::ChDir(found->return_directory);
  }
  found.reset();
}

}  // namespace

void BindKeys() {
  using K = DirectoryKey;
  Found().reset();
  std::vector<DirectoryBinding>& dir = DirectoryBindings();
  dir = DirectoryPanelBindings();
  BindCompressKeys(dir);
  dir.push_back({{'F'}, [](const K& k) { return !k.add_selection; },
                 [](K&) {
                   if (std::optional<FoundArchive> found = FindArjFiles()) Found() = std::move(found);
                 },
                 'F'});
  dir.push_back({{key::Enter}, nullptr, [](K& k) {
                   k.result = RemoveSpaces(k.row);
                   OpenOrCompress(AfterFoundArchive);
                 }});
  ArchiveBindings() = ArchivePanelBindings();
}

}  // namespace molvek
