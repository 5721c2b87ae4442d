// File channels: opening, the text file rules of reading and writing, the check status, and
// the messages of bad channels.
#include "commands/file_channels.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;
using namespace std::string_literals;

// Reads `bytes` line by line through the text file rules: the lines, then the end status.
std::vector<std::string> ReadAllLines(const std::string& bytes) {
  std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  std::vector<std::string> lines;
  std::string line;
  int status;
  while ((status = commands::ReadTextLine(file, line)) == 0) lines.push_back(line);
  lines.push_back("status " + std::to_string(status));
  EXPECT_EQ(commands::ReadTextLine(file, line), 1);  // the end stays the end
  std::fclose(file);
  return lines;
}

TEST(ReadTextLine, FollowsTheTextFileRules) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b", "status 1"}},
      {"a\nb\n", {"a", "b", "status 1"}},
      {"a\r\nb", {"a", "b", "status 1"}},  // a last line without a line end
      {"a\rb\r\n", {"ab", "status 1"}},    // a lone CR is dropped from the line
      {"a\r\r\n\r\n", {"a", "", "status 1"}},
      {"a\nb\x1A"
       "c\nd\n",
       {"a", "b", "status 1"}},  // Ctrl-Z ends the file
      {"\x1A"
       "abc",
       {"status 1"}},
      {"", {"status 1"}},
      {"\n\n", {"", "", "status 1"}},
      {"\x00\xFF\xE7\n"s, {"\x00\xFF\xE7"s, "status 1"}},
      {std::string(100000, 'x') + "\n", {std::string(100000, 'x'), "status 1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAllLines(c.bytes), c.lines) << testing::PrintToString(c.bytes.substr(0, 20));
  }
}

// A line is bounded: past the limit the read fails with the line empty, and the next read
// goes on from there, so no file without line ends can make a read grow without end.
TEST(ReadTextLine, ALineBeyondTheLimitIsAnError) {
  const std::string too_long = "status " + std::to_string(EMSGSIZE);
  const struct {
    std::string bytes;
    std::vector<std::string> lines;  // status or line of each read in turn
  } cases[] = {
      {"abcd\n", {"abcd", "status 1"}},           // exactly the limit
      {"abcde\n", {too_long, "e", "status 1"}},  // one byte over
      {"ab\r\r\r\rcd\n", {too_long, "cd", "status 1"}},  // dropped CRs count
      {"abcdefghij", {too_long, too_long, "ij", "status 1"}},
  };
  for (const auto& c : cases) {
    std::string bytes = c.bytes;
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    std::vector<std::string> got;
    std::string line;
    for (int status = 0; status != 1;) {
      status = commands::ReadTextLine(file, line, 4);
      got.push_back(status == 0 ? line : "status " + std::to_string(status));
      if (status != 0) {
        EXPECT_EQ(line, "");
      }
    }
    std::fclose(file);
    EXPECT_EQ(got, c.lines) << c.bytes;
  }
}

class FileChannelTest : public CommandTest {};

// A device that never ends a line (or a huge file without line ends) fails the read in the
// check status instead of filling the memory.
TEST_F(FileChannelTest, AnEndlessLineFailsTheReadInTheCheckStatus) {
  EXPECT_FALSE(Run({"ABRE #1 \"/dev/zero\"", "LE #1 $x", "CHECA c", "LE #1 $y", "CHECA d",
                    "FECHA #1"})
                   .failed);
  EXPECT_EQ(Var("C"), std::to_string(EMSGSIZE));
  EXPECT_EQ(Var("D"), std::to_string(EMSGSIZE));
  EXPECT_EQ(Var("$X"), "");
}

TEST_F(FileChannelTest, ReadsLinesThenEmptyWithStatusOne) {
  WriteC("duas.txt", "linha 1\r\nlinha 2");
  EXPECT_FALSE(Run({"ABRE #1 \"duas.txt\"", "LE #1 a", "CHECA x", "LE #1 b", "CHECA y", "LE #1 c",
                    "CHECA z", "FECHA #1"})
                   .failed);
  EXPECT_EQ(Var("A"), "linha 1");
  EXPECT_EQ(Var("B"), "linha 2");
  EXPECT_EQ(Var("C"), "");
  EXPECT_EQ(Var("X") + Var("Y") + Var("Z"), "001");
}

TEST_F(FileChannelTest, WritesCrLfLinesAndAppends) {
  WriteC("log.txt", "antes\r\n");
  EXPECT_FALSE(Run({"ABRE #3 \"c:\\LOG.TXT\" &", "ESCREVE #3 \"a\" &", "ESCREVE #3 \"b\"",
                    "ESCREVE #3", "ESCREVE #3 \"x=\" 1 &", "ESCREVE #3 &", "CHECA s", "FECHA #3"})
                   .failed);
  EXPECT_EQ(ReadC("log.txt"), "antes\r\nab\r\n\r\nx=1\r\n");
  EXPECT_EQ(Var("S"), "0");
}

TEST_F(FileChannelTest, AppendCreatesAMissingFileInTheFolderThatMatchesWithoutCase) {
  home_->MakeFolder("c/Listas");
  EXPECT_FALSE(
      Run({"ABRE #0 \"c:\\listas\\nova.txt\" &", "ESCREVE #0 \"\xC3\xA7\"", "FECHA #0"}).failed);
  EXPECT_EQ(ReadC("Listas/nova.txt"), "\xE7\r\n");
}

