// Text values, the upper-case rule, trimming and integer texts.
#include "interpreter/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>

namespace interpreter {

namespace {
// Counts NewBuffer calls only. Growing a buffer in place with realloc adds nothing.
uint64_t buffers_allocated = 0;
}  // namespace

uint64_t Text::BuffersAllocated() { return buffers_allocated; }

// One block holds the Buffer header and then `capacity` data bytes, which data() finds just past
// the header.
Text::Buffer* Text::NewBuffer(size_t capacity) {
  ++buffers_allocated;
  // malloc, not new: a sole owner's buffer grows with realloc (see Append).
  void* memory = std::malloc(sizeof(Buffer) + capacity);
  if (memory == nullptr) throw std::bad_alloc();
  Buffer* buffer = new (memory) Buffer();
  buffer->capacity = capacity;
  return buffer;
}

// refs counts every sharer. A sharer is filed under its end, sharing a slot with others at the
// same end; when all kTrackedEnds slots hold other ends, it is only counted as untracked.
void Text::AddEnd(Buffer* buffer, size_t end) {
  ++buffer->refs;
  int free_slot = -1;
  for (int i = 0; i < Buffer::kTrackedEnds; ++i) {
    if (buffer->counts[i] != 0 && buffer->ends[i] == end) {
      ++buffer->counts[i];
      return;
    }
    // The loop goes on past the first free slot, so an entry for the same end further on is still
    // found before a new slot is used.
    if (buffer->counts[i] == 0 && free_slot < 0) free_slot = i;
  }
  if (free_slot < 0) {
    ++buffer->untracked;
    return;
  }
  buffer->ends[free_slot] = end;
  buffer->counts[free_slot] = 1;
}

// A sharer ending at `end` leaves. When the table holds no entry for that end, the sharer was
// one of the untracked ones.
void Text::RemoveEnd(Buffer* buffer, size_t end) {
  --buffer->refs;
  for (int i = 0; i < Buffer::kTrackedEnds; ++i) {
    if (buffer->counts[i] != 0 && buffer->ends[i] == end) {
      --buffer->counts[i];
      return;
    }
  }
  --buffer->untracked;
}

bool Text::NoSharerBeyond(const Buffer* buffer, size_t end) {
  // Untracked sharers have unknown ends, so any one of them forbids extending. Otherwise only a
  // tracked end strictly past `end` does; a sharer ending at `end` itself is unaffected by bytes
  // written after it.
  if (buffer->untracked != 0) return false;
  for (int i = 0; i < Buffer::kTrackedEnds; ++i) {
    if (buffer->counts[i] != 0 && buffer->ends[i] > end) return false;
  }
  return true;
}

void Text::Attach(Buffer* buffer, size_t offset, size_t length) {
  buffer_ = buffer;
  offset_ = offset;
  length_ = length;
  AddEnd(buffer, offset + length);
}

void Text::Release() {
  if (buffer_ == nullptr) return;
  RemoveEnd(buffer_, end());
  // The last sharer frees the block with free, matching NewBuffer's malloc and realloc.
  if (buffer_->refs == 0) {
    buffer_->~Buffer();
    std::free(buffer_);
  }
  buffer_ = nullptr;
}

void Text::SetSmall(std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), small_.begin());
  offset_ = 0;
  length_ = bytes.size();
}

Text::Text(std::string_view bytes) {
  if (bytes.size() <= kSmall) {
    SetSmall(bytes);
    return;
  }
  // Room to grow: a copy that is appended to shares this buffer only while the bytes it adds
  // fit after the original's end.
  Buffer* buffer = NewBuffer(bytes.size() + bytes.size() / 4 + 32);
  std::copy(bytes.begin(), bytes.end(), buffer->data());
  buffer->size = bytes.size();
  Attach(buffer, 0, bytes.size());
}

Text Text::Number(int64_t value) {
  Text t;
  // An int64 needs at most 20 characters, so a number always fits in small_ and never allocates.
  auto [end, ec] = std::to_chars(t.small_.data(), t.small_.data() + kSmall, value);
  t.length_ = static_cast<size_t>(end - t.small_.data());
  t.number_ = value;
  t.numeric_ = true;
  return t;
}

Text::Text(const Text& other)
    : number_(other.number_), numeric_(other.numeric_) {
  // A copy shares the buffer and registers its own end, while a small text copies its bytes.
  if (other.buffer_) {
    Attach(other.buffer_, other.offset_, other.length_);
  } else {
    SetSmall(other.view());
  }
}

Text::Text(Text&& other) noexcept
    : buffer_(other.buffer_),
      offset_(other.offset_),
      length_(other.length_),
      number_(other.number_),
      numeric_(other.numeric_) {
  // The moved-from text is left as an empty small text, so its destructor releases nothing.
  if (!buffer_) std::copy_n(other.small_.begin(), length_, small_.begin());
  other.buffer_ = nullptr;
  other.length_ = 0;
  other.numeric_ = false;
}

Text& Text::operator=(const Text& other) {
  if (this == &other) return *this;
  if (other.buffer_) other.buffer_->refs++;  // keeps it alive while this one lets go
  Release();
  if (other.buffer_) {
    other.buffer_->refs--;
    // The extra reference is taken back before Attach registers this text's end in the table.
    Attach(other.buffer_, other.offset_, other.length_);
  } else {
    SetSmall(other.view());
  }
  number_ = other.number_;
  numeric_ = other.numeric_;
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this == &other) return *this;
  Release();
  buffer_ = other.buffer_;
  offset_ = other.offset_;
  length_ = other.length_;
  number_ = other.number_;
  numeric_ = other.numeric_;
  if (!buffer_) std::copy_n(other.small_.begin(), length_, small_.begin());
  other.buffer_ = nullptr;
  other.length_ = 0;
  other.numeric_ = false;
  return *this;
}

