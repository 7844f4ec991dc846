// d n o r c s w: the commands on selected entries, each one run of the real
// arj over exact stored names.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/arj/dos_listing.h"
#include "platform/arj/exitcodes.h"
#include "platform/arj/layer_private.h"

namespace molvek::arj {

int Layer::EntryCommand(char command, bool keep_order, bool always_list) {
  std::vector<size_t> selected;
  if (int rc = OpenAndSelect(keep_order, selected); rc >= 0) return rc;
  if (command == 's')
    if (int rc = SettlePasswordForArchive(); rc >= 0) return rc;
  if (sw_.by_number) {
    // The real arj's numbers of the rows asked for: each acts on its entry alone.
    const std::vector<size_t> rows = NumberedRows(reading_);
    std::vector<std::string> a = BaseArgs(command);
    a.push_back("-#");
    a.push_back(ArjName(archive_host_, cwd_));
    for (size_t n : rows_asked_) a.push_back(std::to_string(rows[n - 1] + 1));
    RunSpec spec;
    spec.args = a;
    return Report(Spawn(spec));
  }
  std::vector<std::string> paths;
  int refused = 0;
  for (size_t i : selected) {
    const std::string& p = names_.paths[i];
    if (Contains(p, '\n') || HasWildcard(p)) {
      Say("Left out, the name cannot be passed to the archiver: " + p);
      ++refused;
      continue;
    }
    paths.push_back(p);
  }
  bool everything = !refused && !always_list && paths.size() == names_.paths.size();
  if (paths.empty() && !everything) {
    if (!refused) Say("     0 file(s)");
    return exitcode::kWarning;
  }
  std::vector<std::string> a = BaseArgs(command);
  if ((command == 's' || command == 'w' || command == 'c') && MultiVolume()) a.push_back("-v");
  if (!everything) a.push_back("-p");
  a.push_back(ArjName(archive_host_, cwd_));
  if (!everything && !AppendNames(a, paths)) return exitcode::kWarning;
  RunSpec spec;
  spec.args = a;
  int rc = Report(Spawn(spec));
  return refused ? std::max(rc, 1) : rc;
}

}  // namespace molvek::arj
