// Text, the language's only value: Windows-1252 bytes in a shared buffer, so that copying
// and slicing cost nothing and a script that walks a large text stays linear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/upper_case.hpp"

namespace interpreter {

class Text {
 public:
  Text() = default;
  explicit Text(std::string_view bytes);
  static Text Own(std::string&& bytes);

  std::string_view view() const {
    return buffer_ ? std::string_view(*buffer_).substr(offset_, length_) : std::string_view();
  }
  std::string str() const { return std::string(view()); }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

  // A piece of this text sharing its buffer; positions past the end are cut.
  Text Slice(size_t position, size_t count) const;
  // Appends in place when this text ends its buffer (amortised constant time); other texts
  // sharing the buffer keep their own length, so they never see the change.
  void Append(std::string_view bytes);
  // Replaces the contents, reusing the buffer when nothing else shares it.
  void Assign(std::string_view bytes);

 private:
  bool Aliases(std::string_view bytes) const;

  std::shared_ptr<std::string> buffer_;
  size_t offset_ = 0;
  size_t length_ = 0;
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

std::string Decimal(int64_t value);

}  // namespace interpreter
