// Catch-up addresses from the forms real playlists use.
#include <gtest/gtest.h>

#include "commands/guide/catchup.hpp"

namespace {

// Every case shares one programme window, kStop = kStart + 3600, and one clock. So {duration} is
// 3600, {utcend} and {end} are kStop = 1777812170, ${timestamp} and lutc are kNow = 1777812600,
// and {offset} is kNow - kStart = 4030.
TEST(CatchupAddress, Forms) {
  // 2026-05-03 11:42:50 UTC to 12:42:50; now 12:50:00.
  constexpr int64_t kStart = 1777808570, kStop = kStart + 3600, kNow = 1777809600 + 3000;
  struct Case {
    const char* type;
    const char* url;
    const char* source;
    const char* expected;
  } cases[] = {
      {"default", "http://a/live.m3u8", "http://a/arq/{utc}-{duration}.m3u8",
       "http://a/arq/1777808570-3600.m3u8"},
      {"", "http://a/x", "http://a/{Y}/{m}/{d}/{H}{M}{S}.ts?e={utcend}",
       "http://a/2026/05/03/114250.ts?e=1777812170"},
      {"append", "http://a/live.m3u8", "?s=${start}&t=${timestamp}&o={offset}",
       "http://a/live.m3u8?s=1777808570&t=1777812600&o=4030"},
      {"shift", "http://a/live.m3u8", "", "http://a/live.m3u8?utc=1777808570&lutc=1777812600"},
      {"SHIFT", "http://a/live.m3u8?tk=1", "",
       "http://a/live.m3u8?tk=1&utc=1777808570&lutc=1777812600"},
      {"", "http://a/live.m3u8", "", "http://a/live.m3u8?utc=1777808570&lutc=1777812600"},
      {"flussonic", "http://f/canal/index.m3u8?token=x", "",
       "http://f/canal/index-1777808570-3600.m3u8?token=x"},
      {"flussonic", "http://f/canal/mpegts?token=x", "",
       "http://f/canal/timeshift_abs-1777808570.ts?token=x"},
      {"default", "http://a/x", "{start}-{end} {unknown}", "1777808570-1777812170 {unknown}"},
  };
  // An empty type substitutes into the source when one is given, and acts as shift when none is.
  // The type's case is ignored. Shift adds utc and lutc with '?' or '&' depending on whether the
  // URL already has a query. Flussonic rewrites the last path name and keeps the query. Unknown
  // placeholders stay as written.
  for (const Case& c : cases) {
    EXPECT_EQ(commands::guide::CatchupAddress(c.url, c.type, c.source, kStart, kStop, kNow),
              c.expected)
        << c.type << " " << c.url;
  }
}

}  // namespace
