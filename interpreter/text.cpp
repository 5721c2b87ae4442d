// Text values, the upper-case rule, trimming and integer texts.
#include "interpreter/text.hpp"

#include <charconv>

namespace interpreter {

Text::Text(std::string_view bytes) {
  if (!bytes.empty()) {
    buffer_ = std::make_shared<std::string>(bytes);
    length_ = bytes.size();
  }
}

Text Text::Own(std::string&& bytes) {
  Text t;
  if (!bytes.empty()) {
    t.length_ = bytes.size();
    t.buffer_ = std::make_shared<std::string>(std::move(bytes));
  }
  return t;
}

Text Text::Slice(size_t position, size_t count) const {
  Text t;
  if (position >= length_) return t;
  t.buffer_ = buffer_;
  t.offset_ = offset_ + position;
  t.length_ = std::min(count, length_ - position);
  if (t.length_ == 0) t.buffer_.reset();
  return t;
}

bool Text::Aliases(std::string_view bytes) const {
  if (!buffer_ || bytes.empty()) return false;
  const char* begin = buffer_->data();
  const char* end = begin + buffer_->capacity();
  return bytes.data() >= begin && bytes.data() < end;
}

void Text::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (Aliases(bytes)) {
    Append(std::string(bytes));
    return;
  }
  if (!buffer_ || offset_ + length_ != buffer_->size()) {
    auto fresh = std::make_shared<std::string>();
    fresh->reserve(length_ + bytes.size());
    fresh->append(view());
    buffer_ = std::move(fresh);
    offset_ = 0;
  }
  buffer_->append(bytes);
  length_ += bytes.size();
}

void Text::Assign(std::string_view bytes) {
  if (Aliases(bytes) || !buffer_ || buffer_.use_count() != 1) {
    *this = Text(bytes);
    return;
  }
  if (bytes.empty()) {
    buffer_.reset();
    offset_ = length_ = 0;
    return;
  }
  buffer_->assign(bytes);
  offset_ = 0;
  length_ = bytes.size();
}

void UpperTextInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = UpperChar(text[i]);
}

bool EqualsFolded(std::string_view text, std::string_view upper_word) {
  return text.size() == upper_word.size() && StartsWithFolded(text, upper_word);
}

bool StartsWithFolded(std::string_view text, std::string_view upper_word) {
  if (text.size() < upper_word.size()) return false;
  for (size_t i = 0; i < upper_word.size(); ++i) {
    if (UpperChar(text[i]) != upper_word[i]) return false;
  }
  return true;
}

std::string_view TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsTrimmed(text[i])) ++i;
  return text.substr(i);
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  size_t n = text.size();
  while (n > 0 && IsTrimmed(text[n - 1])) --n;
  return text.substr(0, n);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(std::string_view digits, int32_t& value) {
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t v = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool ParseIntegerText(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  if (text.empty()) return false;
  if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return ParseHex(text.substr(1), value);
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2), value);
  }
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return false;
  int64_t v = 0;
  for (size_t k = start; k < text.size(); ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return false;
  }
  if (text[0] == '-') v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int32_t>(v);
  return true;
}

std::string Decimal(int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

}  // namespace interpreter
