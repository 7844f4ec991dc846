// The one loop through which the platform's programs write a whole buffer to
// a descriptor: a pipe, a terminal or a file may take less than asked.
#pragma once

#include <cstddef>
#include <string_view>

namespace molvek {

// Writes all n bytes, again after EINTR and, on a non-blocking descriptor,
// after EAGAIN once it can take more (a wait of 200 ms at most). False on
// any other error, errno telling which (ENOSPC for a write that took
// nothing). Safe in a signal handler.
bool WriteAll(int fd, const void* data, size_t n);
inline bool WriteAll(int fd, std::string_view text) { return WriteAll(fd, text.data(), text.size()); }

// Whether a WriteAll to standard output (descriptor 1) has failed in this
// process.
bool StandardOutputFailed();

}  // namespace molvek
