// The interpreter's internal COPY, with the messages of MS-DOS 6 COMMAND.COM.
//
//   COPY source [target]      source: a file, a wildcard mask or a directory
//                             (its files); target: a file, a directory, a
//                             wildcard template ("*.BAK"), or none (the
//                             current directory).
//
// Several sources to one file are combined, as on DOS, but byte for byte
// (DOS combined in text mode and cut each file at its first Ctrl-Z). A file
// is never copied onto itself, and a failed write leaves no partial file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/cmd/cmdline.h"
#include "platform/cmd/interpreter.h"
#include "platform/dos/dos.h"
#include "platform/hostfiles.h"
#include "platform/text.h"
#include "platform/writeall.h"

namespace molvek::cmd {

namespace {

void SayCount(int out, int count) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9d file(s) copied", count);
  Say(out, buf);
}

// Where the last component starts.
size_t LastStart(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? 0 : cut + 1;
}

// A directory word of COPY: "" is the current directory, "C:" that drive's.
bool ResolveDirectory(std::string_view word, std::string& host) {
  if (word.empty()) word = ".";
  if (word.size() > 1 && (word.back() == '\\' || word.back() == '/')) word.remove_suffix(1);
  return dos::HostPathOf(word, host, /*must_exist=*/true) == 0 && IsDirectory(host);
}

// DOS's rename rule for wildcard targets, on the 8 + 3 parts: "?" takes the
// source's character at that place, "*" the rest of the source's part.
std::string ApplyTemplate(std::string_view tmpl, std::string_view name) {
  auto split = [](std::string_view s) {
    size_t dot = s.find('.');
    return dot == std::string_view::npos
               ? std::pair{s, std::string_view()}
               : std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  auto field = [](std::string_view t, std::string_view n, size_t width) {
    std::string out;
    for (size_t i = 0; i < t.size() && i < width; ++i) {
      if (t[i] == '*') {
        if (i < n.size()) out += n.substr(i, width - i);
        break;
      }
      if (t[i] == '?') {
        if (i < n.size()) out += n[i];
      } else {
        out += t[i];
      }
    }
    return out;
  };
  auto [tb, te] = split(tmpl);
  auto [nb, ne] = split(name);
  std::string base = field(tb, nb, 8), ext = field(te, ne, 3);
  return ext.empty() ? base : base + "." + ext;
}

struct Source {
  std::string shown;  // as COPY lists it
  std::string host_path;
  std::string host_name;
  std::string dos_name;
};

struct Copier {
  int out;
  int copied = 0;
  bool failed = false;

  // Why a destination could not be written, in DOS's words.
  void ReportCreateError(int err) {
    failed = true;
    if (err == EACCES || err == EPERM || err == EISDIR || err == EROFS) {
      Say(out, "Access denied");
    } else if (err == ENOENT || err == ENOTDIR) {
      Say(out, "Path not found");
    } else if (err == ENOSPC || err == EDQUOT) {
      Say(out, "Insufficient disk space");
    } else {
      Say(out, "File creation error");
    }
  }

  // Appends the whole source to fd; false (reported) on failure.
  bool Pour(const std::string& source, int fd) {
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      failed = true;
      Say(out, "Access denied");
      return false;
    }
    char buf[65536];
    for (;;) {
      ssize_t n = read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int err = errno;
        close(in);
        failed = true;
        Say(out, err == EISDIR ? "Access denied" : "Read fault error reading drive");
        return false;
      }
      if (n == 0) break;
      if (!WriteAll(fd, buf, static_cast<size_t>(n))) {
        const int err = errno;
        close(in);
        ReportCreateError(err);
        return false;
      }
    }
    close(in);
    return true;
  }

  // One file to one file, keeping the source's date and time as DOS did.
  bool CopyFile(const Source& src, const std::string& dest) {
    struct stat s {};
    if (stat(src.host_path.c_str(), &s) != 0) {
      failed = true;
      Say(out, "File not found - " + src.shown);
      return false;
    }
    struct stat d {};
    bool existed = stat(dest.c_str(), &d) == 0;
    if (existed && d.st_dev == s.st_dev && d.st_ino == s.st_ino) {
      failed = true;
      Say(out, "File cannot be copied onto itself");
      return false;
    }
    mode_t mode = (s.st_mode & 0777) | S_IWUSR;
    int fd = open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
      ReportCreateError(errno);
      return false;
    }
    bool ok = Pour(src.host_path, fd);
    if (ok) {
      struct timespec times[2] = {{0, UTIME_OMIT}, s.st_mtim};
      futimens(fd, times);
    }
    if (close(fd) != 0 && ok) {
      ReportCreateError(errno);
      ok = false;
    }
    if (!ok) unlink(dest.c_str());
    if (ok) ++copied;
    return ok;
  }

  // Several files into one, in the order found.
  void Combine(const std::vector<Source>& sources, const std::string& dest, bool list) {
    struct stat d {};
    bool existed = stat(dest.c_str(), &d) == 0;
    auto is_dest = [&](const Source& src) {
      struct stat s {};
      return existed && stat(src.host_path.c_str(), &s) == 0 && s.st_dev == d.st_dev &&
             s.st_ino == d.st_ino;
    };
    // A destination that is the first source keeps its text and gets the others appended.
    bool onto_first = is_dest(sources.front());
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (onto_first ? O_APPEND : O_TRUNC);
    int fd = open(dest.c_str(), flags, 0666);
    if (fd < 0) {
      ReportCreateError(errno);
      return;
    }
    bool ok = true;
    for (size_t i = 0; i < sources.size() && ok; ++i) {
      const Source& src = sources[i];
      if (list) Say(out, src.shown);
      if (i == 0 && onto_first) continue;
      if (is_dest(src)) {
        Say(out, "Content of destination lost before copy");
        continue;
      }
      ok = Pour(src.host_path, fd);
    }
    if (close(fd) != 0 && ok) {
      ReportCreateError(errno);
      ok = false;
    }
    if (!ok && !onto_first) unlink(dest.c_str());
    if (ok) copied = 1;
  }
};

