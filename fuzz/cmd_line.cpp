// libFuzzer target: the interpreter's reading of a command tail ("/C", the
// program, its arguments and the redirections). The words it hands on are
// never empty and never hold a blank; a target is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cmd/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molvek::cmd;
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  const std::string_view command = CommandOfTail(tail);
  if (command.size() > tail.size()) std::abort();
  const CommandLine line = ParseCommandLine(command);
  auto blank = [](std::string_view w) { return w.find_first_of(" \t") != std::string_view::npos; };
  if (blank(line.program)) std::abort();
  for (const std::string& w : line.words) {
    if (w.empty() || blank(w)) std::abort();
  }
  if (line.output && line.output->kind != Output::Kind::kPrinter && line.output->kind != Output::Kind::kNull &&
      (line.output->target.empty() || blank(line.output->target))) {
    std::abort();
  }
  if (line.input && (line.input->empty() || blank(*line.input))) std::abort();
  if (!line.argument_text.empty() && (line.argument_text.front() == ' ' || line.argument_text.back() == ' ')) {
    std::abort();
  }
  return 0;
}
