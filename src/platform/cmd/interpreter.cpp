#include "platform/cmd/interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/cmd/cmdline.h"
#include "platform/cmd/spawn.h"
#include "platform/dos/dos.h"
#include "platform/dos/tail.h"
#include "platform/version.h"
#include "platform/writeall.h"

extern char** environ;

namespace molvek::cmd {

static_assert(kStatusOutputNotWritten == dos::kStatusOutputNotWritten && kDiskFull == dos::kOutputNotWrittenText);

void Say(int fd, std::string_view line) {
  std::string s(line);
  s += '\n';
  WriteAll(fd, s);
}

namespace {

bool MoveTo(int fd, int target) {
  if (fd < 0) return false;
  if (fd == target) return true;
  bool ok = dup2(fd, target) >= 0;
  close(fd);
  return ok;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// lp, else lpr, from the absolute directories of PATH.
std::string FindSpooler() {
  std::string path = dos::GetEnv("PATH");
  for (const char* name : {"lp", "lpr"}) {
    size_t start = 0;
    while (start <= path.size()) {
      size_t colon = path.find(':', start);
      std::string dir =
          path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      start = colon == std::string::npos ? path.size() + 1 : colon + 1;
      if (dir.empty() || dir[0] != '/') continue;
      std::string candidate = dir + (dir.ends_with('/') ? "" : "/") + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
  }
  return "";
}

// What the run's standard output was turned into, to be finished afterwards.
struct PrinterJob {
  pid_t spooler = -1;
  std::string file;  // the stand-in file when there is no spooler
};

// LPT1.PRN in dir, added to; never through a link lying there.
int OpenPrinterFile(const std::string& dir, std::string& file) {
  if (dir.empty() || dir[0] != '/') return -1;
  file = dir + (dir.ends_with('/') ? "" : "/") + "lpt1.prn";
  return open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// $XDG_DATA_HOME/molvek, else ~/.local/share/molvek, made where missing.
std::string DataDirectory() {
  std::string base = dos::GetEnv("XDG_DATA_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = dos::GetEnv("HOME");
    if (home.empty() || home[0] != '/') return "";
    base = home + "/.local/share";
  }
  std::string made;
  for (size_t at = 1; at != std::string::npos;) {
    at = base.find('/', at + 1);
    made = base.substr(0, at);
    mkdir(made.c_str(), 0700);
  }
  const std::string dir = base + "/molvek";
  mkdir(dir.c_str(), 0700);
  return dir;
}

// Standard output to the printer: a pipe into the spooler, or the file
// LPT1.PRN where it lasts: in the directory the program was started in
// (MOLVEK_START_DIRECTORY, else ours), else in the user's data directory.
bool OpenPrinter(PrinterJob& job) {
  std::string spooler = FindSpooler();
  if (!spooler.empty()) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    job.spooler = StartProgram(spooler, {spooler}, p[0]);
    close(p[0]);
    if (job.spooler < 0) {
      close(p[1]);
      return false;
    }
    return MoveTo(p[1], 1);
  }
  std::string start = dos::GetEnv(kStartDirectoryVariable);
  if (start.empty()) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) start = cwd;
  }
  int fd = OpenPrinterFile(start, job.file);
  if (fd < 0) fd = OpenPrinterFile(DataDirectory(), job.file);
  if (fd < 0) job.file.clear();
  return MoveTo(fd, 1);
}

void FinishPrinter(const PrinterJob& job, int terminal) {
  if (job.spooler >= 0) {
    // The spooler prints when its input ends.
    MoveTo(open("/dev/null", O_WRONLY | O_CLOEXEC), 1);
    WaitProgram(job.spooler);
  } else if (!job.file.empty()) {
    Say(terminal, "No printer spooler (lp, lpr): the output was added to " + job.file);
    // A print run has no pause of its own, and the panel would cover the
    // line at once. The line may reach the terminal through the program.
    if (isatty(terminal) || isatty(STDIN_FILENO)) {
      Say(terminal, "");
      Say(terminal, "Press any key to return to " MOLVEK_TITLE);
      dos::WaitKeyOnTerminal();
    }
  }
}

// Standard output into a file by way of a pipe that a thread of ours
// copies into it, so that a write that fails is seen here.
class FileOutput {
 public:
  // Takes the file's descriptor; standard output becomes the pipe.
  bool Start(int file_fd) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    read_end_ = p[0];
    if (!MoveTo(p[1], 1)) return false;
    file_ = file_fd;
    copier_ = std::thread([this] { Copy(); });
    return true;
  }
  // After the program ended: the rest of the pipe into the file. A program
  // that left something running with the pipe open is not waited for once
  // the pipe has been quiet for a moment. Returns the error of the first
  // write that failed, else 0.
  int Finish() {
    if (copier_.joinable()) {
      MoveTo(open("/dev/null", O_WRONLY | O_CLOEXEC), 1);
      done_ = true;
      copier_.join();
    }
    if (read_end_ >= 0) close(read_end_);
    if (file_ >= 0) close(file_);
    read_end_ = file_ = -1;
    return error_;
  }
  ~FileOutput() { Finish(); }
  bool Active() const { return copier_.joinable(); }