// The host name a file copied into a directory gets there: the entry that
// already has its host name or its DOS name, else its own host name, so a
// long name stays long.
std::string DestinationInDirectory(const std::string& dir, const Source& src) {
  std::vector<dos::DosEntry> view = dos::DirectoryView(dir);
  for (const dos::DosEntry& e : view) {
    if (e.host_name == src.host_name) return AppendName(dir, e.host_name);
  }
  for (const dos::DosEntry& e : view) {
    if (SameWordIgnoringCase(e.dos_name, src.dos_name)) return AppendName(dir, e.host_name);
  }
  return AppendName(dir, src.host_name);
}

bool IsSwitch(std::string_view w) {
  return SameWordIgnoringCase(w, "/A") || SameWordIgnoringCase(w, "/B") ||
         SameWordIgnoringCase(w, "/V") || SameWordIgnoringCase(w, "/Y") ||
         SameWordIgnoringCase(w, "/-Y");
}

}  // namespace

int CopyCommand(const std::vector<std::string>& words, int out) {
  std::vector<std::string> names;
  for (const std::string& w : words) {
    if (!IsSwitch(w)) names.push_back(w);
  }
  if (names.empty()) {
    Say(out, "Required parameter missing");
    return 1;
  }
  if (names.size() > 2) {
    Say(out, "Too many parameters - " + names[2]);
    return 1;
  }
  const std::string& source = names[0];
  const std::string target = names.size() > 1 ? names[1] : "";
  bool dos_source = source.empty() || source[0] != '/';

  // A directory as the source stands for all its files.
  std::string mask = source;
  bool wildcard = HasWildcard(std::string_view(source).substr(LastStart(source)));
  if (!wildcard) {
    std::string host;
    if (dos::HostPathOf(source, host, /*must_exist=*/true) == 0 && IsDirectory(host)) {
      bool ends_sep = source.ends_with('\\') || source.ends_with('/') || source.ends_with(':');
      mask = source + (ends_sep ? "" : (dos_source ? "\\" : "/")) + "*.*";
      wildcard = true;
    }
  }
  std::string prefix = mask.substr(0, LastStart(mask));
  if (dos_source) prefix = UpperAscii(prefix);

  std::vector<Source> sources;
  dos::SearchRec rec;
  for (int r = dos::FindFirst(mask, 0, rec); r == 0; r = dos::FindNext(rec)) {
    sources.push_back({prefix + rec.name, rec.host_path, rec.host_name, rec.name});
  }
  if (sources.empty()) {
    Say(out, "File not found - " + (dos_source ? UpperAscii(source) : source));
    SayCount(out, 0);
    return 1;
  }

  Copier c{out};
  std::string_view target_last = std::string_view(target).substr(LastStart(target));
  std::string dir;
  if (target.empty() || target_last.empty()) {
    if (!ResolveDirectory(target, dir)) {
      Say(out, "Path not found");
      SayCount(out, 0);
      return 1;
    }
    for (const Source& s : sources) {
      if (wildcard) Say(out, s.shown);
      if (!c.CopyFile(s, DestinationInDirectory(dir, s))) break;
    }
  } else if (HasWildcard(target_last)) {
    if (!ResolveDirectory(std::string_view(target).substr(0, LastStart(target)), dir)) {
      Say(out, "Path not found");
      SayCount(out, 0);
      return 1;
    }
    for (const Source& s : sources) {
      if (wildcard) Say(out, s.shown);
      std::string name = ApplyTemplate(UpperAscii(target_last), s.dos_name);
      std::optional<std::string> host = dos::HostNameOf(dir, name);
      if (!c.CopyFile(s, AppendName(dir, host ? *host : dos::LowerAscii(name)))) break;
    }
  } else {
    std::string host;
    if (dos::HostPathOf(target, host, /*must_exist=*/false) != 0) {
      Say(out, "Path not found");
      SayCount(out, 0);
      return 1;
    }
    if (IsDirectory(host)) {
      for (const Source& s : sources) {
        if (wildcard) Say(out, s.shown);
        if (!c.CopyFile(s, DestinationInDirectory(host, s))) break;
      }
    } else if (wildcard) {
      c.Combine(sources, host, true);
    } else {
      c.CopyFile(sources.front(), host);
    }
  }
  SayCount(out, c.copied);
  return c.failed || c.copied == 0 ? 1 : 0;
}

}  // namespace molvek::cmd
