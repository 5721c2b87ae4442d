// The guide's clock over the C library's time zone rules (TZ, /etc/localtime).
#include "platform/xmltv/guide_clock.hpp"

#include <time.h>

namespace platform {

int64_t NowUtcSeconds() {
  return static_cast<int64_t>(::time(nullptr));
}

LocalTime ToLocalTime(int64_t utc_seconds) {
  const auto when = static_cast<time_t>(utc_seconds);
  struct tm parts {};
  LocalTime local;
  if (::localtime_r(&when, &parts) == nullptr) return local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.weekday = parts.tm_wday;
  return local;
}

}  // namespace platform
