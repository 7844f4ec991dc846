// Files and programs on the host, for tests: whole-file reads and writes, a
// shell line's output, the real arj.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace molvek::test {

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, std::string_view bytes);
// The build made it: it lies in MOLVEK_BIN_DIR.
bool ProgramBuilt(std::string_view name);
// Runs line through the shell; what it wrote on standard output, and its
// wait status in *status when asked for.
std::string ShellOutput(const std::string& line, int* status = nullptr);
// The real arj in dir with args (shell words), reading the null device; its
// output (standard error included) in *output when asked for. True when it
// exited 0.
bool RealArj(const std::filesystem::path& dir, const std::string& args, std::string* output = nullptr);

}  // namespace molvek::test
