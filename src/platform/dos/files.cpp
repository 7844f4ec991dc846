// Handles, file contents, delete and rename.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/internal.h"
#include "platform/dos/names.h"

namespace molvek::dos {

using namespace detail;

namespace {

// Only the part before the first dot counts, in any case: "nul" and "Nul.txt" both match, "NULL"
// does not. A host path never matches.
bool IsNul(const Resolved& r) { return r.dos_form && UpperAscii(r.leaf.substr(0, r.leaf.find('.'))) == "NUL"; }

// Takes over fd: it ends up in the table or, when the table is full, is closed here, so callers
// never close it themselves. The lowest free slot is reused first, and with 64 slots the handles
// run from 5 to 68.
int NewHandle(int fd, int& handle) {
  DosState& s = S();
  for (size_t i = 0; i < s.files.size(); ++i) {
    if (s.files[i].fd < 0) {
      s.files[i].fd = fd;
      handle = static_cast<int>(i) + kFirstHandle;
      return 0;
    }
  }
  if (s.files.size() >= kMaxOpenFiles) {
    close(fd);
    return kErrTooManyOpenFiles;
  }
  s.files.push_back({fd});
  handle = static_cast<int>(s.files.size() - 1) + kFirstHandle;
  return 0;
}

// Gives -1 both for a handle outside the table and for a slot already closed, so callers need one
// test. The index of a handle below 5 wraps to a huge value, but the first test rejects such a
// handle before the table is touched.
int FdOf(int handle) {
  DosState& s = S();
  size_t i = static_cast<size_t>(handle - kFirstHandle);
  if (handle < kFirstHandle || i >= s.files.size()) return -1;
  return s.files[i].fd;
}

// Opens without following a swap to a pipe or device, and without blocking on one.
int OpenRegular(const std::string& host, int flags, int& handle) {
  int fd = open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return DosErrorOf(errno);
  struct stat st {};
  // Asks the descriptor, not the path, so the answer is about the very file that was opened, even
  // if the name has changed hands since.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kErrAccessDenied;
  }
  // Non-blocking mode was wanted for the open alone.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return NewHandle(fd, handle);
}

// Opened for both directions whatever mode was asked: reads meet the end of the file at once,
// writes are discarded.
int OpenNul(int& handle) {
  int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return kErrAccessDenied;
  return NewHandle(fd, handle);
}

}  // namespace

