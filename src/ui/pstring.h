// Length-limited strings of CP437 bytes and the 1-based Copy, Insert, Delete
// and Pos rules that every module relies on. Any text is at most 255 bytes;
// a Str<N> cuts whatever is assigned to it to N bytes, so a declared maximum
// holds by construction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace molvek {

constexpr int kMaxString = 255;

// Cuts to the general 255-byte limit.
inline std::string Cut255(std::string s) {
  if (s.size() > static_cast<size_t>(kMaxString)) s.resize(kMaxString);
  return s;
}

template <int N>
class Str {
  static_assert(N >= 1 && N <= kMaxString);

 public:
  Str() = default;
  Str(std::string_view s) { Assign(s); }  // NOLINT: implicit by design, cuts like an assignment
  Str(const char* s) { Assign(s); }       // NOLINT
  Str(const std::string& s) { Assign(s); }  // NOLINT
  template <int M>
  Str(const Str<M>& o) {  // NOLINT
    Assign(o.view());
  }

  Str& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  Str& operator=(const char* s) {
    Assign(s);
    return *this;
  }
  Str& operator=(const std::string& s) {
    Assign(s);
    return *this;
  }
  template <int M>
  Str& operator=(const Str<M>& o) {
    Assign(o.view());
    return *this;
  }

  static constexpr int Capacity() { return N; }
  int Length() const { return len_; }
  bool Empty() const { return len_ == 0; }
  std::string_view view() const { return std::string_view(data_, len_); }
  std::string str() const { return std::string(data_, len_); }
  operator std::string_view() const { return view(); }  // NOLINT
  operator std::string() const { return str(); }        // NOLINT

  // 1-based access; positions outside the text read as 0.
  uint8_t At(int pos) const {
    return (pos >= 1 && pos <= len_) ? static_cast<uint8_t>(data_[pos - 1]) : 0;
  }

  Str& operator+=(std::string_view s) {
    Assign(str() + std::string(s));
    return *this;
  }
  Str& operator+=(char c) {
    if (len_ < N) data_[len_++] = c;
    return *this;
  }

  friend bool operator==(const Str& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Str& a, const char* b) { return a.view() == std::string_view(b); }
  template <int M>
  friend bool operator==(const Str& a, const Str<M>& b) {
    return a.view() == b.view();
  }

 private:
  void Assign(std::string_view s) {
    len_ = static_cast<uint8_t>(s.size() > static_cast<size_t>(N) ? N : s.size());
    for (int i = 0; i < len_; ++i) data_[i] = s[static_cast<size_t>(i)];
  }

  uint8_t len_ = 0;
  char data_[N] = {};
};

template <int N>
std::string operator+(const Str<N>& a, std::string_view b) {
  return a.str() + std::string(b);
}
template <int N>
std::string operator+(std::string_view a, const Str<N>& b) {
  return std::string(a) + b.str();
}
template <int N>
std::string operator+(const char* a, const Str<N>& b) {
  return std::string(a) + b.str();
}
template <int N>
std::string operator+(const std::string& a, const Str<N>& b) {
  return a + b.str();
}
template <int N, int M>
std::string operator+(const Str<N>& a, const Str<M>& b) {
  return a.str() + b.str();
}

// Copy(s, index, count): index below 1 counts as 1, a negative count as 0; an
// index beyond the length gives the empty string; the copy stops at the end.
std::string Copy(std::string_view s, int index, int count);

// Pos(t, s): 1-based position of the first occurrence of t in s, 0 when none.
int Pos(std::string_view t, std::string_view s);

// The results of Insert and Delete, as values.
std::string Inserted(std::string_view t, std::string_view s, int index);
std::string Deleted(std::string_view s, int index, int count);

// Insert(t, s, index): s becomes Copy(s, 1, index - 1) + t + Copy(s, index, 255), cut.
template <class S>
void Insert(std::string_view t, S& s, int index) {
  s = Inserted(t, std::string_view(s), index);
}

// Delete(s, index, count): nothing when count <= 0, else
// s becomes Copy(s, 1, index - 1) + Copy(s, index + count, 255).
template <class S>
void Delete(S& s, int index, int count) {
  s = Deleted(std::string_view(s), index, count);
}

}  // namespace molvek
