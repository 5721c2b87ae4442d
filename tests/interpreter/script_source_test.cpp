// Script files: encodings, line ends, the store's limit, and the build-time embedding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "build_paths.hpp"
#include "interpreter/script_source.hpp"
#include "tests/support/test_support.hpp"

namespace {

using interpreter::ScriptLines;

// The cases cover CR LF, LF with no final line end, lone CR, an empty line in the middle (kept as
// ""), empty input (no lines at all) and a UTF-8 byte order mark, which is dropped from the first
// line.
TEST(ScriptLines, SplitsEveryKindOfLineEnd) {
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"", {}},
      {"\xEF\xBB\xBFSEJA a 1\n", {"SEJA a 1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptLines(c.bytes), c.lines) << c.bytes;
}

// Text that is valid UTF-8 is converted to one byte per letter. Text that is not valid UTF-8 is
// kept byte for byte, so the same line comes out either way.
TEST(ScriptLines, TakesUtf8OrWindows1252) {
  EXPECT_EQ(ScriptLines("ESCREVE \"a\xC3\xA7\xC3\xA3o\""), std::vector<std::string>{
                                                                 "ESCREVE \"a\xE7\xE3o\""});
  // Not valid UTF-8: the bytes are already Windows-1252.
  EXPECT_EQ(ScriptLines("ESCREVE \"a\xE7\xE3o\""), std::vector<std::string>{
                                                       "ESCREVE \"a\xE7\xE3o\""});
}

// 5000 lines is the largest count accepted, and an empty message means no objection. At 5001 the
// message names both the file and the count, so the user can tell which script was too long.
TEST(ScriptSize, RefusesMoreLinesThanTheStoreHolds) {
  EXPECT_EQ(interpreter::CheckScriptSize("x.rot", 5000), "");
  const std::string message = interpreter::CheckScriptSize("x.rot", 5001);
  EXPECT_NE(message.find("x.rot"), std::string::npos);
  EXPECT_NE(message.find("5001"), std::string::npos);
}

// Builds count lines that each start with "*"; only the number of lines matters to these tests.
std::string ManyLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "* linha\n";
  return text;
}

TEST(ScriptSize, RotalinoRefusesALargeScriptWithoutRunningIt) {
  testing_support::TempDir dir;
  // No keys are passed: the script must be refused before anything runs that would wait for input.
  const auto run = testing_support::RunRotalino(dir.Write("grande.rot", ManyLines(5001)));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.stderr_text.find("grande.rot"), std::string::npos);
  EXPECT_NE(run.stderr_text.find("5001"), std::string::npos);
  // Said too: a blind user hears why nothing ran.
  EXPECT_EQ(run.speech, "T " + run.stderr_text);
}

// What is no script is refused at once with a message that says why, printed and said, and
// nothing runs (no "Fim do script"): reading stops before the memory fills, whatever the file.
TEST(ScriptSize, RotalinoRefusesWhatIsNoScriptWithoutReadingItAll) {
  testing_support::TempDir dir;
  const std::string folder = (dir.path() / "pasta.rot").string();
  std::filesystem::create_directory(folder);
  const std::string fifo = (dir.path() / "fila.rot").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // opening it would wait for a writer
  const std::string huge = dir.Write("enorme.rot", "");
  std::filesystem::resize_file(huge, std::uintmax_t{2} << 30);  // sparse: no disk used
  std::string long_lines;
  // 20000 short lines come to far less than 64 MiB, so the refusal can only come from the line
  // limit and not from the size limit.
  for (int i = 0; i < 20000; ++i) {
    long_lines += "* uma linha de coment\xC3\xA1rio " + std::to_string(i) + "\n";
  }
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {folder, "\u00e9 uma pasta"},
      {"/dev/zero", "n\u00e3o \u00e9 um arquivo comum"},
      {fifo, "n\u00e3o \u00e9 um arquivo comum"},
      {huge, "mais de 64 MiB"},
      {dir.Write("longo.rot", long_lines), "mais de 5000 linhas"},
      {(dir.path() / "nenhum.rot").string(), "n\u00e3o foi poss\u00edvel abrir"},
  };
  for (const auto& c : cases) {
    const auto run = testing_support::RunRotalino(c.path);
    EXPECT_EQ(run.exit_code, 1) << c.path;
    // The message has to begin its reason with the path followed by ": ", for every kind of
    // refusal.
    EXPECT_NE(run.stderr_text.find(c.path + ": "), std::string::npos) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find(c.reason), std::string::npos) << run.stderr_text;
    // The speech log must repeat exactly what was printed to stderr, with the "T " prefix.
    EXPECT_EQ(run.speech, "T " + run.stderr_text) << c.path;
  }
}

TEST(EmbedScript, WritesWindows1252LinesAndRefusesLargeScripts) {
  testing_support::TempDir dir;
  // Two lines, one with non-ASCII letters inside quotes and one holding quote and backslash
  // characters, so that the generated code has to escape both.
  const std::string script = dir.Write("s.rot", "ESCREVE \"ação\"\n\"\\?\"\n");
  const std::string out = (dir.path() / "s.cpp").string();
  const std::string tool = ORAVEN_EMBED_SCRIPT;
  // Arguments: the script, a title that also contains a non-ASCII letter, and the output file;
  // status 0 means the tool accepted them.
  ASSERT_EQ(std::system((tool + " " + script + " título " + out).c_str()), 0);
  const std::string generated = testing_support::ReadFile(out);
  // Non-ASCII letters appear in the generated source as octal escapes, one escape per Windows-1252
  // byte.
  EXPECT_NE(generated.find("a\\347\\343o"), std::string::npos) << generated;
  EXPECT_NE(generated.find("\"t\\355tulo\""), std::string::npos) << generated;
  // ", 2};" is expected in the output because the script has two lines.
  EXPECT_NE(generated.find(", 2};"), std::string::npos) << generated;

  const std::string large = dir.Write("l.rot", ManyLines(5001));
  // A script of 5001 lines has to make the tool exit with a non-zero status; its error output is
  // thrown away.
  EXPECT_NE(std::system((tool + " " + large + " t " + out + " 2>/dev/null").c_str()), 0);
}

}  // namespace
