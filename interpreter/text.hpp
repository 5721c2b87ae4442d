// Text, the language's only value: Windows-1252 bytes, short ones kept inside the value and
// longer ones in a shared buffer, so that copying and slicing cost nothing and a script that
// walks a large text stays linear.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/upper_case.hpp"

namespace interpreter {

class Text {
 public:
  Text() = default;
  explicit Text(std::string_view bytes);
  static Text Own(std::string&& bytes) { return Text(std::string_view(bytes)); }
  // The decimal text of `value`, which also remembers the number, so that arithmetic and
  // comparisons read it back without parsing.
  static Text Number(int64_t value);

  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text() { Release(); }

  std::string_view view() const {
    return buffer_ ? std::string_view(buffer_->data() + offset_, length_)
                   : std::string_view(small_.data(), length_);
  }
  std::string str() const { return std::string(view()); }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  // True, with the number, when this text was made by Number (and so is its decimal form).
  bool KnownNumber(int64_t& value) const {
    value = number_;
    return numeric_;
  }

  // A piece of this text sharing its buffer; positions past the end are cut.
  Text Slice(size_t position, size_t count) const;
  // Appends in place when no other text sees the buffer past this text's end (amortised
  // constant time): a copy that is appended to shares its buffer with the original until
  // the two really differ, and only then gets its own.
  void Append(std::string_view bytes);
  // Replaces the contents, reusing the buffer when nothing else shares it.
  void Assign(std::string_view bytes);

  // Buffers allocated so far by every text of the process: the speed tests read it to show
  // that a warm loop allocates none.
  static uint64_t BuffersAllocated();

 private:
  // A heap buffer shared by the texts that see it. Its bytes below `size` never change while
  // more than one text uses it: appending writes only past every sharer's end (`ends` says
  // where each sharer ends), and rewriting in place needs a sole owner.
  struct Buffer {
    static constexpr int kTrackedEnds = 4;
    uint32_t refs = 0;
    // ends[i] is where counts[i] sharers end; sharers beyond the table are `untracked`, and
    // while any is, nobody may append past a shorter sharer's end.
    std::array<size_t, kTrackedEnds> ends{};
    std::array<uint32_t, kTrackedEnds> counts{};
    uint32_t untracked = 0;
    size_t size = 0;
    size_t capacity = 0;
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  };
  static constexpr size_t kSmall = 24;

  static Buffer* NewBuffer(size_t capacity);
  static void AddEnd(Buffer* buffer, size_t end);
  static void RemoveEnd(Buffer* buffer, size_t end);
  static bool NoSharerBeyond(const Buffer* buffer, size_t end);
  void Attach(Buffer* buffer, size_t offset, size_t length);
  void Release();
  void SetSmall(std::string_view bytes);
  void MoveTo(Buffer* fresh);  // this text's bytes into `fresh`, dropping the old storage
  size_t end() const { return offset_ + length_; }

  Buffer* buffer_ = nullptr;
  size_t offset_ = 0;
  size_t length_ = 0;
  int64_t number_ = 0;
  bool numeric_ = false;
  std::array<char, kSmall> small_;
};

// The system's upper-case rule: a-z become A-Z, bytes 0xE0..0xFF lose 0x20.
inline char UpperChar(char c) { return platform::UpperCp1252(c); }
inline std::string UpperText(std::string_view text) { return platform::UpperCp1252(text); }
void UpperTextInto(std::string_view text, std::string& out);  // reuses out's storage
bool EqualsFolded(std::string_view text, std::string_view upper_word);
bool StartsWithFolded(std::string_view text, std::string_view upper_word);

// Removes leading and trailing characters with codes 0 to 32.
inline bool IsTrimmed(char c) { return static_cast<uint8_t>(c) <= 32; }
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);

// Integer text: leading spaces, then a signed decimal in the 32-bit range, or "$", "x",
// "X", "0x", "0X" and up to 8 hexadecimal digits (a 32-bit pattern); nothing may follow.
bool ParseIntegerText(std::string_view text, int32_t& value);
// The same for a value, without parsing when it remembers its number.
bool ParseIntegerText(const Text& text, int32_t& value);

std::string Decimal(int64_t value);

}  // namespace interpreter
