// The exit codes molvek-arj ends with: the DOS archiver's error levels, which
// callers and batch files test.
#pragma once

namespace molvek::arj::exitcode {

inline constexpr int kSuccess = 0;
inline constexpr int kWarning = 1;      // nothing done, or something left out
inline constexpr int kFatal = 2;        // a read or a run that failed
inline constexpr int kCrcError = 3;     // damage, or a wrong password
inline constexpr int kSecurity = 4;
inline constexpr int kDiskFull = 5;     // or a target that cannot be written
inline constexpr int kCantOpen = 6;     // an archive or a list that is not there
inline constexpr int kUserError = 7;    // a bad command line
inline constexpr int kNoMemory = 8;     // the archiver could not be started
inline constexpr int kNotArchive = 9;

}  // namespace molvek::arj::exitcode
