#include "platform/dos/attrib.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace molvek::dos {

std::string FormatDosAttrib(uint8_t attr) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(attr));
  return buf;
}

std::optional<uint8_t> ParseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
    return std::nullopt;
  }
  unsigned v = 0;
  size_t digits = 0;
  for (size_t i = 2; i < value.size(); ++i) {
    char c = value[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    v = (v << 4) | static_cast<unsigned>(d);
    if (++digits > 8) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<uint8_t>(v & 0xFF);
}

std::optional<uint8_t> ReadStoredAttributes(const std::string& host_path) {
  std::string buf(64, '\0');
  ssize_t n = getxattr(host_path.c_str(), kDosAttribXattr, buf.data(), buf.size());
  if (n < 0 && errno == ERANGE) {
    // Samba's binary form carries more than the text.
    ssize_t need = getxattr(host_path.c_str(), kDosAttribXattr, nullptr, 0);
    if (need <= 0 || need > 65536) return std::nullopt;
    buf.resize(static_cast<size_t>(need));
    n = getxattr(host_path.c_str(), kDosAttribXattr, buf.data(), buf.size());
  }
  if (n <= 0) return std::nullopt;
  return ParseDosAttrib(std::string_view(buf.data(), static_cast<size_t>(n)));
}

namespace {

// getxattrat (Linux 6.13) looks the name up in an open directory, which
// saves walking the whole path for every entry of a big directory.
#if defined(__NR_getxattrat)
constexpr long kGetXattrAt = __NR_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetXattrAt = 464;
#else
constexpr long kGetXattrAt = -1;
#endif

struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

// Set once when the kernel lacks the call; read from the workers that read a
// big directory.
std::atomic<bool> g_no_getxattrat{kGetXattrAt < 0};

}  // namespace

std::optional<uint8_t> ReadStoredAttributesAt(int dir_fd, const char* name, const std::string& host_path) {
  if (dir_fd < 0 || g_no_getxattrat) return ReadStoredAttributes(host_path);
  char buf[64];
  XattrArgs args{reinterpret_cast<uintptr_t>(buf), sizeof buf, 0};
  long n = syscall(kGetXattrAt, dir_fd, name, 0, kDosAttribXattr, &args, sizeof args);
  if (n < 0) {
    if (errno == ENOSYS) g_no_getxattrat = true;
    // ERANGE: Samba's longer binary form; the others: a call this kernel
    // does not take in this form.
    if (errno == ENOSYS || errno == ERANGE || errno == EINVAL || errno == E2BIG) {
      return ReadStoredAttributes(host_path);
    }
    return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return ParseDosAttrib(std::string_view(buf, static_cast<size_t>(n)));
}

bool StoreAttributes(const std::string& host_path, uint8_t attr) {
  std::string v = FormatDosAttrib(attr);
  return setxattr(host_path.c_str(), kDosAttribXattr, v.data(), v.size(), 0) == 0;
}

}  // namespace molvek::dos
