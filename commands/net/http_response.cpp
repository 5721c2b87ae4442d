// HTTP/1.0 addresses, requests, response heads and the progress report of TRAZDAREDE.
#include "commands/net/http_response.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "interpreter/text.hpp"

namespace commands::net {
namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;
constexpr int64_t kGiB = 1024 * kMiB;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only the text is upper-cased, so upper_word must already be upper case; "Location: x" matches
// "LOCATION", and a text shorter than the word never matches.
bool StartsFolded(std::string_view text, std::string_view upper_word) {
  return text.size() >= upper_word.size() &&
         interpreter::UpperText(text.substr(0, upper_word.size())) == upper_word;
}

// The value of a header line: what follows its colon, trimmed.
std::string_view HeaderValue(std::string_view line) {
  // A line with no colon gives an empty value rather than a failure.
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return interpreter::Trim(line.substr(colon + 1));
}

// The whole text must be the number: "", "12a", " 12", "+5", "-5" and values too large for int64_t
// all give nullopt, so callers trim first.
std::optional<int64_t> ParseLength(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "scheme://authority" of an address, and the rest (its path, possibly empty).
std::pair<std::string_view, std::string_view> SplitOrigin(std::string_view address) {
  const size_t scheme_end = address.find("://");
  const size_t authority = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const size_t path = address.find_first_of("/?", authority);
  if (path == std::string_view::npos) return {address, {}};
  return {address.substr(0, path), address.substr(path)};
}

bool HasScheme(std::string_view text) {
  const size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return false;
  return std::all_of(text.begin(), text.begin() + separator, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '+' ||
           c == '-' || c == '.';
  });
}

// Units truncate: 1572864 bytes gives "1MB." and 1023 gives "1023Bytes."; the KB range is the case
// left after the other three.
std::string WholeUnits(int64_t total) {
  if (total >= kGiB) return std::to_string(total / kGiB) + "GB.";
  if (total >= kMiB) return std::to_string(total / kMiB) + "MB.";
  if (total < kKiB) return std::to_string(total) + "Bytes.";
  return std::to_string(total / kKiB) + "KB.";
}

// Three significant digits in the script's decimal separator: 1536 bytes gives "1,5 KBytes
// gravados." with ",".
std::string WrittenSize(int64_t size, std::string_view separator) {
  const double bytes = static_cast<double>(size);
  if (size >= kGiB) return GeneralFormat(bytes / kGiB, 3, separator) + " GigaBytes gravados.";
  if (size >= kMiB) return GeneralFormat(bytes / kMiB, 3, separator) + " MegaBytes gravados.";
  if (size >= kKiB) return GeneralFormat(bytes / kKiB, 3, separator) + " KBytes gravados.";
  return GeneralFormat(bytes, 3, separator) + " Bytes gravados.";
}

// "bytes START-END/TOTAL" or "bytes */TOTAL" (TOTAL may be "*").
void TakeContentRange(ResponseHead& head, std::string_view value) {
  if (!StartsFolded(value, "BYTES")) return;
  value = interpreter::Trim(value.substr(5));
  const size_t slash = value.find('/');
  if (slash == std::string_view::npos) return;
  head.range_total = ParseLength(interpreter::Trim(value.substr(slash + 1)));
  const std::string_view range = value.substr(0, slash);
  const size_t dash = range.find('-');
  if (dash != std::string_view::npos) head.range_start = ParseLength(range.substr(0, dash));
}

}  // namespace

HttpAddress ParseHttpAddress(std::string_view address) {
  HttpAddress parsed;
  // A scheme without "://" is not removed, so the whole address is then read as host and path.
  parsed.https = StartsFolded(address, "HTTPS");
  if (const size_t scheme_end = address.find("://"); scheme_end != std::string_view::npos) {
    address.remove_prefix(scheme_end + 3);
  }
  // The limit counts from after "://", so the scheme never uses up part of it.
  address = address.substr(0, kAddressLimit);
  // The host part ends at the path or the query; a ":" there, and only there, gives the port
  // (a ":" further on belongs to the path and goes to the server as it is).
  const size_t path = address.find_first_of("/?");
  std::string_view host = address.substr(0, path);
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    parsed.port_text = std::string(host.substr(colon + 1));
    host = host.substr(0, colon);
  }
  parsed.host = std::string(host);
  if (path == std::string_view::npos) {
    parsed.path = "/";
  } else {
    // A query right after the host, as in "h?q", still gets a leading "/", giving "/?q".
    parsed.path = address[path] == '/' ? "" : "/";
    parsed.path += address.substr(path);
  }
  return parsed;
}