int Open(std::string_view path, OpenMode mode, int& handle) {
  Resolved r;
  int err = Resolve(path, Leaf::kMayBeMissing, r);
  if (err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  if (!r.exists) {
    // Device names matter only when no such entry exists. NUL has to come first, since
    // IsDeviceName is true for it too and would refuse it.
    if (IsNul(r)) return OpenNul(handle);
    if (r.dos_form && IsDeviceName(r.leaf)) return kErrAccessDenied;
    return kErrFileNotFound;
  }
  EntryInfo info = Inspect(r.host, r.leaf);
  if (!info.regular) return kErrAccessDenied;
  if (mode != OpenMode::kRead && (info.attr & kReadOnly)) return kErrAccessDenied;
  int flags = mode == OpenMode::kRead ? O_RDONLY : mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
  return OpenRegular(r.host, flags, handle);
}

// Empties an existing regular file or makes a new one; a read-only file or a directory is refused
// before anything is truncated.
int Create(std::string_view path, int& handle) {
  FilesChanged();
  Resolved r;
  int err = Resolve(path, Leaf::kMayBeMissing, r);
  if (err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  if (!r.exists) {
    if (IsNul(r)) return OpenNul(handle);
    if (r.dos_form && IsDeviceName(r.leaf)) return kErrAccessDenied;
    if (r.host.empty()) return kErrPathNotFound;
    // O_EXCL makes the open fail if the file has appeared since Resolve looked, rather than take
    // over its contents.
    return OpenRegular(r.host, O_RDWR | O_CREAT | O_EXCL, handle);
  }
  EntryInfo info = Inspect(r.host, r.leaf);
  if (!info.regular || (info.attr & kReadOnly)) return kErrAccessDenied;
  return OpenRegular(r.host, O_RDWR | O_TRUNC, handle);
}

// Keeps reading after short reads, so success with got below count means the end of the file.
// After a fault, got still tells how many bytes arrived before it.
int Read(int handle, void* buf, size_t count, size_t& got) {
  got = 0;
  int fd = FdOf(handle);
  if (fd < 0) return kErrInvalidHandle;
  char* p = static_cast<char*>(buf);
  while (got < count) {
    ssize_t n = read(fd, p + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kErrReadFault;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int Write(int handle, const void* buf, size_t count) {
  FilesChanged();
  int fd = FdOf(handle);
  if (fd < 0) return kErrInvalidHandle;
  const char* p = static_cast<const char*>(buf);
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The descriptor came from the table, so EBADF here means it was opened for reading only.
      return errno == EBADF ? kErrAccessDenied : kErrWriteFault;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

int Seek(int handle, int64_t offset) {
  int fd = FdOf(handle);
  if (fd < 0) return kErrInvalidHandle;
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? kErrInvalidFunction : 0;
}

int FileSize(int handle, int64_t& size) {
  int fd = FdOf(handle);
  if (fd < 0) return kErrInvalidHandle;
  struct stat st {};
  if (fstat(fd, &st) != 0) return kErrAccessDenied;
  size = static_cast<int64_t>(st.st_size);
  return 0;
}

int GetFTime(int handle, uint32_t& packed) {
  int fd = FdOf(handle);
  if (fd < 0) return kErrInvalidHandle;
  struct stat st {};
  if (fstat(fd, &st) != 0) return kErrAccessDenied;
  packed = DosTimeOf(st.st_mtime);
  return 0;
}

int Close(int handle) {
  int fd = FdOf(handle);
  if (fd < 0) return kErrInvalidHandle;
  // The slot is freed even if close then reports an error, so the handle is invalid either way. It
  // stays in the vector, as removing it would shift the handles behind it.
  S().files[static_cast<size_t>(handle - kFirstHandle)].fd = -1;
  return close(fd) == 0 ? 0 : kErrWriteFault;
}

int ReadWholeFile(std::string_view path, std::string& data) {
  data.clear();
  int h;
  int err = Open(path, OpenMode::kRead, h);
  if (err != 0) return err;
  char buf[65536];
  for (;;) {
    size_t got = 0;
    err = Read(h, buf, sizeof buf, got);
    data.append(buf, got);
    // A short block ends the loop: 70000 bytes come as 65536 and 4464, while exactly 65536 take a
    // second read that gets 0. Bytes read before a fault stay in data.
    if (err != 0 || got < sizeof buf) break;
  }
  Close(h);
  return err;
}

int WriteWholeFile(std::string_view path, std::string_view data, bool append) {
  int h;
  int err;
  if (append) {
    err = Open(path, OpenMode::kWrite, h);
    // Open never creates, so appending to a missing file starts it here; other errors, such as a
    // missing directory, are returned.
    if (err == kErrFileNotFound) {
      err = Create(path, h);
    } else if (err == 0) {
      lseek(FdOf(h), 0, SEEK_END);
    }
  } else {
    err = Create(path, h);
  }
  if (err != 0) return err;
  err = Write(h, data.data(), data.size());
  int cerr = Close(h);
  // The handle is closed even after a failed write, and the write's error takes precedence.
  return err != 0 ? err : cerr;
}

int Erase(std::string_view path) {
  FilesChanged();
  Resolved r;
  int err = Resolve(path, Leaf::kMustExist, r);
  if (err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  struct stat st {};
  // Looks at the entry itself: a symbolic link is not followed, and unlink below removes the link,
  // not its target.
  if (lstat(r.host.c_str(), &st) != 0) return kErrFileNotFound;
  if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
  EntryInfo info = Inspect(r.host, r.leaf);
  if (info.attr & (kDirectory | kReadOnly)) return kErrAccessDenied;
  if (unlink(r.host.c_str()) != 0) return DosErrorOf(errno);
  return 0;
}

// Compares device and inode after following links, so two spellings, hard links or a link and its
// target count as the same. False if either path cannot be resolved.
bool SameEntry(std::string_view a, std::string_view b) {
  Resolved ra, rb;
  if (Resolve(a, Leaf::kMustExist, ra) != 0 || Resolve(b, Leaf::kMustExist, rb) != 0) return false;
  struct stat sa {}, sb {};
  return stat(ra.host.c_str(), &sa) == 0 && stat(rb.host.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int Rename(std::string_view from, std::string_view to) {
  FilesChanged();
  Resolved a, b;
  int err = Resolve(from, Leaf::kMustExist, a);
  if (err == kErrInvalidDrive) err = kErrPathNotFound;
  if (err != 0) return err;
  if (a.is_root) return kErrAccessDenied;
  err = Resolve(to, Leaf::kMayBeMissing, b);
  if (err == kErrInvalidDrive || err == kErrFileNotFound) err = kErrPathNotFound;
  if (err != 0) return err;
  if (b.exists) return kErrAccessDenied;
  if (b.host.empty()) return kErrPathNotFound;
  if (b.dos_form && IsDeviceName(b.leaf)) return kErrAccessDenied;
  if (a.drive != b.drive) return kErrNotSameDevice;
  if (renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, b.host.c_str(), RENAME_NOREPLACE) != 0) {
    // ENOSYS means the kernel lacks the call, EINVAL that the flag is not supported. EINVAL also
    // comes from moving a directory into itself; plain rename then fails the same way and that
    // error is returned.
    if (errno != EINVAL && errno != ENOSYS) return DosErrorOf(errno);
    // A file system without the no-replace form: the check above has to do.
    if (rename(a.host.c_str(), b.host.c_str()) != 0) return DosErrorOf(errno);
  }
  // Current directories in the renamed directory move with it.
  DosState& s = S();
  for (std::string& cwd : s.cwd) {
    // The "/" test keeps neighbours apart: renaming /d/AB to /d/NEW turns /d/AB/X into /d/NEW/X
    // but leaves /d/ABC alone.
    if (cwd == a.host || (cwd.size() > a.host.size() && cwd.compare(0, a.host.size(), a.host) == 0 &&
                          cwd[a.host.size()] == '/')) {
      cwd = b.host + cwd.substr(a.host.size());
    }
  }
  SyncWorkingDirectory();
  return 0;
}

}  // namespace molvek::dos
