// Packed DOS date and time, and the clock.
#include <ctime>

#include "platform/dos/internal.h"

namespace molvek::dos {

using namespace detail;

uint32_t PackTime(const DateTime& t) {
  if (t.year < 1980) return PackTime(DateTime{});
  if (t.year > 2107) return PackTime(DateTime{2107, 12, 31, 23, 59, 58});
  uint32_t date = static_cast<uint32_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  uint32_t time = static_cast<uint32_t>((t.hour << 11) | (t.min << 5) | (t.sec / 2));
  return (date << 16) | time;
}

DateTime UnpackTime(uint32_t packed) {
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  DateTime t;
  t.year = static_cast<int>(1980 + (date >> 9));
  t.month = static_cast<int>((date >> 5) & 0x0F);
  t.day = static_cast<int>(date & 0x1F);
  t.hour = static_cast<int>(time >> 11);
  t.min = static_cast<int>((time >> 5) & 0x3F);
  t.sec = static_cast<int>((time & 0x1F) * 2);
  return t;
}

uint32_t DosTimeOf(std::time_t host_time) {
  std::tm tm {};
  if (localtime_r(&host_time, &tm) == nullptr) return PackTime(DateTime{});
  return PackTime(DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec > 59 ? 58 : tm.tm_sec});
}

namespace {

std::tm Now(int* hundredths) {
  DosState& s = S();
  std::time_t t;
  if (s.clock_override) {
    t = *s.clock_override;
    if (hundredths) *hundredths = 0;
  } else {
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    t = ts.tv_sec;
    if (hundredths) *hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  }
  std::tm tm {};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

Date GetDate() {
  std::tm tm = Now(nullptr);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

Time GetTime() {
  int h = 0;
  std::tm tm = Now(&h);
  return Time{tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, h};
}

void SetClockForTesting(std::optional<std::time_t> now) { S().clock_override = now; }

}  // namespace molvek::dos