std::optional<uint16_t> HttpPort(const HttpAddress& address) {
  // "0", "70000" and "80x" give nullopt, so the caller can reject the address rather than connect
  // to a wrong port.
  if (address.port_text.empty()) return address.https ? 443 : 80;
  const std::string_view text = address.port_text;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::string ResolveLocation(std::string_view current, std::string_view location) {
  location = interpreter::Trim(location);
  if (HasScheme(location)) return std::string(location);
  const auto [origin, path] = SplitOrigin(current);
  if (location.starts_with("//")) {
    const size_t scheme_end = current.find("://");
    const std::string_view scheme =
        scheme_end == std::string_view::npos ? "http" : current.substr(0, scheme_end);
    return std::string(scheme) + ":" + std::string(location);
  }
  if (location.starts_with("/")) return std::string(origin) + std::string(location);
  // Relative to the folder of the current path (its query left out).
  std::string_view folder = path.substr(0, path.find('?'));
  folder = folder.substr(0, folder.rfind('/') == std::string_view::npos ? 0 : folder.rfind('/') + 1);
  std::string resolved(origin);
  resolved += folder.empty() ? "/" : std::string(folder);
  resolved += location;
  return resolved;
}

std::vector<std::string> DownloadRequest(const HttpAddress& address, std::string_view user_agent,
                                         std::string_view cookie,
                                         std::optional<int64_t> resume_offset) {
  // Identity encoding keeps the body bytes equal to the file bytes, which resuming by byte offset
  // needs.
  std::vector<std::string> lines = {
      "GET " + address.path + " HTTP/1.0",
      "User-Agent: " + std::string(user_agent),
      "Accept: */*",
      "Accept-Encoding: identity",
      "Host: " + address.host,
      "Connection: Close",
  };
  // An open range "bytes=N-" asks for everything from the resume offset to the end of the file.
  if (resume_offset) lines.push_back("Range: bytes=" + std::to_string(*resume_offset) + "-");
  if (!cookie.empty()) lines.push_back("Cookie: " + std::string(cookie));
  // The empty string is the blank line that ends the request head.
  lines.emplace_back();
  return lines;
}

std::vector<std::string> TextPageRequest(const HttpAddress& address, std::string_view user_agent,
                                         std::string_view cookie) {
  std::vector<std::string> lines = {
      "GET " + address.path + " HTTP/1.0",
      "Host: " + address.host,
      "User-Agent: " + std::string(cookie),
      "Connection: close",
      "Accept-Language: pt-br",
      "UA-CPU: x86",
  };
  // The line is left out when that text is empty, so no empty Cookie header is sent.
  if (!user_agent.empty()) lines.push_back("Cookie: " + std::string(user_agent));
  lines.emplace_back();
  return lines;
}

std::optional<int> StatusCode(std::string_view status_line) {
  const size_t blank = status_line.find(' ');
  // Example: "HTTP/1.0 200 OK" gives 200; "HTTP/1.0 20" is too short; "HTTP/1.0 2x0" gives
  // nullopt. A fourth digit is not checked, so "2000" reads as 200.
  if (blank == std::string_view::npos || status_line.size() < blank + 4) return std::nullopt;
  const std::string_view digits = status_line.substr(blank + 1, 3);
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

void TakeHeaderLine(ResponseHead& head, std::string_view line) {
  // Names match as prefixes of the line. A later Location is ignored, a later Content-Length
  // replaces the earlier one and resets bad_length, and each Transfer-Encoding line sets chunked
  // anew.
  if (StartsFolded(line, "LOCATION")) {
    if (!head.location) head.location = std::string(HeaderValue(line));
  } else if (StartsFolded(line, "CONTENT-TYPE")) {
    head.content_type = std::string(HeaderValue(line));
  } else if (StartsFolded(line, "CONTENT-LENGTH")) {
    head.content_length = ParseLength(HeaderValue(line));
    head.bad_length = !head.content_length;
  } else if (StartsFolded(line, "TRANSFER-ENCODING")) {
    const std::string value = interpreter::UpperText(HeaderValue(line));
    head.chunked = value.find("CHUNKED") != std::string::npos;
  } else if (StartsFolded(line, "CONTENT-RANGE")) {
    TakeContentRange(head, HeaderValue(line));
  }
}

BodyPlan PlanBody(const ResponseHead& head) {
  // 400 and 404 are tested first, so a Location on them is ignored, while a non-empty Location on
  // any other status, 200 included, redirects.
  if (head.status == 400) return BodyPlan::kBadRequest;
  if (head.status == 404) return BodyPlan::kNotFound;
  if (head.location && !head.location->empty()) return BodyPlan::kRedirect;
  if (head.status != 200 && head.status != 206) return BodyPlan::kRefused;
  // Chunks delimit the body themselves: it is whole when the last chunk came.
  if (head.chunked) return head.status == 200 ? BodyPlan::kWholeFile : BodyPlan::kAppend;
  if (head.bad_length) return BodyPlan::kRefused;
  // Example: 206 with length 500 gives kAppend; 200 with no length or length 0 and "audio/mpeg"
  // gives kOpenEnded.
  if (head.content_length.value_or(0) > 0) {
    return head.status == 200 ? BodyPlan::kWholeFile : BodyPlan::kAppend;
  }
  return StartsFolded(head.content_type, "AUDIO") ? BodyPlan::kOpenEnded : BodyPlan::kTextPage;
}

std::string GeneralFormat(double value, int digits, std::string_view separator) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char text[64];
  // The rounding to `digits` significant digits happens here: 1.5 with 3 digits prints "1.50e+00",
  // so significant is "150" and exponent is 0.
  std::snprintf(text, sizeof text, "%.*e", digits - 1, std::fabs(value));
  // text is "d.ddde+XX": the rounded significant digits and the exponent.
  std::string significant;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) significant.push_back(*p);
  }
  const int exponent = std::atoi(p + 1);
  std::string result = value < 0 ? "-" : "";
  auto join = [&](std::string whole, std::string fraction) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? whole : whole + std::string(separator) + fraction;
  };
  // Fixed notation: exponent 0 gives whole "1" and fraction "50", trimmed to "1,5"; 0.0000099
  // fails the lower bound and goes to E form.
  if (exponent < digits && std::fabs(value) >= 0.00001) {
    if (exponent < 0) {
      // Example: 0.0123 prints "1.23e-02"; one leading zero plus "123" gives "0,0123".
      return result + join("0", std::string(-exponent - 1, '0') + significant);
    }
    return result + join(significant.substr(0, exponent + 1), significant.substr(exponent + 1));
  }
  // Example: 12345 with 3 digits prints "1.23e+04"; exponent 4 is not below 3, giving "1,23E4".
  result += join(significant.substr(0, 1), significant.substr(1));
  return result + "E" + std::to_string(exponent);
}

std::vector<std::string> ProgressReport(int64_t file_size, int64_t length, int64_t resume_offset,
                                        bool open_ended, std::string_view file_name,
                                        std::string_view separator) {
  std::vector<std::string> pieces;
  if (open_ended) {
    pieces.push_back(std::to_string(file_size) + " bytes escritos em disco.");
  } else {
    // The length counts only this answer's bytes, so the resume offset is added back to get the
    // whole file's size.
    const int64_t total = length + resume_offset;
    // Example: 512000 of 1048576 is 48.828…, giving "48,8"; a total of 0 yields an infinite or NaN
    // ratio, which GeneralFormat turns into "0".
    std::string percent =
        GeneralFormat(static_cast<double>(file_size) / static_cast<double>(total) * 100, 3,
                      separator);
    // Cutting at 'E' keeps only the mantissa of an E-form result, so "1,23E3" becomes "1,23".
    percent = percent.substr(0, percent.find('E'));
    pieces.push_back("Recebidos: " + percent + "% de " + WholeUnits(total));
  }
  pieces.push_back(WrittenSize(file_size, separator));
  pieces.push_back("Arquivo: " + std::string(file_name));
  return pieces;
}

}  // namespace commands::net