// Positions past the end are cut, for example length 10 with Slice(8, 5) gives 2 bytes. Results of
// up to kSmall bytes, or from a small source, are copied; longer ones share the buffer at an
// offset.
Text Text::Slice(size_t position, size_t count) const {
  if (position >= length_) return Text();
  count = std::min(count, length_ - position);
  if (count == 0) return Text();
  if (!buffer_ || count <= kSmall) return Text(view().substr(position, count));
  Text t;
  t.Attach(buffer_, offset_ + position, count);
  return t;
}

void Text::MoveTo(Buffer* fresh) {
  // The bytes are copied before Release, since Release may free the buffer they are in.
  const std::string_view old = view();
  std::copy(old.begin(), old.end(), fresh->data());
  fresh->size = old.size();
  const size_t length = length_;
  Release();
  Attach(fresh, 0, length);
}

void Text::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  numeric_ = false;
  // The whole capacity is checked, not just the used bytes, because realloc or MoveTo below may
  // move or free the buffer.
  if (buffer_ && bytes.data() >= buffer_->data() &&
      bytes.data() < buffer_->data() + buffer_->capacity) {
    // Appending a piece of its own buffer: take the bytes first, since the buffer may move.
    const std::string copy(bytes);
    Append(copy);
    return;
  }
  if (!buffer_ && length_ + bytes.size() <= kSmall) {
    std::copy(bytes.begin(), bytes.end(), small_.begin() + length_);
    length_ += bytes.size();
    return;
  }
  const size_t needed = length_ + bytes.size();
  // Extending is allowed only when no sharer sees bytes past this text's end; otherwise the new
  // bytes would overwrite what that sharer shows.
  const bool extendable = buffer_ && NoSharerBeyond(buffer_, end());
  if (!extendable || end() + bytes.size() > buffer_->capacity) {
    // Doubles what is needed, with at least 64 bytes: a 20-byte small text plus 10 bytes gets 60 *
    // 2 = 120? No: needed is 30, so 30 * 2 = 60, raised to 64.
    const size_t capacity = std::max<size_t>(needed * 2, 64);
    // realloc is used only when this text is the sole sharer and starts at the buffer's start, so
    // no other Text holds the old address.
    if (buffer_ && buffer_->refs == 1 && offset_ == 0) {
      // The sole owner grows its buffer where it is: a large one is remapped rather than
      // copied, so a long accumulator never holds its old and new copies at once.
      void* grown = std::realloc(buffer_, sizeof(Buffer) + capacity);
      if (grown == nullptr) throw std::bad_alloc();
      buffer_ = static_cast<Buffer*>(grown);
      buffer_->capacity = capacity;
    } else {
      MoveTo(NewBuffer(capacity));
    }
  }
  // This text's end is re-filed at its new end, so the table keeps showing where each sharer ends.
  RemoveEnd(buffer_, end());
  std::copy(bytes.begin(), bytes.end(), buffer_->data() + end());
  length_ += bytes.size();
  buffer_->size = end();  // bytes past it belonged to nobody still alive
  AddEnd(buffer_, end());
}

void Text::Assign(std::string_view bytes) {
  numeric_ = false;
  // Rewriting in place needs a sole owner, enough capacity, and source bytes lying wholly outside
  // the buffer; an overlapping source could be overwritten mid-copy.
  if (buffer_ && buffer_->refs == 1 && bytes.size() <= buffer_->capacity &&
      (bytes.data() + bytes.size() <= buffer_->data() ||
       bytes.data() >= buffer_->data() + buffer_->capacity)) {
    // The sole owner rewrites its buffer: no allocation for a variable assigned again and again.
    RemoveEnd(buffer_, end());
    std::copy(bytes.begin(), bytes.end(), buffer_->data());
    buffer_->size = bytes.size();
    AddEnd(buffer_, 0 + bytes.size());
    offset_ = 0;
    length_ = bytes.size();
    return;
  }
  *this = Text(bytes);
}

void UpperTextInto(std::string_view text, std::string& out) {
  // resize keeps out's capacity, so a reused string allocates only when a longer text arrives.
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = UpperChar(text[i]);
}

// Only `text` is folded; `upper_word` must already be upper case.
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
  // At most 8 digits, so every pattern fits in 32 bits; "$FFFFFFFF" reads as -1.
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
  // A leading "$", "x" or "X" introduces hex; "0x" is checked next. Trailing spaces are not
  // allowed in either form.
  if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return ParseHex(text.substr(1), value);
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2), value);
  }
  // A lone "+" or "-" fails.
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return false;
  int64_t v = 0;
  for (size_t k = start; k < text.size(); ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Stopping past 2147483648 keeps v from overflowing and still lets "-2147483648" through. The
    // check after the sign rejects "+2147483648".
    if (v > 2147483648LL) return false;
  }
  if (text[0] == '-') v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool ParseIntegerText(const Text& text, int32_t& value) {
  int64_t number;
  // Texts made by Number skip parsing, since their decimal form is known to be exact.
  if (!text.KnownNumber(number)) return ParseIntegerText(text.view(), value);
  // The decimal form of a number is an integer text exactly when it fits in 32 bits.
  if (number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

std::string Decimal(int64_t value) {
  // 24 bytes hold the at most 20 characters of any int64.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

}  // namespace interpreter