 private:
  void Copy() {
    char buf[65536];
    for (;;) {
      pollfd p{read_end_, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        if (done_) return;
        continue;
      }
      ssize_t n = read(read_end_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      // What cannot be written is still read, so that the program is not held up.
      if (error_ == 0 && !WriteAll(file_, buf, static_cast<size_t>(n))) error_ = errno ? errno : EIO;
    }
  }

  int file_ = -1, read_end_ = -1;
  std::thread copier_;
  std::atomic<bool> done_{false};
  int error_ = 0;
};

bool IsInternalCommand(std::string_view program) {
  return SameWordIgnoringCase(program, "COPY") || SameWordIgnoringCase(program, "EXIT") ||
         SameWordIgnoringCase(program, "COMMAND.COM") || SameWordIgnoringCase(program, "COMMAND");
}

int RunShell() {
  std::string shell = dos::GetEnv("SHELL");
  if (!IsExecutableFile(shell)) shell = "/bin/sh";
  IgnoreTerminalSignals();
  int status = RunProgram(shell, {shell});
  return status < 0 ? 1 : status;
}

int RunFound(const FoundProgram& p, const CommandLine& line, bool output_to_file, bool output_checked,
             bool replace_self) {
  if (p.system) {
    // The argument text can hold a password: it goes the private way.
    if (replace_self) {
      dos::ExecWithTail(p.host_path, {p.host_path}, line.argument_text);
      Say(1, kBadCommand);
      return 1;
    }
    // Its standard output is our pipe (or the file itself), but what it
    // writes ends in a file, where no question it asks is seen.
    dos::SpawnOptions options;
    if (output_to_file) {
      std::vector<std::string> env;
      for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
      env.push_back(std::string(dos::kOutputToFileVariable) + "=1");
      if (output_checked) env.push_back(std::string(dos::kOutputCheckedVariable) + "=1");
      options.environment = env;
    }
    int status = dos::SpawnWithTail(p.host_path, {p.host_path}, line.argument_text, options);
    if (status < 0) {
      Say(1, kBadCommand);
      return 1;
    }
    return status;
  }
  std::vector<std::string> argv;
  std::string exe = p.host_path;
  if (p.batch) {
    exe = "/bin/sh";
    argv.push_back(exe);
  }
  argv.push_back(p.host_path);
  for (const std::string& w : line.words) argv.push_back(TranslateArgument(w));
  IgnoreTerminalSignals();
  int status = RunProgram(exe, argv);
  if (status < 0) {
    Say(1, kBadCommand);
    return 1;
  }
  return status;
}

}  // namespace

int RunTail(std::string_view tail, bool replace_self) {
  CommandLine line = ParseCommandLine(CommandOfTail(tail));
  if (line.syntax_error) {
    Say(1, "Syntax error");
    return 1;
  }
  if (line.program.empty()) return 0;

  // The terminal, for the note about the printer file: standard error,
  // which no redirection of ours touches.
  const int terminal = 2;

  if (line.input) {
    std::string host;
    if (dos::HostPathOf(*line.input, host, /*must_exist=*/true) != 0 ||
        !MoveTo(open(host.c_str(), O_RDONLY | O_CLOEXEC), 0)) {
      Say(1, "File not found");
      return 1;
    }
  }
  PrinterJob printer;
  FileOutput file_output;
  // A program that answers for the file of its redirection itself gets the
  // file, not our pipe and copier.
  std::optional<FoundProgram> found;
  bool found_looked_up = false;
  bool output_checked = false;
  if (line.output && (line.output->kind == Output::Kind::kFile || line.output->kind == Output::Kind::kAppend) &&
      !IsInternalCommand(line.program)) {
    found = FindProgram(line.program);
    found_looked_up = true;
  }
  if (line.output) {
    bool ok = false;
    switch (line.output->kind) {
      case Output::Kind::kNull:
        ok = MoveTo(open("/dev/null", O_WRONLY | O_CLOEXEC), 1);
        break;
      case Output::Kind::kPrinter:
        ok = OpenPrinter(printer);
        break;
      case Output::Kind::kFile:
      case Output::Kind::kAppend: {
        std::string host;
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                    (line.output->kind == Output::Kind::kAppend ? O_APPEND : O_TRUNC);
        int fd = -1;
        if (dos::HostPathOf(line.output->target, host, /*must_exist=*/false) == 0) {
          fd = open(host.c_str(), flags, 0666);
        }
        if (fd >= 0 && found && found->answers_for_output) {
          ok = output_checked = MoveTo(fd, 1);
        } else {
          ok = fd >= 0 && file_output.Start(fd);
          if (fd >= 0 && !ok) close(fd);
        }
        break;
      }
    }
    if (!ok) {
      Say(1, "File creation error");
      return 1;
    }
  }

  int status;
  if (SameWordIgnoringCase(line.program, "COPY")) {
    status = CopyCommand(line.words, 1);
  } else if (SameWordIgnoringCase(line.program, "EXIT")) {
    status = 0;
  } else if (SameWordIgnoringCase(line.program, "COMMAND.COM") ||
             SameWordIgnoringCase(line.program, "COMMAND")) {
    status = RunShell();
  } else if (std::optional<FoundProgram> p = found_looked_up ? found : FindProgram(line.program)) {
    // Only a run with nothing to finish after it may take our place: not a
    // print job, and not output into a file, which we see through.
    const bool printing = line.output && line.output->kind == Output::Kind::kPrinter;
    status = RunFound(*p, line, file_output.Active() || output_checked, output_checked,
                      replace_self && !printing && !file_output.Active() && !output_checked);
  } else {
    Say(1, kBadCommand);
    status = 1;
  }
  FinishPrinter(printer, terminal);
  if (file_output.Finish() != 0) {
    Say(terminal, kDiskFull);
    return kStatusOutputNotWritten;
  }
  return status;
}

}  // namespace molvek::cmd
