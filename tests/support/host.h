// Files and programs on the host, for tests: whole-file reads and writes, a
// shell line's output, the real arj.
#pragma once

#include <filesystem>
#include <functional>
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

// In a child process with a mount namespace of its own (a user namespace
// too when not root), `mounts` changes what it likes (true when it could),
// then `body` runs; the child's failures are the test's. Returns why no such
// namespace could be had, or "" when the body ran.
std::string WithPrivateMounts(const std::function<bool()>& mounts, const std::function<void()>& body);
// For `mounts`: dir read-only (bound onto itself), which binds root too.
bool BindReadOnly(const std::filesystem::path& dir);
// For `mounts`: a tmpfs of `size` (such as "256k") on dir.
bool MountSmallTmpfs(const std::filesystem::path& dir, const std::string& size);

}  // namespace molvek::test
