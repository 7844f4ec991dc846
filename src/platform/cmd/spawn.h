// Starting one program directly (never through a shell) with an ordinary
// argument list. The interpreter sets up its own standard descriptors for a
// redirection first; the child inherits them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace molvek::cmd {

// Ignores Ctrl-C and Ctrl-\ in the interpreter while its children run (on a
// terminal in normal mode they belong to the child) and remembers the
// dispositions it had, which every child gets back.
void IgnoreTerminalSignals();

// Starts host_path with argv (argv[0] included) and the interpreter's
// environment; stdin_fd >= 0 becomes the child's standard input. A file that
// the kernel cannot execute directly (a script without "#!") runs under
// /bin/sh, as shells do. Returns the pid, or -1 with errno set.
pid_t StartProgram(const std::string& host_path, const std::vector<std::string>& argv,
                   int stdin_fd = -1);

// Waits for the child: its exit status, or 128 + the signal that ended it.
int WaitProgram(pid_t pid);

// Start and wait; -1 when it could not start.
int RunProgram(const std::string& host_path, const std::vector<std::string>& argv);

}  // namespace molvek::cmd
