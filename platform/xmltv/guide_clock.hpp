// The clock a programme guide is read against: now in UTC seconds, and a UTC time as the
// machine's local calendar and clock.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
  int year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int weekday = 4;  // 0 = Sunday
};

int64_t NowUtcSeconds();
LocalTime ToLocalTime(int64_t utc_seconds);

}  // namespace platform
