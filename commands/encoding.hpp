// The text converters of the encoding commands, as pure functions over Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// The system's own UTF-8 reading: a lead byte 0xC0..0xDF and the byte after it become the low
// 8 bits of their code point; every other byte is copied, so longer sequences pass unchanged.
std::string Utf8ToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view text);

std::string Base64Encode(std::string_view bytes);
// Skips every byte outside the alphabet and stops after the first "=".
std::string Base64Decode(std::string_view text);

// Streaming forms of the Base64 rules, for the file converters.
class Base64Encoder {
 public:
  void Add(std::string_view bytes, std::string& out);
  void Finish(std::string& out);  // the last group, padded with "="

 private:
  unsigned group_ = 0;
  int pending_ = 0;
};

class Base64Decoder {
 public:
  // Decodes `c` into `out`; false once the "=" that ends the data has been seen.
  bool Add(char c, std::string& out);
  void Finish(std::string& out);  // the bytes of a partial last group

 private:
  unsigned group_ = 0;
  int pending_ = 0;
  bool ended_ = false;
};

std::string QuotedEncode(std::string_view bytes);
std::string QuotedDecode(std::string_view text);
std::string PercentEncode(std::string_view bytes);

}  // namespace commands
