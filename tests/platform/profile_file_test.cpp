// Tests of the INI reader against the profile semantics the settings rely on.
#include "platform/profile/profile_file.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

using test_support::TempHome;

// Each test gets its own TempHome, and every Write in a test names the same file "p.ini", so the
// table's cases are read one at a time from a file written again for each.
class ProfileFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& content) {
    home_.Write("p.ini", content);
    return home_.Path("p.ini");
  }
  std::string Read(const std::string& content, std::string_view section, std::string_view key,
                   size_t buffer_size = 255) {
    return ReadProfileString(section, key, "<none>", buffer_size, Write(content));
  }

  TempHome home_;
};

struct Case {
  const char* what;
  const char* content;
  const char* section;
  const char* key;
  const char* expected;
};

TEST_F(ProfileFileTest, FindsValuesAsTheProfileFormatReadsThem) {
  // Section and key names match without regard to case, accented letters included. In the "first
  // section wins" case the later "[a]" repeats section A and is not searched, so its K=3 is never
  // found. In the last case the file's two-byte sequences come back as single bytes.
  const Case cases[] = {
      {"plain", "[ORAVEN]\nLEGADO=S\n", "ORAVEN", "LEGADO", "S"},
      {"names without case", "[Tradutor]\nDirLetras=c:\\x\n", "TRADUTOR", "dirletras", "c:\\x"},
      {"accented names", "[A\xC7\xC3O]\nn\xEDvel=1\n", "a\xE7\xE3o", "N\xCDVEL", "1"},
      {"blanks around", "  [ VIDEO ]  \n\t FONTE  =  Lucida Console \t\n", "VIDEO", "FONTE",
       "Lucida Console"},
      {"CR LF lines", "[A]\r\nK=v\r\nL=w\r\n", "A", "K", "v"},
      {"no final newline", "[A]\nK=last", "A", "K", "last"},
      {"rest after first =", "[A]\nK=a=b = c\n", "A", "K", "a=b = c"},
      {"double quotes", "[A]\nK=\" spaced \"\n", "A", "K", " spaced "},
      {"single quotes", "[A]\nK='x'\n", "A", "K", "x"},
      {"one pair only", "[A]\nK=\"\"x\"\"\n", "A", "K", "\"x\""},
      {"unmatched quotes", "[A]\nK=\"x'\n", "A", "K", "\"x'"},
      {"lone quote", "[A]\nK=\"\n", "A", "K", "\""},
      {"empty value is found", "[A]\nK=\n", "A", "K", ""},
      {"first key wins", "[A]\nK=1\nk=2\n", "A", "K", "1"},
      {"first section wins", "[A]\nX=1\n[B]\nK=2\n[a]\nK=3\n", "A", "K", "<none>"},
      {"other section's key", "[A]\nK=1\n[B]\n", "B", "K", "<none>"},
      {"comment line", "[A]\n;K=1\nK=2\n", "A", "K", "2"},
      {"line without =", "[A]\nK\nK=2\n", "A", "K", "2"},
      {"key before any section", "K=1\n[A]\n", "A", "K", "<none>"},
      {"missing section", "[A]\nK=1\n", "B", "K", "<none>"},
      {"missing key", "[A]\nK=1\n", "A", "KK", "<none>"},
      {"UTF-8 file with its mark", "\xEF\xBB\xBF[A]\nK=a\xC3\xA7\xC3\xA3o\n", "A", "K",
       "a\xE7\xE3o"},
  };
  for (const Case& c : cases) {
    // The case's description labels any failure, since all the cases run in one test.
    EXPECT_EQ(Read(c.content, c.section, c.key), c.expected) << c.what;
  }
}

TEST_F(ProfileFileTest, MissingFileGivesTheFallback) {
  EXPECT_EQ(ReadProfileString("A", "K", "dflt", 80, home_.Path("none.ini")), "dflt");
  EXPECT_EQ(FindProfileValue("A", "K", home_.Path("none.ini")), std::nullopt);
  // A folder at the path is treated like a missing file: no value.
  EXPECT_EQ(FindProfileValue("A", "K", home_.root()), std::nullopt);  // a folder
}

TEST_F(ProfileFileTest, ValuesAndFallbacksAreCutToTheBuffer) {
  const std::string file = Write("[A]\nK=" + std::string(300, 'x') + "\nS=abc\n");
  // The size counts one slot beyond the text. A 300-character value with size 255 gives 254
  // characters, and "abc" needs size 4 to come back whole. Sizes 1 and 0 both give an empty
  // string.
  EXPECT_EQ(ReadProfileString("A", "K", "", 255, file), std::string(254, 'x'));
  EXPECT_EQ(ReadProfileString("A", "S", "", 4, file), "abc");
  EXPECT_EQ(ReadProfileString("A", "S", "", 3, file), "ab");
  EXPECT_EQ(ReadProfileString("A", "S", "", 1, file), "");
  EXPECT_EQ(ReadProfileString("A", "S", "", 0, file), "");
  // The fallback is cut the same way: size 5 keeps "0123".
  EXPECT_EQ(ReadProfileString("A", "none", "0123456789", 5, file), "0123");
  // FindProfileValue has no size limit, so the whole 300-character value comes back.
  EXPECT_EQ(FindProfileValue("A", "K", file)->size(), 300u);
}

}  // namespace
}  // namespace platform
