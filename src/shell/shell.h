// The application shell: the start-up, the main loop and the program they
// make. The state they set up and Shutdown are the program module's.
#pragma once

#include "program/program.h"

namespace molvek {

// Every owner of the program's state (program state, configuration,
// FileList, archive, compress and run state) back to how the program
// starts, and the panels' key tables made (shell/keys.h).
void ResetOwners();

// The start-up sequence: break check off, cursor hidden, start drive and
// directory, the work drive, the configuration, colours, the desktop, the
// flushed keyboard. Ends the process (exit code 1) when there is no work drive
// or no usable configuration.
void StartUp();
// Runs the directory panel again and again, changing directories, until the
// user leaves; never returns.
[[noreturn]] void MainLoop();
// The program: StartUp, then MainLoop.
[[noreturn]] void RunMolvek();

// The end after SIGTERM or SIGHUP, once the outside program that ran has
// ended: open inner archives put back within the bounded wait, then
// Shutdown back in the start directory.
[[noreturn]] void EndOnSignal();

// The single-shot parts of the start-up, for the main program and tests.
void FindWorkDrive();
void DrawDesktop();

}  // namespace molvek
