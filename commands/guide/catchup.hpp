// Catch-up addresses: how a playlist entry's catch-up attributes (`catchup`, `catchup-source`)
// turn a past programme into the address that plays it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace commands::guide {

// `type` is "default", "append", "shift" or "flussonic" (any case; "" or unknown: "default"
// when a source is given, else "shift"). Placeholders in the source: {utc} {start} ${start}
// the start, {utcend} {end} ${end} the end, {lutc} {now} ${timestamp} now (seconds since
// 1970), {duration} and {offset} (now - start) in seconds, {Y} {m} {d} {H} {M} {S} the start
// in UTC.
std::string CatchupAddress(std::string_view url, std::string_view type, std::string_view source,
                           int64_t start, int64_t stop, int64_t now);

}  // namespace commands::guide
