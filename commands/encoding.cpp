// The text converters: UTF-8 and Windows-1252, Base64, quoted-printable, percent-encoding.
#include "commands/encoding.hpp"

#include <cstdint>

#include "platform/text/codepage.hpp"

namespace commands {
namespace {

// Index 0 to 63 gives the character; Base64Value is its inverse and returns -1 for '=' too, which
// the decoder checks before calling it.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kHex = "0123456789ABCDEF";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Accepts both cases, while AppendEscaped always writes upper case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits follow the marker: byte 10 gives "=0A" with '=' and "%0A" with '%'.
void AppendEscaped(char marker, uint8_t byte, std::string& out) {
  out.push_back(marker);
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

}  // namespace

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // Continuation bytes and the leads of three- and four-byte forms fall outside 0xC0..0xDF and
    // are copied unchanged.
    if (lead < 0xC0 || lead > 0xDF) {
      out.push_back(text[i]);
      continue;
    }
    // A lead byte at the very end pairs with a blank, as the system has always done.
    const auto next = i + 1 < text.size() ? static_cast<uint8_t>(text[++i]) : uint8_t{0x20};
    // Example: C3 A9 gives ((0xC3 & 3) << 6) | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
    out.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  return platform::Cp1252ToUtf8(text);
}

void Base64Encoder::Add(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    // group_ gathers up to three bytes, 24 bits; each full group gives four characters from shifts
    // 18, 12, 6 and 0, so "Man" becomes "TWFu".
    group_ = (group_ << 8) | static_cast<uint8_t>(c);
    if (++pending_ < 3) continue;
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(group_ >> shift) & 63]);
    group_ = 0;
    pending_ = 0;
  }
}

void Base64Encoder::Finish(std::string& out) {
  if (pending_ == 0) return;
  // The partial group is moved to the top of 24 bits and pending_ + 1 characters are written: "M"
  // (0x4D) becomes 0x4D0000, which gives "TQ" and then "==".
  const unsigned bits = group_ << (8 * (3 - pending_));
  for (int k = 0; k <= pending_; ++k) out.push_back(kAlphabet[(bits >> (18 - 6 * k)) & 63]);
  for (int k = pending_; k < 3; ++k) out.push_back('=');
  group_ = 0;
  pending_ = 0;
}

bool Base64Decoder::Add(char c, std::string& out) {
  // After the '=', every call returns false and adds nothing.
  if (ended_) return false;
  if (c == '=') {
    ended_ = true;
    return false;
  }
  const int value = Base64Value(c);
  if (value < 0) return true;  // blanks, line ends and junk are skipped
  group_ = (group_ << 6) | static_cast<unsigned>(value);
  // Four 6-bit values fill 24 bits, which go out as three bytes, high byte first.
  if (++pending_ == 4) {
    out.push_back(static_cast<char>(group_ >> 16));
    out.push_back(static_cast<char>(group_ >> 8));
    out.push_back(static_cast<char>(group_));
    group_ = 0;
    pending_ = 0;
  }
  return true;
}

void Base64Decoder::Finish(std::string& out) {
  // Two characters carry one byte, three carry two; a lone character carries none.
  if (pending_ >= 2) {
    // Example: two characters hold 12 bits; shifting them left by 12 places them at the top, so
    // bits >> 16 is the byte.
    const unsigned bits = group_ << (6 * (4 - pending_));
    out.push_back(static_cast<char>(bits >> 16));
    if (pending_ == 3) out.push_back(static_cast<char>(bits >> 8));
  }
  group_ = 0;
  pending_ = 0;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Exactly the encoded length: four characters for each started group of three bytes.
  out.reserve((bytes.size() + 2) / 3 * 4);
  Base64Encoder encoder;
  encoder.Add(bytes, out);
  encoder.Finish(out);
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  Base64Decoder decoder;
  for (char c : text) {
    if (!decoder.Add(c, out)) break;
  }
  decoder.Finish(out);
  return out;
}

std::string QuotedEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // Control bytes, '=' and every byte from 0x7F up become =XX; no line breaks are added, however
    // long the output grows.
    if (byte < 0x20 || byte == '=' || byte >= 0x7F) {
      AppendEscaped('=', byte, out);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string QuotedDecode(std::string_view text) {
  if (!text.empty() && text.back() == '=') text.remove_suffix(1);  // a soft end of text
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An '=' is decoded only when two hex digits follow; otherwise it is copied as is, so "=4" and
    // "=G1" pass through unchanged.
    if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string PercentEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Only letters, digits, '-', '.', '_' and '~' stay as they are; a blank becomes "%20".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(c);
    } else {
      AppendEscaped('%', static_cast<uint8_t>(c), out);
    }
  }
  return out;
}

}  // namespace commands
