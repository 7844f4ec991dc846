// The archive subsystems' one way to outside programs. It forwards to the
// outside-programs layer; until that layer is in, a minimal local run
// through the interpreter that COMSPEC names stands in for it.
#pragma once

#include <cstdint>
#include <string_view>

namespace molvek::arcrun {

// RunCommand: "/C " + program + " " + arguments to the interpreter; an
// empty program runs nothing.
void RunCommand(std::string_view program, std::string_view arguments);
// 1 when the last RunCommand had a program to run.
bool CommandRan();
// 0 nothing, 1 the "Type EXIT" banner before, 2 the pause after the run.
void SetRunMode(uint8_t mode);
void DosShell();
void ExecuteDialog();

}  // namespace molvek::arcrun
