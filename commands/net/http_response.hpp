// The HTTP/1.0 pieces of TRAZDAREDE that need no network: the address rules, the request,
// the status line, the header lines that matter, and what to do with the body. Pure
// functions, so that they can be tested and fuzzed on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands::net {

constexpr size_t kAddressLimit = 999;  // characters of an address kept after "://"
constexpr int kRedirectLimit = 20;
constexpr int64_t kOpenEndedLength = 999999999;

struct HttpAddress {
  bool https = false;
  std::string host;
  std::string port_text;  // empty: the scheme's port
  std::string path;       // starts with "/"
};

// Splits an address ("http://host:port/path"): https when it starts with "HTTPS" in any
// case; the part after the first "://" (at most 999 characters); the port after a ":" in the
// host part; the path from the first "/", else "/".
HttpAddress ParseHttpAddress(std::string_view address);

// The port to connect to: the port text as a number (1..65535), else 80 or 443 by scheme;
// nullopt when the port text is not such a number.
std::optional<uint16_t> HttpPort(const HttpAddress& address);

// The address a Location value leads to from `current`: an absolute address as it is, "//"
// with the current scheme, "/" on the current host, anything else beside the current path.
std::string ResolveLocation(std::string_view current, std::string_view location);

// The request of a download: every line without its CR LF, the empty last line included.
std::vector<std::string> DownloadRequest(const HttpAddress& address, std::string_view user_agent,
                                         std::string_view cookie,
                                         std::optional<int64_t> resume_offset);
// The request of the text-page fetch, which carries the cookie text as its user agent and the
// user agent text as its cookie.
std::vector<std::string> TextPageRequest(const HttpAddress& address, std::string_view user_agent,
                                         std::string_view cookie);

// The status code: the three characters after the first blank, as a number; nullopt when
// there is no blank or they are not three digits.
std::optional<int> StatusCode(std::string_view status_line);

// The parts of a response head that the download uses.
struct ResponseHead {
  int status = 0;
  std::optional<std::string> location;  // the first Location header
  std::string content_type;
  std::optional<int64_t> content_length;  // the last Content-Length header
  bool bad_length = false;                // a Content-Length that is not a number
  bool chunked = false;                   // Transfer-Encoding: chunked (Content-Length then
                                          // does not count)
  std::optional<int64_t> range_start;     // Content-Range: bytes START-END/TOTAL
  std::optional<int64_t> range_total;     // its TOTAL, also of "bytes */TOTAL" (a 416)
};

// Takes one header line into the head (the line without its line end).
void TakeHeaderLine(ResponseHead& head, std::string_view line);

// What becomes of an answer, its head read to the empty line.
enum class BodyPlan {
  kRedirect,     // follow the Location
  kBadRequest,   // 400: its message, failed
  kNotFound,     // 404: its message, failed
  kRefused,      // any other answer, or a broken head: failed, the file untouched
  kWholeFile,    // 200 with a length or chunked: the file is made anew
  kAppend,       // 206 with a length or chunked: appended at the resume offset
  kTextPage,     // 200 or 206 without a length, not audio: fetched again as text lines
  kOpenEnded,    // 200 or 206 without a length, audio: read until the end or Escape
};
BodyPlan PlanBody(const ResponseHead& head);

// The body's remaining count: how much the next block may take, and when it is complete.
class BodyCounter {
 public:
  BodyCounter(int64_t length, bool open_ended)
      : length_(length), remaining_(length), open_ended_(open_ended) {}
  size_t NextBlock(size_t block_size) const {
    return static_cast<size_t>(std::min<int64_t>(remaining_, static_cast<int64_t>(block_size)));
  }
  void Took(size_t count) {
    if (!open_ended_) remaining_ -= static_cast<int64_t>(count);
  }
  // At most one byte of a known length missing, or an open-ended download.
  bool Complete() const { return open_ended_ || remaining_ <= 1; }
  int64_t remaining() const { return remaining_; }
  int64_t length() const { return length_; }
  bool open_ended() const { return open_ended_; }

 private:
  int64_t length_;
  int64_t remaining_;
  bool open_ended_;
};

// Number text in the general format with `digits` significant digits: fixed notation while
// the integer part has at most that many digits and the value is at least 0.00001, else
// "1,5E3" style; trailing zeros and a bare separator dropped.
std::string GeneralFormat(double value, int digits, std::string_view separator);

// The spoken progress report of a download, piece by piece.
std::vector<std::string> ProgressReport(int64_t file_size, int64_t length, int64_t resume_offset,
                                        bool open_ended, std::string_view file_name,
                                        std::string_view separator);

}  // namespace commands::net
