#include <string>

#include "platform/dos/dos.h"
#include "program/config.h"
#include "program/workarea.h"

namespace molvek {

namespace {

[[noreturn]] void RefuseConfiguration(const std::string& line) {
  WriteStandardOutputLine(line);
  EndProcess(1);
}

// An installed program finds the configuration written at its installation
// in the data directory of its prefix (<prefix>/bin/molvek,
// <prefix>/share/molvek) when the search along PATH finds none.
std::string InstalledConfiguration() {
  const std::string own = dos::ExecutableDirectory();
  if (own.empty()) return "";
  const std::string candidate = dos::NormalHostPath(own + "/../share/molvek") + "/" + std::string(kConfigFileName);
  dos::SearchRec rec;
  return dos::FindFirst(candidate, 0, rec) == 0 ? candidate : "";
}

}  // namespace

void LoadConfiguration() {
  std::string path = dos::SearchPath(kConfigFileName);
  if (path.empty()) path = InstalledConfiguration();
  dos::SearchRec rec;
  if (path.empty() || dos::FindFirst(path, 0, rec) != 0) {
    RefuseConfiguration("Can not find MOLVEK.CFG,start CFG.EXE");
  }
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
  Config() = ParseConfigRecord(record);
  RemoveLeftoverWorkFiles();
}

}  // namespace molvek
