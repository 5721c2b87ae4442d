// tlvrip on its own: started as telvi starts it, with missing parameters, and against lists
// whose names try to leave the series folder. Downloads come from a local HTTP server.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::ExpectSaidInOrder;
using testing_support::LocalHttpServer;
using testing_support::TvDrive;
namespace fs = std::filesystem;

struct SilentStart {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const SilentStart& start, std::ostream* out) {
  *out << start.name;
}

class TlvripSilentStart : public testing::TestWithParam<SilentStart> {};

// Without a folder, a list or a list path the program ends at once without a word: not even
// the closing "Fim do script".
TEST_P(TlvripSilentStart, EndsWithoutSpeaking) {
  TvDrive drive;
  const auto run = drive.RunTlvrip(GetParam().args);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(testing_support::SpokenTexts(run.speech).empty()) << run.speech.front();
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, TlvripSilentStart,
    testing::Values(SilentStart{"none", {}}, SilentStart{"no_list", {"-", "-d=c:\\telvi"}},
                    SilentStart{"no_folder", {"-", "-l=c:\\telvi\\x.txt"}},
                    SilentStart{"empty_list_path", {"-", "-d=c:\\telvi", "-l="}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes no text tool would keep: every byte value, CR LF pairs and Ctrl-Z among them.
std::string Binary(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 256) & 0xFF);
  return bytes;
}

// Every regular file under `folder`, as paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files.push_back(fs::relative(entry.path(), folder).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class TlvripDownloads : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_BUILT("TOCA", "TRAZDAREDE");
    server_.Serve("/um.mp4", Binary(70000, 1), "video/mp4");
    server_.Serve("/dois.mp4", Binary(5000, 2), "video/mp4");
  }
  LocalHttpServer server_;
  TvDrive drive_;
};

// As telvi starts it: a folder named after the list inside the destination, every pair of
// lines downloaded into it byte for byte, each announced; an odd last line is ignored; a
// download that fails is not reported and the next one follows.
TEST_F(TlvripDownloads, SavesEachEntryInAFolderNamedAfterTheList) {
  drive_.Write("downloads/Filmes.txt", "FILME UM.mp4\r\n" + server_.Url("/um.mp4") +
                                           "\r\nFALTA.mp4\r\n" + server_.Url("/falta.mp4") +
                                           "\r\nFILME DOIS.mp4\r\n" + server_.Url("/dois.mp4") +
                                           "\r\nSOBRA.mp4\r\n");
  const auto run = drive_.RunTlvrip({"-", "-d=c:\\downloads", "-l=c:\\downloads\\Filmes.txt"});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  ExpectSaidInOrder(run.speech, {"Baixando FILME UM.mp4", "Baixando FALTA.mp4",
                                 "Baixando FILME DOIS.mp4", "Pronto!"});
  EXPECT_FALSE(testing_support::Said(run.speech, "Baixando SOBRA.mp4"));
  EXPECT_FALSE(testing_support::Said(run.speech, "Fim do script"));
  EXPECT_EQ(drive_.Read("downloads/Filmes/FILME UM.mp4"), Binary(70000, 1));
  EXPECT_EQ(drive_.Read("downloads/Filmes/FILME DOIS.mp4"), Binary(5000, 2));
  EXPECT_FALSE(drive_.Exists("downloads/Filmes/SOBRA.mp4"));
}

// A list whose names (and own name) try to reach other folders: everything lands inside the
// series folder, under names made safe.
TEST_F(TlvripDownloads, NeverWritesOutsideTheSeriesFolder) {
  const std::string url = server_.Url("/dois.mp4");
  std::string list;
  for (const char* name : {"..\\..\\fora1.mp4", "../fora2.mp4", "c:\\fora3.mp4", "/tmp/fora4.mp4",
                           "..", "sub\\pasta\\fora5.mp4",
                           "a\x01\x1b"
                           "b.mp4"}) {
    list += std::string(name) + "\r\n" + url + "\r\n";
  }
  drive_.Write("downloads/lista/x.txt", list);
  drive_.Write("downloads/..txt", list);
  const auto before = FilesUnder(drive_.root());
  for (const char* list_path : {"-l=c:\\downloads\\lista\\x.txt", "-l=c:\\downloads\\..txt"}) {
    const auto run = drive_.RunTlvrip({"-", "-d=c:\\downloads", list_path});
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(testing_support::Said(run.speech, "Pronto!")) << list_path;
  }
  int downloaded = 0;
  for (const std::string& file : FilesUnder(drive_.root())) {
    if (std::find(before.begin(), before.end(), file) != before.end()) continue;
    if (file == "speech.txt" || file == "keys.txt" || file == "stderr.txt" ||
        file == "screen.txt") {
      continue;
    }
    ++downloaded;
    const fs::path path(file);
    // c/downloads/SERIES/NAME: one folder level below the destination, never deeper.
    EXPECT_EQ(std::distance(path.begin(), path.end()), 4) << file;
    EXPECT_EQ(file.rfind("c/downloads/", 0), 0u) << file;
    EXPECT_NE(path.parent_path().filename().string().front(), '.') << file;
    EXPECT_EQ(drive_.Read(file.substr(2)), Binary(5000, 2)) << file;
  }
  EXPECT_EQ(downloaded, 14);
}

}  // namespace
