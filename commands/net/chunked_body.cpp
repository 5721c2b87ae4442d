// The chunked decoder. Lenient where servers differ harmlessly (a bare LF for CR LF, blanks
// after the size, extensions after ";"), strict where a wrong guess would store wrong bytes
// (no digits, a size beyond 2^60, a size or trailer line longer than 4 KiB).
#include "commands/net/chunked_body.hpp"

#include <algorithm>

namespace commands::net {
namespace {

constexpr uint64_t kLargestChunk = uint64_t{1} << 60;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void ChunkedDecoder::EndSizeLine() {
  line_length_ = 0;
  if (digits_ == 0) {
    state_ = State::kFailed;
    return;
  }
  digits_ = 0;
  state_ = size_ == 0 ? State::kTrailer : State::kData;
}

size_t ChunkedDecoder::TakeSizeByte(char c) {
  if (++line_length_ > kLongestLine) {
    state_ = State::kFailed;
    return 0;
  }
  if (c == '\n') {
    EndSizeLine();
    return 1;
  }
  if (state_ == State::kSizeExtension || c == '\r') return 1;
  if (c == ';' || c == ' ' || c == '\t') {
    state_ = State::kSizeExtension;
    return 1;
  }
  const int value = HexValue(c);
  if (value < 0 || size_ >= kLargestChunk / 16) {
    state_ = State::kFailed;
    return 0;
  }
  size_ = size_ * 16 + static_cast<uint64_t>(value);
  ++digits_;
  return 1;
}

size_t ChunkedDecoder::Feed(std::string_view input, std::string& body) {
  size_t at = 0;
  while (at < input.size()) {
    switch (state_) {
      case State::kSize:
      case State::kSizeExtension: {
        const size_t taken = TakeSizeByte(input[at]);
        if (taken == 0) return at;
        at += taken;
        break;
      }
      case State::kData: {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(size_, input.size() - at));
        body.append(input.substr(at, count));
        at += count;
        size_ -= count;
        if (size_ == 0) state_ = State::kDataEnd;
        break;
      }
      case State::kDataEnd:
        // CR LF after the chunk's bytes; a bare LF is taken too.
        if (input[at] == '\r' && !data_cr_) {
          data_cr_ = true;
        } else if (input[at] == '\n') {
          data_cr_ = false;
          state_ = State::kSize;
        } else {
          state_ = State::kFailed;
          return at;
        }
        ++at;
        break;
      case State::kTrailer:
        // Trailer lines up to an empty one; their content is not used.
        if (input[at] == '\n') {
          if (line_length_ == 0) state_ = State::kDone;
          line_length_ = 0;
        } else if (input[at] != '\r' && ++line_length_ > kLongestLine) {
          state_ = State::kDone;  // the body is whole already: only stop reading
        }
        ++at;
        break;
      case State::kDone:
      case State::kFailed:
        return at;
    }
  }
  return at;
}

}  // namespace commands::net