// "UTF8" after the name: a file that is valid UTF-8 as a whole is read in Windows-1252 (its
// byte order mark dropped), any other file as it is, as a script file is taken.
TEST_F(FileChannelTest, Utf8AfterTheNameReadsAUtf8FileAsWindows1252) {
  // A character split across the reader's 64 KiB blocks must not make the file look invalid.
  const std::string long_line = std::string(64 * 1024 - 1, 'x') + "\xC3\xA9";
  const struct {
    const char* name;
    std::string bytes;
    const char* open;
    std::string first, second;
  } cases[] = {
      {"utf8", "Epis\xC3\xB3" "dio \xE2\x80\x93 1\r\n\xE2\x82\xAC\r\n", "UTF8",
       "Epis\xF3" "dio \x96 1", "\x80"},
      {"mark", "\xEF\xBB\xBF" "a\xC3\xA7\r\n\xEF\xBB\xBF\r\n", "utf8", "a\xE7", "?"},
      {"windows_1252", "Epis\xF3" "dio\r\n\xC3\xA7\r\n", "UTF8", "Epis\xF3" "dio",
       "\xC3\xA7"},
      {"invalid_after_ctrl_z", "\xC3\xA7\r\nb\x1A\xFF", "UTF8", "\xE7", "b"},
      {"without_the_word", "a\xC3\xA7\r\nb\r\n", "", "a\xC3\xA7", "b"},
      {"split_in_blocks", long_line + "\n\xC3\xA7\n", "UTF8",
       std::string(64 * 1024 - 1, 'x') + "\xE9", "\xE7"},
      {"cut_sequence_at_the_end", "a\r\n\xC3", "UTF8", "a", "\xC3"},
  };
  for (const auto& c : cases) {
    WriteC("lista.txt", c.bytes);
    const std::string open = std::string("ABRE #1 \"lista.txt\" ") + c.open;
    EXPECT_FALSE(Run({open, "LE #1 $um", "LE #1 $dois", "FECHA #1"}).failed) << c.name;
    EXPECT_EQ(Var("$UM"), c.first) << c.name;
    EXPECT_EQ(Var("$DOIS"), c.second) << c.name;
  }
}

TEST_F(FileChannelTest, OpeningAMissingFileShowsTheNameAndFails) {
  const auto outcome = Run({"ABRE #1 \"falta.txt\""});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(Screen(), "Erro na abertura do arquivo falta.txt");
  EXPECT_TRUE(Fails("ABRE #1 \"\""));
  EXPECT_TRUE(Fails("ABRE #1 \"c:\\\"")) << "a folder is not a text file";
  EXPECT_TRUE(Fails("ABRE #x \"duas.txt\""));
  EXPECT_EQ(state_->channels[1], nullptr);
}

TEST_F(FileChannelTest, ReopeningAChannelClosesItsFileFirst) {
  EXPECT_FALSE(
      Run({"ABRE #2 \"um.txt\" &", "ESCREVE #2 \"primeiro\"", "ABRE #2 \"um.txt\"", "LE #2 a"})
          .failed);
  EXPECT_EQ(Var("A"), "primeiro");  // the buffered line reached the file before the reopen
}

TEST_F(FileChannelTest, BadOrClosedChannelsFailWithTheFileMessage) {
  const std::string message = "Erro no processamento de arquivo";
  struct Case {
    const char* line;
    bool message;
  } cases[] = {
      {"LE #1 a", true},    // not open: fails rather than reading from nothing
      {"LE #1", true},      // nothing after the channel
      {"LE #10 a", false},  // not a channel: fails silently
      {"ESCREVE #x \"a\"", true},
      {"ESCREVE #4 \"a\"", true},
      {"FECHA #a", false},
  };
  for (const auto& c : cases) {
    console::ClearScreen();
    EXPECT_TRUE(Fails(c.line)) << c.line;
    if (c.message) {
      EXPECT_EQ(Screen(), message) << c.line;
    }
  }
  EXPECT_EQ(Screen(), "Erro no fechamento do arquivo");
  EXPECT_FALSE(Fails("FECHA #7"));  // closing a closed channel does nothing
}

TEST_F(FileChannelTest, WrongDirectionGoesToTheCheckStatusNotToAFailure) {
  WriteC("r.txt", "x\n");
  EXPECT_FALSE(Run({"ABRE #1 \"r.txt\"", "ESCREVE #1 \"y\"", "CHECA a", "ABRE #2 \"w.txt\" &",
                    "LE #2 l", "CHECA b", "LE #1 l", "CHECA c"})
                   .failed);
  EXPECT_NE(Var("A"), "0");
  EXPECT_NE(Var("A"), "1");
  EXPECT_NE(Var("B"), "0");
  EXPECT_NE(Var("B"), "1");
  EXPECT_EQ(Var("C"), "0");
  EXPECT_EQ(Var("L"), "x");
}

TEST_F(FileChannelTest, ChecaNeedsAVariableAndNothingElse) {
  WriteC("vazio.txt", "");
  EXPECT_FALSE(Run({"ABRE #1 \"vazio.txt\"", "LE #1 a", "CHECA $st"}).failed);
  EXPECT_EQ(Var("$ST"), "1");
  EXPECT_TRUE(Fails("CHECA"));
  EXPECT_TRUE(Fails("CHECA a b"));
}

TEST_F(FileChannelTest, ChannelsLeftOpenAreFlushedWhenTheProgramEnds) {
  const std::string out = home_->Path("saida.txt");
  const std::string script = home_->Path("script.rot");
  home_->Write("script.rot", "ABRE #5 \"" + out + "\" &\nESCREVE #5 \"sem fecha\"\n");
  const auto run = testing_support::RunRotalino(script);
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(testing_support::ReadFile(out), "sem fecha\r\n");
}

}  // namespace
