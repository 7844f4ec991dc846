// What runs that were killed (SIGKILL, a crash) leave behind, found again
// by later runs: the private directories in the temporary directory
// ($TMPDIR/molvek-arj.PID.XXXXXX, named after the process that made them)
// and the hidden private directories of extractions in their targets
// (.molvek-arj-PID-XXXXXX).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace molvek::arj {

// The temporary directory: $TMPDIR when it is an absolute path (a relative
// one would follow the working directory), else /tmp.
std::string TempDirectory();

// A new private directory (mode 0700) of this process in the temporary
// directory, "$TMPDIR/STEM.PID.XXXXXX"; "" when none can be made.
std::string MakePrivateDir(std::string_view stem);

// Removes the private directories "STEM.PID.XXXXXX" in the temporary
// directory that this user made and whose process no longer runs.
void RemoveDeadRunsDirectories(std::string_view stem);

// The hidden private directories of extractions in `dir` that this user
// made and whose process no longer runs (names, not paths).
std::vector<std::string> LeftExtractionDirectories(const std::string& dir);

}  // namespace molvek::arj
