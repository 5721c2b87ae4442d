// The chunked transfer coding of HTTP/1.1 bodies: size lines in hexadecimal, each chunk's
// bytes and CR LF, a last chunk of size 0, trailer lines and an empty line. A state machine fed
// with whatever bytes arrive, so that it can be tested and fuzzed without a network.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace commands::net {

class ChunkedDecoder {
 public:
  // Decodes `input`, appending the body's bytes to `body`. Bytes after the end of the body
  // are left unread; the count of bytes taken from `input` is returned.
  size_t Feed(std::string_view input, std::string& body);

  // The last chunk (size 0) was read: the body is whole.
  bool finished() const { return state_ == State::kTrailer || state_ == State::kDone; }
  // A size line that is not a chunk size: the body cannot be trusted.
  bool failed() const { return state_ == State::kFailed; }

 private:
  enum class State { kSize, kSizeExtension, kData, kDataEnd, kTrailer, kDone, kFailed };
  static constexpr size_t kLongestLine = 4096;  // a size line or a trailer line

  size_t TakeSizeByte(char c);
  void EndSizeLine();

  State state_ = State::kSize;
  uint64_t size_ = 0;       // of the chunk being read
  int digits_ = 0;          // hexadecimal digits of its size line
  size_t line_length_ = 0;  // of the size or trailer line being read
  bool data_cr_ = false;    // the CR after a chunk's bytes was seen
};

}  // namespace commands::net
