// The HTTP pieces of TRAZDAREDE that need no network: addresses, Location values, status
// lines, headers, what becomes of a body, and the number format of the progress report.
#include "commands/net/http_response.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/net/chunked_body.hpp"

namespace {

using commands::net::BodyPlan;
using commands::net::HttpAddress;

// Each row lists an address and every field the parser should fill. An empty port_text still
// yields a port from the scheme, 80 or 443. Text that is not a number, or is 0 or 70000, yields
// none.
TEST(HttpAddress, SplitsSchemeHostPortAndPath) {
  const struct {
    std::string address;
    bool https;
    std::string host, port_text, path;
    int port;  // 0: not a port
  } cases[] = {
      {"http://exemplo.com.br/a/b.mp4", false, "exemplo.com.br", "", "/a/b.mp4", 80},
      {"HTTPS://exemplo.com", true, "exemplo.com", "", "/", 443},
      {"https://exemplo.com:8443/x", true, "exemplo.com", "8443", "/x", 8443},
      {"exemplo.com:81", false, "exemplo.com", "81", "/", 81},
      {"http://h/v?t=1:30", false, "h", "", "/v?t=1:30", 80},  // a ":" in the path stays
      {"http://h?x=1", false, "h", "", "/?x=1", 80},
      {"http://h:abc/x", false, "h", "abc", "/x", 0},
      {"http://h:0/x", false, "h", "0", "/x", 0},
      {"http://h:70000/x", false, "h", "70000", "/x", 0},
      {"http://h:/x", false, "h", "", "/x", 80},
  };
  for (const auto& c : cases) {
    const HttpAddress parsed = commands::net::ParseHttpAddress(c.address);
    EXPECT_EQ(parsed.https, c.https) << c.address;
    EXPECT_EQ(parsed.host, c.host) << c.address;
    EXPECT_EQ(parsed.port_text, c.port_text) << c.address;
    EXPECT_EQ(parsed.path, c.path) << c.address;
    EXPECT_EQ(commands::net::HttpPort(parsed).value_or(0), c.port) << c.address;
  }
  // At most 999 characters after "://" are kept.
  const HttpAddress longest = commands::net::ParseHttpAddress("http://h/" + std::string(2000, 'a'));
  // The scheme and "://" are not counted here. The host "h" keeps 1 character, so the path keeps
  // 998, for 999 in all.
  EXPECT_EQ(longest.host.size() + longest.path.size(), 999u);
}

TEST(HttpAddress, LocationsResolveAgainstTheCurrentAddress) {
  // The query holds a "/", so relative names must resolve against the path before "?". For
  // example, "irmao.mp4" replaces "arquivo.mp4" under "/pasta/", not under "x=1/".
  const std::string current = "https://h.com:8080/pasta/arquivo.mp4?x=1/2";
  const struct {
    std::string location, resolved;
  } cases[] = {
      {"http://outro/y", "http://outro/y"},
      {"  https://outro/y  ", "https://outro/y"},
      {"//cdn.com/z", "https://cdn.com/z"},
      {"/raiz", "https://h.com:8080/raiz"},
      {"irmao.mp4", "https://h.com:8080/pasta/irmao.mp4"},
      {"?y=2", "https://h.com:8080/pasta/?y=2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::net::ResolveLocation(current, c.location), c.resolved) << c.location;
  }
  EXPECT_EQ(commands::net::ResolveLocation("http://h.com", "x"), "http://h.com/x");
}

// StatusCode wants a three-digit number after the version. A word, two digits or an empty line
// give nullopt.
TEST(ResponseHead, StatusLinesAndHeadersDecideTheBody) {
  EXPECT_EQ(commands::net::StatusCode("HTTP/1.1 206 Partial Content"), 206);
  EXPECT_EQ(commands::net::StatusCode("HTTP/1.0 200"), 200);
  EXPECT_EQ(commands::net::StatusCode("HTTP/1.0 OK"), std::nullopt);
  EXPECT_EQ(commands::net::StatusCode("HTTP/1.0 20"), std::nullopt);
  EXPECT_EQ(commands::net::StatusCode(""), std::nullopt);

  // Header names match in any case, with or without a blank after the colon. A Location header
  // decides a redirect even on 200, while a 302 without one is refused. An audio type with a zero
  // or missing length is open-ended, and an unreadable or overlong length is refused.
  const struct {
    int status;
    std::vector<std::string> headers;
    BodyPlan plan;
  } cases[] = {
      {200, {"Content-Length: 10"}, BodyPlan::kWholeFile},
      {206, {"content-length:10"}, BodyPlan::kAppend},
      {200, {"Content-Type: text/html"}, BodyPlan::kTextPage},
      {200, {"Content-Length: 0", "Content-Type: audio/mpeg"}, BodyPlan::kOpenEnded},
      {206, {"CONTENT-TYPE: AUDIO/aac"}, BodyPlan::kOpenEnded},
      {200, {"Content-Length: 1x"}, BodyPlan::kRefused},
      {200, {"Content-Length: 99999999999999999999"}, BodyPlan::kRefused},
      {301, {"Location: /b"}, BodyPlan::kRedirect},
      {200, {"Location: /b", "Content-Length: 5"}, BodyPlan::kRedirect},
      {302, {"Content-Length: 5"}, BodyPlan::kRefused},
      {416, {"Content-Length: 5"}, BodyPlan::kRefused},
      {404, {"Location: /b"}, BodyPlan::kNotFound},
      {400, {}, BodyPlan::kBadRequest},
  };
  for (const auto& c : cases) {
    commands::net::ResponseHead head;
    head.status = c.status;
    // TakeHeaderLine fills head one line at a time, and PlanBody reads it only after all the lines
    // are in.
    for (const auto& line : c.headers) commands::net::TakeHeaderLine(head, line);
    EXPECT_EQ(commands::net::PlanBody(head), c.plan) << c.status << " " << c.headers.size();
  }
}

// Trace: 10000 bytes are expected and two blocks of 4096 leave 1808, so the next block is capped
// there. After only 1807 of them arrive, the counter still reports the body complete.
TEST(BodyCounter, AKnownLengthIsCompleteWithAtMostOneByteMissing) {
  commands::net::BodyCounter counter(10000, false);
  EXPECT_EQ(counter.NextBlock(4096), 4096u);
  counter.Took(4096);
  counter.Took(4096);
  EXPECT_EQ(counter.NextBlock(4096), 1808u);
  counter.Took(1807);
  EXPECT_TRUE(counter.Complete());
  // With kOpenEndedLength and the flag true, NextBlock keeps the full 4096, and Complete is
  // already true after a single block.
  commands::net::BodyCounter open(commands::net::kOpenEndedLength, true);
  open.Took(4096);
  EXPECT_EQ(open.NextBlock(4096), 4096u);
  EXPECT_TRUE(open.Complete());
}

// Rounding to three significant digits can carry over. 99.97 becomes "100", but 999.7 would need a
// fourth digit and turns into "1E3". Trailing zeros are dropped, as in "2,5".
TEST(ProgressReport, GeneralFormatWithThreeSignificantDigits) {
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {45.678, "45,7"}, {100, "100"},     {99.97, "100"},   {0.1953125, "0,195"},
      {1, "1"},         {999.7, "1E3"},   {1536, "1,54E3"}, {0.000001234, "1,23E-6"},
      {0, "0"},         {2.5, "2,5"},     {0.05, "0,05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::net::GeneralFormat(c.value, 3, ","), c.text) << c.value;
  }
  EXPECT_EQ(commands::net::GeneralFormat(2.5, 3, "."), "2.5");
}

TEST(ProgressReport, PiecesInTheirWordingAndUnits) {
  using Pieces = std::vector<std::string>;
  const int64_t kMiB = 1024 * 1024;
  // 1.5 MiB of 2 MiB is 75%. The total in the first piece has no blank before its unit, and the
  // second piece uses three significant digits.
  EXPECT_EQ(commands::net::ProgressReport(3 * kMiB / 2, 2 * kMiB, 0, false, "c:\\a.mp4", ","),
            (Pieces{"Recebidos: 75% de 2MB.", "1,5 MegaBytes gravados.", "Arquivo: c:\\a.mp4"}));
  // Resumed: the total counts the bytes that were there before.
  EXPECT_EQ(commands::net::ProgressReport(3LL << 30, 2LL << 30, 2LL << 30, false, "f", ","),
            (Pieces{"Recebidos: 75% de 4GB.", "3 GigaBytes gravados.", "Arquivo: f"}));
  EXPECT_EQ(commands::net::ProgressReport(500, 1000, 0, false, "f", ","),
            (Pieces{"Recebidos: 50% de 1000Bytes.", "500 Bytes gravados.", "Arquivo: f"}));
  // 2048 of 10000 is 20.48%, shown as "20,5". The 10000-byte total, about 9.77 KB, is written
  // "9KB", and 2048 bytes are "2 KBytes".
  EXPECT_EQ(commands::net::ProgressReport(2048, 10000, 0, false, "f", ","),
            (Pieces{"Recebidos: 20,5% de 9KB.", "2 KBytes gravados.", "Arquivo: f"}));
  EXPECT_EQ(commands::net::ProgressReport(1, 200000000, 0, false, "f", ",")[0],
            "Recebidos: 5% de 190MB.");  // 5E-7 cut before its "E"
  // With a total of 0 and the flag true, the first piece gives the raw byte count instead of a
  // percentage. 12345 bytes are about 12.06 KB, shown as "12,1".
  EXPECT_EQ(commands::net::ProgressReport(12345, 0, 0, true, "r.mp3", ","),
            (Pieces{"12345 bytes escritos em disco.", "12,1 KBytes gravados.", "Arquivo: r.mp3"}));
}

TEST(Requests, DownloadAndTextPageLines) {
  const HttpAddress address = commands::net::ParseHttpAddress("http://h:81/p");
  using Lines = std::vector<std::string>;
  // The download asks for everything from offset 0 with "Range: bytes=0-". Host carries no port
  // although the address has 81, and the final empty string ends the header block.
  EXPECT_EQ(commands::net::DownloadRequest(address, "", "", 0),
            (Lines{"GET /p HTTP/1.0", "User-Agent: ", "Accept: */*", "Accept-Encoding: identity",
                   "Host: h", "Connection: Close", "Range: bytes=0-", ""}));
  // The third argument becomes the User-Agent here, while the text page request has fewer lines
  // than the download request.
  EXPECT_EQ(commands::net::TextPageRequest(address, "", "c"),
            (Lines{"GET /p HTTP/1.0", "Host: h", "User-Agent: c", "Connection: close",
                   "Accept-Language: pt-br", "UA-CPU: x86", ""}));
}

}  // namespace

namespace {

TEST(ChunkedBody, DecodesWhateverWayTheBytesArrive) {
  const struct {
    std::string input;
    std::string body;
    bool finished;
    bool failed;
  } cases[] = {
      {"4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n", "Wikipedia", true, false},
      {"A;nome=valor\r\n0123456789\r\n0\r\nX-Fim: 1\r\n\r\n", "0123456789", true, false},
      {"3\nabc\n0\n\n", "abc", true, false},  // bare LF
      {"3  \r\nabc\r\n0\r\n", "abc", true, false},  // blanks after the size; trailer never came
      {"5\r\nab", "ab", false, false},              // cut inside a chunk
      {"3\r\nabc\r\n", "abc", false, false},        // cut before the last chunk
      {"zz\r\nabc\r\n0\r\n\r\n", "", false, true},   // no size
      {"\r\nabc", "", false, true},                  // empty size line
      {"3\r\nabcX\r\n", "abc", false, true},         // no line end after the data
      {"1000000000000000\r\n", "", false, true},     // beyond 2^60
      {std::string(5000, '0') + "\r\n", "", false, true},  // a size line without end
  };
  for (const auto& c : cases) {
    // Each input is fed whole, then in pieces of one, two and seven bytes. The decoder must
    // therefore keep its place across a split anywhere, even between "\r" and "\n".
    for (size_t piece : {c.input.size(), size_t{1}, size_t{2}, size_t{7}}) {
      commands::net::ChunkedDecoder decoder;
      std::string body;
      // Feeding stops once failed() is set, so the body holds only what was decoded before the
      // failure.
      for (size_t at = 0; at < c.input.size() && !decoder.failed(); at += piece) {
        decoder.Feed(std::string_view(c.input).substr(at, piece), body);
      }
      EXPECT_EQ(body, c.body) << c.input << " in pieces of " << piece;
      EXPECT_EQ(decoder.finished(), c.finished) << c.input << " in pieces of " << piece;
      EXPECT_EQ(decoder.failed(), c.failed) << c.input << " in pieces of " << piece;
    }
  }
}

TEST(ChunkedBody, LeavesWhatFollowsTheBodyUnread) {
  commands::net::ChunkedDecoder decoder;
  std::string body;
  const std::string input = "2\r\nok\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n";
  // Feed returns how many input bytes belong to the chunked body, ending after the blank line that
  // closes the trailer. The next response begins at that offset.
  EXPECT_EQ(decoder.Feed(input, body), input.find("HTTP"));
  EXPECT_EQ(body, "ok");
}

// "bytes 4000-9999/10000" gives start 4000 and total 10000. The encoding counts as chunked when
// "chunked" appears, in any case, among the listed codings.
TEST(ResponseHeadRanges, ContentRangeAndTransferEncodingAreRead) {
  commands::net::ResponseHead head;
  commands::net::TakeHeaderLine(head, "Content-Range: bytes 4000-9999/10000");
  commands::net::TakeHeaderLine(head, "transfer-encoding: gzip, Chunked");
  EXPECT_EQ(head.range_start, 4000);
  EXPECT_EQ(head.range_total, 10000);
  EXPECT_TRUE(head.chunked);
  commands::net::ResponseHead unsatisfied;
  // In the "*" form there is no start, so range_start stays empty while the total is still read.
  commands::net::TakeHeaderLine(unsatisfied, "Content-Range: bytes */4600");
  EXPECT_FALSE(unsatisfied.range_start);
  EXPECT_EQ(unsatisfied.range_total, 4600);
}

}  // namespace
