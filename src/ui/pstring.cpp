#include "ui/pstring.h"

namespace molvek {

std::string Copy(std::string_view s, int index, int count) {
  if (index < 1) index = 1;
  if (count < 0) count = 0;
  if (index > static_cast<int>(s.size())) return {};
  return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

int Pos(std::string_view t, std::string_view s) {
  if (t.empty()) return 0;
  size_t p = s.find(t);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Inserted(std::string_view t, std::string_view s, int index) {
  return Cut255(Copy(s, 1, index - 1) + std::string(t) + Copy(s, index, kMaxString));
}

std::string Deleted(std::string_view s, int index, int count) {
  if (count <= 0) return std::string(s);
  return Copy(s, 1, index - 1) + Copy(s, index + count, kMaxString);
}

}  // namespace molvek
