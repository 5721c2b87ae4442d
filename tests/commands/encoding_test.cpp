// The converters, the in-place conversion form and the Base64 file converters.
#include "commands/encoding.hpp"

#include <string>

#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;
using namespace std::string_literals;

// One table row: the converter under test, its input and the exact output it must give. The fields
// are std::string so that rows built with the "s" literal keep embedded NUL bytes.
struct Conversion {
  std::string (*convert)(std::string_view);
  std::string in;
  std::string out;
};

TEST(Converters, FollowTheirTables) {
  // Base64 rows follow the standard alphabet. For "abc", the bytes 0x61 0x62 0x63 form 24 bits,
  // which split into the groups 24, 22, 9 and 35, giving "YWJj". Two bytes leave one "=" and one
  // byte leaves "==". Decoding accepts a missing pad: "YQ" holds 12 bits, one byte plus 4 dropped
  // bits. Quoted decoding drops an "=" that has no two hex digits after it at the end, and copies
  // it literally elsewhere. In "a==3D" the first "=" is followed by "=3", which is not hex, so it
  // stays.
  const Conversion cases[] = {
      {commands::Utf8ToAnsi, "\xC3\xA7", "\xE7"},
      {commands::Utf8ToAnsi, "a\xC3\xA3o", "a\xE3o"},
      {commands::Utf8ToAnsi, "\xE2\x82\xAC", "\xE2\x82\xAC"},  // three bytes pass through
      {commands::Utf8ToAnsi, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {commands::Utf8ToAnsi, "\x80\xBF", "\x80\xBF"},      // stray continuation bytes
      {commands::Utf8ToAnsi, "x\xC3", "x\xE0"},            // a final lead byte pairs with a blank
      {commands::Utf8ToAnsi, "\xC3\xC3\xA7", "\xC3\xA7"},  // not validated: any next byte
      {commands::Utf8ToAnsi, "\xDF\x41", "\xC1"},
      {commands::AnsiToUtf8, "\xE7\xE3", "\xC3\xA7\xC3\xA3"},
      {commands::AnsiToUtf8, "\x80", "\xE2\x82\xAC"},
      {commands::AnsiToUtf8, "\x81", "\xC2\x81"},
      {commands::Base64Encode, "abc", "YWJj"},
      {commands::Base64Encode, "ab", "YWI="},
      {commands::Base64Encode, "a", "YQ=="},
      {commands::Base64Encode, "", ""},
      {commands::Base64Encode, "\xFF\xFE\x00"s, "//4A"},
      {commands::Base64Decode, "YW Jj", "abc"},
      {commands::Base64Decode, "YWI=", "ab"},
      {commands::Base64Decode, "YQ", "a"},
      {commands::Base64Decode, "YWJjZ", "abc"},  // a lone last character carries nothing
      {commands::Base64Decode, "Y!W\r\nJ*j", "abc"},
      {commands::Base64Decode, "YQ==YWJj", "a"},  // the first "=" ends the data
      {commands::Base64Decode, "//4A", "\xFF\xFE\x00"s},
      {commands::QuotedEncode, "a=b", "a=3Db"},
      {commands::QuotedEncode, "\r\n\x7F\xE7 ~"s, "=0D=0A=7F=E7 ~"},
      {commands::QuotedEncode, "\x00"s, "=00"},
      {commands::QuotedDecode, "a=3db=", "a=b"},
      {commands::QuotedDecode, "a=4", "a=4"},
      {commands::QuotedDecode, "=E7=e7", "\xE7\xE7"},
      {commands::QuotedDecode, "a==3D", "a=="},
      {commands::QuotedDecode, "=G0=", "=G0"},
      {commands::QuotedDecode, "=", ""},
      {commands::PercentEncode, "a b/\xE7", "a%20b%2F%E7"},
      {commands::PercentEncode, "Az09-._~", "Az09-._~"},
      {commands::PercentEncode, "%+\x00"s, "%25%2B%00"},
  };
  for (const auto& c : cases) {
    // PrintToString shows the input with its bytes escaped, so a failing row can be told apart
    // even when it holds control or high bytes.
    EXPECT_EQ(c.convert(c.in), c.out) << testing::PrintToString(c.in);
  }
}

TEST(Converters, Base64RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Prefix lengths 0, 37, 74, 111, 148, 185 and 222 leave remainders 0, 1 and 2 modulo 3, so every
  // padding case is round-tripped over varied bytes.
  for (size_t n = 0; n <= all.size(); n += 37) {
    EXPECT_EQ(commands::Base64Decode(commands::Base64Encode(all.substr(0, n))), all.substr(0, n));
  }
  // Quoted encoding is round-tripped once over all 256 byte values, NUL and "=" included.
  EXPECT_EQ(commands::QuotedDecode(commands::QuotedEncode(all)), all);
}

class InPlaceConversionTest : public CommandTest {};

TEST_F(InPlaceConversionTest, ConvertsTheVariableItNames) {
  SetVar("$T", "a b");
  // The lower-case "$t" reaches the variable set as "$T", and the words after it are ignored.
  EXPECT_FALSE(Fails("HTTP $t e o resto"));
  EXPECT_EQ(Var("$T"), "a%20b");
  SetVar("X", "abc");
  // The six commands form three inverse pairs run in order. An ASCII value therefore comes back
  // unchanged after each pair.
  EXPECT_FALSE(Run({"CODBASE64 x", "DECODBASE64 x", "ADQUOTED x", "REMOVEQUOTED x",
                    "ANSIPARAUTF8 x", "UTF8PARAANSI x"})
                   .failed);
  EXPECT_EQ(Var("X"), "abc");
}

TEST_F(InPlaceConversionTest, FailsWithoutAVariableToReceiveTheResult) {
  // Each line lacks a variable: one has no operand, one a quoted literal, one a number and one an
  // expression.
  for (const char* line : {"CODBASE64", "CODBASE64 \"abc\"", "HTTP 12", "UTF8PARAANSI (1+1)"}) {
    EXPECT_TRUE(Fails(line)) << line;
  }
}

class Base64FileTest : public CommandTest {};

// Each output line is at most 64 characters, the encoding of 48 input bytes (48 / 3 × 4), and ends
// in CRLF. The 49th byte becomes a short padded line of its own. An empty input gives an empty
// file with no line end.
TEST_F(Base64FileTest, EncodesInLinesOfSixtyFourCharacters) {
  WriteC("48.bin", std::string(48, 'x'));
  WriteC("49.bin", std::string(49, 'x'));
  WriteC("0.bin", "");
  EXPECT_FALSE(Run({"CODARQBASE64 \"48.bin\" \"48.txt\"", "CODARQBASE64 \"49.bin\" \"49.txt\"",
                    "CODARQBASE64 \"0.bin\" \"0.txt\""})
                   .failed);
  const std::string line = commands::Base64Encode(std::string(48, 'x'));
  ASSERT_EQ(line.size(), 64u);
  EXPECT_EQ(ReadC("48.txt"), line + "\r\n");
  EXPECT_EQ(ReadC("49.txt"), line + "\r\neA==\r\n");
  EXPECT_EQ(ReadC("0.txt"), "");
}

TEST_F(Base64FileTest, RoundTripsALargeBinaryFileAcrossBlocks) {
  std::string bytes;
  // Multiplying by 7, which is odd, makes the bytes cycle through all 256 values.
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  WriteC("Dados.bin", bytes);
  // Script names reach host files whatever their case.
  EXPECT_FALSE(Run({"CODARQBASE64 \"c:\\DADOS.BIN\" \"c:\\dados.b64\"",
                    "DECODARQBASE64 \"c:\\Dados.B64\" \"c:\\copia.bin\""})
                   .failed);
  EXPECT_EQ(ReadC("copia.bin"), bytes);
  // The first CRLF comes right after the first 64 encoded characters.
  EXPECT_EQ(ReadC("dados.b64").substr(64, 2), "\r\n");
}

TEST_F(Base64FileTest, DecodingSkipsJunkAndStopsAtTheFirstPad) {
  WriteC("in.txt", "YW\r\nJj *ZA==ignored");
  EXPECT_FALSE(Fails("DECODARQBASE64 \"in.txt\" \"out.bin\""));
  // "YW", "Jj" and "ZA==" are joined past the CRLF, the blank and the "*", and decode to "abcd".
  // The text after the pad is never read.
  EXPECT_EQ(ReadC("out.bin"), "abcd");
}

TEST_F(Base64FileTest, AMissingInputOrUnwritableOutputFails) {
  WriteC("in.bin", "abc");
  EXPECT_TRUE(Fails("CODARQBASE64 \"nada.bin\" \"out.txt\""));
  EXPECT_TRUE(Fails("DECODARQBASE64 \"nada.txt\" \"out.bin\""));
  EXPECT_TRUE(Fails("CODARQBASE64 \"in.bin\""));
  EXPECT_TRUE(Fails("CODARQBASE64 \"in.bin\" \"/nao/existe/out.txt\""));
  // No failing command created an output file.
  EXPECT_FALSE(std::filesystem::exists(C("out.txt")));
}

// The output is created empty: when it is the input under another name, the input would be
// lost before it was read. Every spelling of the same file is refused and the file kept.
TEST_F(Base64FileTest, RefusesToWriteOverItsOwnInput) {
  const std::string original = "YWJj\r\n";
  WriteC("Dados.txt", original);
  // The folder is needed so that "sub\..\dados.txt" resolves to the input.
  home_->MakeFolder("c/sub");
  std::filesystem::create_hard_link(C("Dados.txt"), C("elo.txt"));
  std::filesystem::create_symlink(C("Dados.txt"), C("atalho.txt"));
  // There are two commands times five spellings, and after each refused attempt the input must
  // still hold its original bytes.
  for (const char* command : {"CODARQBASE64", "DECODARQBASE64"}) {
    for (const char* output : {"Dados.txt", "c:\\DADOS.TXT", "sub\\..\\dados.txt",
                               "elo.txt", "atalho.txt"}) {
      const std::string line = std::string(command) + " \"Dados.txt\" \"" + output + "\"";
      EXPECT_TRUE(Fails(line)) << line;
      EXPECT_EQ(ReadC("Dados.txt"), original) << line;
    }
  }
}

}  // namespace
