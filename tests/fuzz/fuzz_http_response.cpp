// libFuzzer target for the download's response parser: arbitrary bytes as an answer, split
// into lines as the connection reader does, then the status line, the header lines, the body
// plan and the body framing, the Location resolved and its address parsed. Not part of
// `make test`. To run it (clang only):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DORAVEN_FUZZ=ON \
//         -DORAVEN_TESTS=OFF -DORAVEN_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_http_response
//   build-fuzz/tests/fuzz/fuzz_http_response -max_total_time=60 -max_len=8192
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/net/chunked_body.hpp"
#include "commands/net/http_response.hpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The next line (without its LF and one final CR); false at the end of the bytes.
bool NextLine(std::string_view& bytes, std::string_view& line) {
  if (bytes.empty()) return false;
  const size_t end = bytes.find('\n');
  line = bytes.substr(0, end);
  bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// A chunked body decodes to the same bytes however it arrives: whole, or in two pieces.
void DecodeChunks(std::string_view body) {
  commands::net::ChunkedDecoder whole;
  std::string at_once;
  const size_t used = whole.Feed(body, at_once);
  Check(used <= body.size() && at_once.size() <= body.size());
  Check(!(whole.finished() && whole.failed()));
  commands::net::ChunkedDecoder split;
  std::string in_pieces;
  const size_t cut = body.empty() ? 0 : static_cast<unsigned char>(body[0]) % body.size();
  size_t taken = split.Feed(body.substr(0, cut), in_pieces);
  if (taken == cut) taken += split.Feed(body.substr(cut), in_pieces);
  Check(in_pieces == at_once && taken == used);
  Check(split.finished() == whole.finished() && split.failed() == whole.failed());
}

void FrameBody(const commands::net::ResponseHead& head, commands::net::BodyPlan plan,
               std::string_view body) {
  using commands::net::BodyPlan;
  if (plan != BodyPlan::kWholeFile && plan != BodyPlan::kAppend && plan != BodyPlan::kOpenEnded) {
    return;
  }
  if (head.chunked) {
    DecodeChunks(body);
    return;
  }
  const bool open_ended = plan == BodyPlan::kOpenEnded;
  Check(open_ended || head.content_length.value_or(0) > 0);
  commands::net::BodyCounter counter(
      open_ended ? commands::net::kOpenEndedLength : *head.content_length, open_ended);
  size_t taken = 0;
  for (;;) {
    const size_t wanted = counter.NextBlock(4096);
    Check(wanted <= 4096);
    if (wanted == 0) break;
    const size_t got = std::min(wanted, body.size() - taken);
    if (got == 0) break;
    counter.Took(got);
    taken += got;
    Check(open_ended || counter.remaining() >= 0);
  }
  Check(taken <= body.size());
  Check(open_ended || taken <= static_cast<size_t>(counter.length()));
  commands::net::ProgressReport(static_cast<int64_t>(taken), counter.length(),
                                static_cast<int64_t>(body.size()), open_ended, "f", ",");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view line;
  if (!NextLine(bytes, line)) return 0;
  const std::optional<int> status = commands::net::StatusCode(line);
  if (!status) return 0;
  Check(*status >= 0 && *status <= 999);
  commands::net::ResponseHead head;
  head.status = *status;
  while (NextLine(bytes, line) && !line.empty()) commands::net::TakeHeaderLine(head, line);
  Check(!head.content_length || *head.content_length >= 0);
  const commands::net::BodyPlan plan = commands::net::PlanBody(head);
  if (plan == commands::net::BodyPlan::kRedirect) {
    const std::string next = commands::net::ResolveLocation("http://h:81/a/b?c", *head.location);
    const commands::net::HttpAddress address = commands::net::ParseHttpAddress(next);
    Check(!address.path.empty() && (address.path[0] == '/'));
    Check(address.host.size() + address.port_text.size() + address.path.size() <= 1001);
    commands::net::HttpPort(address);
    commands::net::DownloadRequest(address, "ua", "", 5);
  }
  FrameBody(head, plan, bytes);
  return 0;
}
