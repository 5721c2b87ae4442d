// Tests of the Portuguese engine's start, close, utterances and driver, over a synthesis
// library of the test's own that records every call and answers each phoneme line with its
// duration in samples.
#include "speech/brevo/brevo_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "platform/message_queue.hpp"
#include "speech/brevo/brevo_driver.hpp"
#include "speech/speech_host.hpp"
#include "tests/speech/fake_voice.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace speech::brevo {
namespace {

using testing_support::W;
using Lines = std::vector<std::string>;

// The fake synthesis functions are plain function pointers with no context, so everything they
// record or answer lives in one global instance that SetUp resets.
struct FakeMbrolaState {
  Lines calls;
  int init_result = 0;
  int refuse_write = -1;  // the write with this number (from 0) answers -1
  // Counts every write call, including refused ones. It is compared before the increment, so
  // refuse_write 2 refuses the third line.
  int writes = 0;
  int pending = 0;  // samples ready to read
  // Counts calls to open_library, which shows when the library has been opened again.
  int opened = 0;
  // Symbol names that Symbol answers with nullptr, even those present in its table.
  std::set<std::string> missing;
};
FakeMbrolaState fake;

int FakeInit(char* path) {
  fake.calls.push_back("init " + std::string(path));
  return fake.init_result;
}
// Records the line as written, CR LF included. For a non-comment line with a blank, it adds the
// first number after the blank times 16 to the pending samples: the duration in ms at 16 samples
// per ms. For example, "k 60 50 200" adds 960. A refused line adds nothing.
int FakeWrite(char* line) {
  std::string text(line);
  fake.calls.push_back(text);
  if (fake.writes++ == fake.refuse_write) return -1;
  const size_t blank = text.find(' ');
  if (blank != std::string::npos && text[0] != ';')
    fake.pending += std::atoi(&text[blank + 1]) * 16;
  return 0;
}
int FakeFlush() {
  fake.calls.emplace_back("flush");
  return 0;
}
// Hands out at most count samples, all of value 1000, and drains pending. Once nothing is pending
// it returns 0.
int FakeRead(short* buffer, int count) {
  const int n = std::min(count, fake.pending);
  for (int i = 0; i < n; ++i) buffer[i] = 1000;
  fake.pending -= n;
  return n;
}
void FakeClose() {
  fake.calls.emplace_back("close");
}
// Drops any samples still pending, as the reset of a real library would leave nothing to read.
int FakeReset() {
  fake.calls.emplace_back("reset");
  fake.pending = 0;
  return 0;
}
void FakeSetNoError(int flag) {
  fake.calls.push_back("noerror " + std::to_string(flag));
}
// The address returned for any name not in the table, so every other symbol the engine asks for is
// found unless it is listed in missing.
void FakeOther() {}

class FakeLibrary final : public platform::SharedLibrary {
 public:
  void* Symbol(const char* name) override {
    if (fake.missing.count(name)) return nullptr;
    static const std::map<std::string, void*> table = {
        {"init_MBR", reinterpret_cast<void*>(&FakeInit)},
        {"write_MBR", reinterpret_cast<void*>(&FakeWrite)},
        {"flush_MBR", reinterpret_cast<void*>(&FakeFlush)},
        {"read_MBR", reinterpret_cast<void*>(&FakeRead)},
        {"close_MBR", reinterpret_cast<void*>(&FakeClose)},
        {"reset_MBR", reinterpret_cast<void*>(&FakeReset)},
        {"setNoError_MBR", reinterpret_cast<void*>(&FakeSetNoError)}};
    const auto hit = table.find(name);
    return hit != table.end() ? hit->second : reinterpret_cast<void*>(&FakeOther);
  }
};

// Letter rules just sufficient for "casa", which the expected calls show coming out as k a z a2.
const char* const kRules =
    "(C)=k\n(A)%=a2\n(A)=a\n(S)#=z\n(S)%=s2\n(S)=s\n(O)%=u2\n(O)=o\n(L)=l\n(M)=m\n(R)%=r2\n(R)=r\n"
    "(E)=e\n(Z)=z\n(U)=u\n";
const char* const kProsody =
    "[DURAÇÃO]\na=100\na2=80\nk=60\n__=200\n[CHAVES]\no=ar\n[PROSÓDIA]\nHERTZ=200\n"
    "TABHERTZ=0,0,0,0,0,100,0,0,120,0\n|XX|=585\n";
// The diphone pairs of "_ casa _", plus the pair of two pauses.
const char* const kDiphones = "_ k\nk a\na z\nz a2\na2 _\n_ _\n";

class BrevoEngineTest : public ::testing::Test {
 protected:
  // Resets the fake, saves the current speech host for TearDown, and replaces the host's registry,
  // setting, message, playback and stop callbacks with the fixture's own maps and vectors.
  void SetUp() override {
    fake = FakeMbrolaState();
    saved_ = Host();
    SpeechHost host = saved_;
    host.device = &device_;
    // A registry value is found under root + "\\" + path. An absent key gives nullopt, which lets
    // the engine fall back to its default folder.
    host.read_registry = [this](std::string_view root, std::string_view path) {
      const auto hit = registry_.find(std::string(root) + "\\" + std::string(path));
      return hit == registry_.end() ? std::nullopt : std::optional<std::string>(hit->second);
    };
    // A shared setting is keyed "section/key". An absent one reads as the empty string, not as an
    // error.
    host.read_shared_setting = [this](std::string_view section, std::string_view key) {
      const auto hit = settings_.find(std::string(section) + "/" + std::string(key));
      return hit == settings_.end() ? std::string() : hit->second;
    };
    host.show_message = [this](std::string_view m) { messages_.emplace_back(m); };
    host.plain_playback = [this](bool on) { plain_.push_back(on); };
    // The engine's check for a waiting key reads key_waiting_, so a test can stop an utterance
    // midway.
    host.stop_requested = [this] { return key_waiting_; };
    SetSpeechHost(host);
    WriteData("portug");
    engine_.open_library = [] {
      ++fake.opened;
      return std::unique_ptr<platform::SharedLibrary>(std::make_unique<FakeLibrary>());
    };
    engine_.device = &device_;
  }
  void TearDown() override { SetSpeechHost(saved_); }

  // Writes the five data files under the temp home. The exceptions file is empty and the
  // abbreviations map "sr" to "senhor".
  void WriteData(const std::string& base) {
    home_.Write("c/telmar/brevotts/" + base + ".nrl", kRules);
    home_.Write("c/telmar/brevotts/" + base + ".exc", "");
    home_.Write("c/telmar/brevotts/" + base + ".abr", "sr=senhor\n");
    home_.Write("c/telmar/brevotts/" + base + ".pro", W(kProsody));
    home_.Write("c/telmar/brevotts/" + base + ".dfn", kDiphones);
  }

  bool Start(const std::string& stem = "c:\\telmar\\brevotts\\portug") {
    return StartBrevo(engine_, "br4", stem + ".nrl", stem + ".exc", stem + ".abr", stem + ".pro",
                      stem + ".dfn");
  }

  test_support::TempHome home_;
  SpeechHost saved_;
  testing::RecordingSink device_;
  BrevoEngine engine_;
  std::map<std::string, std::string> registry_;
  std::map<std::string, std::string> settings_;
  Lines messages_;
  std::vector<bool> plain_;
  bool key_waiting_ = false;
};

TEST_F(BrevoEngineTest, StartOpensTheDatabaseAndLoadsEveryFile) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(fake.calls.front(), "init " + home_.Path("c/telmar/brevotts/br4"));
  EXPECT_EQ(fake.calls.back(), "noerror 0");
  EXPECT_EQ(LookupAbbreviation(engine_.abbreviations, "SR"), "senhor");
  EXPECT_FALSE(engine_.diphones.pairs.empty());
  EXPECT_EQ(engine_.last_error, "");
}

// The library is looked for by name: not in the test program's folder nor in c:\telmar\,
// then in c:\telmar\brevotts\, where the setup installs ours; with its voice br4 each phoneme
// line sounds for its duration.
TEST_F(BrevoEngineTest, TheLibraryIsFoundByNameAndSpeaksEachLineForItsDuration) {
  // With no open_library the engine searches for the library by name, and at this point none
  // exists anywhere it looks.
  engine_.open_library = nullptr;
  EXPECT_FALSE(Start()) << "no library anywhere";
  // Links the real library and the real br4 voice into the data folder, where the search finds
  // them.
  std::filesystem::create_symlink(ORAVEN_MBROLA_LIBRARY,
                                  home_.Path("c/telmar/brevotts/libmbrola.so"));
  std::filesystem::create_symlink(std::string(ORAVEN_VOICE_DIR) + "/brevotts/br4",
                                  home_.Path("c/telmar/brevotts/br4"));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(SpeakUtterance(engine_, "casa"));
  // _ 200, k 60, a 145, z 145, a2 116, and the closing pause cut to _ 100 ms, at 16 kHz.
  EXPECT_NEAR(static_cast<double>(device_.samples.size()), 766 * 16, 5 * 16);
  // The fake would give exactly 1000 in every sample, so a larger peak shows the sound came from
  // the real library.
  EXPECT_GT(*std::max_element(device_.samples.begin(), device_.samples.end()), 1000);
  CloseBrevo(engine_);
}

// A registered path for br4 overrides the data folder. "c:\vozes\br4" resolves to c/vozes/br4
// under the temp home.
TEST_F(BrevoEngineTest, RegisteredDatabasePathIsUsed) {
  registry_["HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\br4\\"] = "c:\\vozes\\br4";
  ASSERT_TRUE(Start());
  EXPECT_EQ(fake.calls.front(), "init " + home_.Path("c/vozes/br4"));
}

// A missing function or a refused database leaves last_error empty and no library loaded. Each
// missing file sets its own message instead, and the diphone list shares the prosody message.
TEST_F(BrevoEngineTest, StartFailures) {
  const struct {
    const char* name;
    const char* missing_symbol;  // of the library
    int init_result;
    const char* removed_file;
    const char* last_error;  // UTF-8
  } cases[] = {
      {"a function missing", "appendf0_Phone", 0, "", ""},
      {"database refused", "", -1, "", ""},
      {"rules", "", 0, "portug.nrl", "Erro na base de dados de português"},
      {"exceptions", "", 0, "portug.exc", "Erro na base de dados de português"},
      {"abbreviations", "", 0, "portug.abr", "Erro no arquivo de abreviaturas"},
      {"prosody", "", 0, "portug.pro", "Erro no arquivo de prosódia"},
      {"diphones", "", 0, "portug.dfn", "Erro no arquivo de prosódia"},
  };
  // Each case restores the fake and rewrites all five files, since the previous case may have
  // removed one.
  for (const auto& c : cases) {
    fake = FakeMbrolaState();
    engine_.last_error.clear();
    WriteData("portug");
    if (*c.missing_symbol) fake.missing.insert(c.missing_symbol);
    fake.init_result = c.init_result;
    if (*c.removed_file)
      std::filesystem::remove(home_.Path(std::string("c/telmar/brevotts/") + c.removed_file));
    EXPECT_FALSE(Start()) << c.name;
    EXPECT_EQ(engine_.last_error, W(c.last_error)) << c.name;
    // The unloaded library is checked only for the failures that do not come from a missing file.
    if (!*c.removed_file) {
      EXPECT_EQ(engine_.library, nullptr) << c.name;
    }
    // Closes between cases, so each Start begins from nothing loaded.
    CloseBrevo(engine_);
  }
  // The prosody file's own message is shown too.
  EXPECT_EQ(messages_.size(), 1u);
}

// The expected calls show the order: reset, noerror -63, each line ending in CR LF, then a flush
// before the samples are read.
TEST_F(BrevoEngineTest, AnUtteranceIsWrittenLineByLineAndItsSamplesPlayed) {
  ASSERT_TRUE(Start());
  fake.calls.clear();
  ASSERT_TRUE(SpeakUtterance(engine_, "casa"));
  // Stress on the first a, 145 per cent from there; code 585 gives 200, 240 and 200 Hz.
  // The closing pause still belongs to the word: it takes the word's last point. Nothing
  // follows it, so it is cut to 100 ms.
  EXPECT_EQ(fake.calls, (Lines{"reset", "noerror -63", ";\r\n", "_ 200 50 200\r\n", ";casa\r\n",
                               "k 60 50 200\r\n", "a 145 80 240\r\n", "z 145\r\n",
                               "a2 116 50 200\r\n", "_ 100 50 200\r\n", "flush"}));
  // The fake reads back exactly what the written durations queued: 766 ms times 16 gives 12256
  // samples, all played in one call.
  EXPECT_EQ(device_.samples.size(), size_t{(200 + 60 + 145 + 145 + 116 + 100) * 16});
  EXPECT_EQ(device_.plays, 1);
  // Plain playback is turned on before the samples play and off again afterwards.
  EXPECT_EQ(plain_, (std::vector<bool>{true, false}));
}

TEST_F(BrevoEngineTest, BlankTextsSucceedWithoutSoundAndShortOnesArePadded) {
  ASSERT_TRUE(Start());
  fake.calls.clear();
  // A text of blanks succeeds without touching the library at all.
  EXPECT_TRUE(SpeakUtterance(engine_, "   "));
  EXPECT_TRUE(fake.calls.empty());
  // A library that gives only a few samples: they play as 256 bytes.
  engine_.prosody.durations = {{"__", 1}, {"k", 1}, {"a", 1}, {"z", 1}, {"a2", 1}};
  engine_.factors.rate = 0.8;
  ASSERT_TRUE(SpeakUtterance(engine_, "casa"));
  EXPECT_EQ(device_.samples.size(), 128u);
}

// Forty words last well over 40 × 500 ms. At 16 samples per ms, that is far more than one play of
// at most 64000 bytes can carry.
TEST_F(BrevoEngineTest, LongUtterancesPlayInPiecesOf64000Bytes) {
  ASSERT_TRUE(Start());
  std::string text;
  for (int i = 0; i < 40; ++i) text += "casa ";
  ASSERT_TRUE(SpeakUtterance(engine_, text));
  EXPECT_GT(device_.plays, 3);
  EXPECT_GT(device_.samples.size(), 40u * 500 * 16);
}

// With a key waiting, the utterance stops after reset and noerror, before any line is written.
// When writing to a file, the key is not checked, and the file gets more than its 44-byte header.
TEST_F(BrevoEngineTest, AWaitingKeyEndsTheUtteranceButNotAFile) {
  ASSERT_TRUE(Start());
  key_waiting_ = true;
  fake.calls.clear();
  EXPECT_TRUE(SpeakUtterance(engine_, "casa"));
  EXPECT_EQ(fake.calls, (Lines{"reset", "noerror -63"}));
  EXPECT_TRUE(device_.samples.empty());
  CloseBrevo(engine_);
  engine_.output_file = "c:\\fala.wav";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(SpeakUtterance(engine_, "casa"));
  CloseBrevo(engine_);
  EXPECT_GT(testing_support::ReadFile(home_.Path("c/fala.wav")).size(), 44u);
}

// The third line written is refused. The engine closes the library, opens it again, and goes on to
// the final flush, but it reports this utterance as failed. The next utterance succeeds on the
// reloaded library.
TEST_F(BrevoEngineTest, ARefusedLineReloadsTheLibraryAndTheUtteranceGoesOn) {
  ASSERT_TRUE(Start());
  fake.calls.clear();
  fake.writes = 0;
  fake.refuse_write = 2;
  EXPECT_FALSE(SpeakUtterance(engine_, "casa"));
  EXPECT_EQ(fake.opened, 2);
  const auto close = std::find(fake.calls.begin(), fake.calls.end(), "close");
  ASSERT_NE(close, fake.calls.end());
  EXPECT_EQ(*(close + 1), "init " + home_.Path("c/telmar/brevotts/br4"));
  EXPECT_EQ(fake.calls.back(), "flush");
  EXPECT_TRUE(SpeakUtterance(engine_, "casa"));
}

// With an output file, nothing reaches the device. The 766 ms of samples, at 2 bytes each, give
// 24512 data bytes after the header. The header's length is written at close, which also closes
// and drops the library.
TEST_F(BrevoEngineTest, OutputFileGetsTheSamplesAndItsLengthAtClose) {
  engine_.output_file = "c:\\fala.wav";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(SpeakUtterance(engine_, "casa"));
  EXPECT_TRUE(device_.samples.empty());
  CloseBrevo(engine_);
  const std::string wav = testing_support::ReadFile(home_.Path("c/fala.wav"));
  const size_t data = (200 + 60 + 145 + 145 + 116 + 100) * 32;
  ASSERT_EQ(wav.size(), 44 + data);
  EXPECT_EQ(wav.substr(0, 44), WavHeader(static_cast<uint32_t>(data)));
  EXPECT_EQ(fake.calls.back(), "close");
  EXPECT_EQ(engine_.library, nullptr);
}

// The folder c:\sem\pasta does not exist under the temp home, so the output file cannot be created
// and the start fails.
TEST_F(BrevoEngineTest, AnOutputFileThatCannotBeCreatedFailsTheStart) {
  engine_.output_file = "c:\\sem\\pasta\\fala.wav";
  EXPECT_FALSE(Start());
}

// The RIFF size is the data size plus 36, that is 1036. The rate is 16000 Hz, and the byte rate of
// 32000 means 2 bytes per sample frame. The data length sits at offset 40.
TEST(BrevoWavHeader, Layout) {
  const std::string h = WavHeader(1000);
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(h.substr(0, 4), "RIFF");
  EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(h.substr(36, 4), "data");
  uint32_t riff = 0, rate = 0, bytes = 0, data = 0;
  std::memcpy(&riff, &h[4], 4);
  std::memcpy(&rate, &h[24], 4);
  std::memcpy(&bytes, &h[28], 4);
  std::memcpy(&data, &h[40], 4);
  EXPECT_EQ(riff, 1036u);
  EXPECT_EQ(rate, 16000u);
  EXPECT_EQ(bytes, 32000u);
  EXPECT_EQ(data, 1000u);
}

TEST_F(BrevoEngineTest, SettingsAndTheirDefaults) {
  const struct {
    const char* name;
    std::map<std::string, std::string> settings;
    const char* registered;  // the BR4 database, "" for none
    const char* database;
    const char* folder;
    const char* base;
  } cases[] = {
      {"nothing set", {}, "", "br4", "\\telmar\\brevotts\\", "portug"},
      {"registered database", {}, "d:\\mbrola\\br4", "br4", "d:\\mbrola\\", "portug"},
      {"all set, DIR without the final backslash",
       {{"BREVOTTS/MBROLA_DB", "br3"}, {"BREVOTTS/DIR", "c:\\voz"}, {"BREVOTTS/BASE", "meu"}},
       "d:\\mbrola\\br4",
       "br3",
       "c:\\voz\\",
       "meu"},
  };
  for (const auto& c : cases) {
    settings_ = c.settings;
    registry_.clear();
    if (*c.registered) {
      registry_["HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\"] = c.registered;
    }
    const BrevoSettings s = ReadBrevoSettings();
    EXPECT_EQ(s.database, c.database) << c.name;
    EXPECT_EQ(s.folder, c.folder) << c.name;
    EXPECT_EQ(s.base, c.base) << c.name;
  }
}

// LEITURA is matched ignoring case and surrounding blanks. Any other value, or none, gives the
// symbol reading.
TEST_F(BrevoEngineTest, NaturalReadingIsTurnedOnByTheSetting) {
  EXPECT_EQ(ReadBrevoSettings().reading, Reading::kSymbols);
  for (const char* value : {"NATURAL", "natural", " Natural "}) {
    settings_["BREVOTTS/LEITURA"] = value;
    EXPECT_EQ(ReadBrevoSettings().reading, Reading::kNatural) << value;
  }
  settings_["BREVOTTS/LEITURA"] = "SIMBOLOS";
  EXPECT_EQ(ReadBrevoSettings().reading, Reading::kSymbols);
}

// The driver holds its own engine, so it needs the fixture's fake library opener copied into it.
class BrevoDriverTest : public BrevoEngineTest {
 protected:
  BrevoDriver driver_{BrevoSettings{"br4", "c:\\telmar\\brevotts\\", "portug"}};
  void SetUp() override {
    BrevoEngineTest::SetUp();
    driver_.engine().open_library = engine_.open_library;
  }
};

// The second and third arguments set the factors: 3 gives a rate of 0.8 - 3/15 = 0.6, and 11 gives
// a pitch of 2.0. A start that fails still sets them, here from 0 and 0 to 0.8 and 1.0.
TEST_F(BrevoDriverTest, StartSetsTheFactorsWhateverTheOutcome) {
  ASSERT_TRUE(driver_.Start(1, 3, 11, ""));
  EXPECT_DOUBLE_EQ(driver_.engine().factors.rate, 0.8 - 3 / 15.0);
  EXPECT_DOUBLE_EQ(driver_.engine().factors.pitch, 2.0);
  driver_.Close();
  fake.init_result = -1;
  EXPECT_FALSE(driver_.Start(1, 0, 0, ""));
  EXPECT_DOUBLE_EQ(driver_.engine().factors.rate, 0.8);
  EXPECT_DOUBLE_EQ(driver_.engine().factors.pitch, 1.0);
}

// Busy follows the device's busy flag until a key is waiting. Then Busy returns false and resets
// the device exactly once.
TEST_F(BrevoDriverTest, BusyFollowsTheDeviceAndAKeyStopsIt) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("casa");
  EXPECT_FALSE(device_.samples.empty());
  device_.busy = true;
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio));
  key_waiting_ = true;
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  EXPECT_EQ(device_.resets, 1);
  key_waiting_ = false;
  driver_.Close();
  EXPECT_EQ(fake.calls.back(), "close");
}

// With an output file, Busy ignores the device. Close writes a header whose length matches the
// data actually written.
TEST_F(BrevoDriverTest, WithAnOutputFileBusyIsAlwaysFalseAndCloseCompletesTheFile) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, "c:\\saida.wav"));
  driver_.Speak("casa");
  device_.busy = true;
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  driver_.Close();
  const std::string wav = testing_support::ReadFile(home_.Path("c/saida.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 44), WavHeader(static_cast<uint32_t>(wav.size() - 44)));
}

// After a failed start, Speak produces no samples, and Close leaves no library loaded.
TEST_F(BrevoDriverTest, AFailedStartLeavesNothingLoadedAfterClose) {
  std::filesystem::remove(home_.Path("c/telmar/brevotts/portug.pro"));
  EXPECT_FALSE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("casa");  // nothing happens
  EXPECT_TRUE(device_.samples.empty());
  driver_.Close();
  EXPECT_EQ(driver_.engine().library, nullptr);
}

// The word lambda collects the comment lines ";word", which show how each token was read. The
// natural reading says 10h30 as "dez e trinta", while the symbol reading names the h as a word.
TEST_F(BrevoDriverTest, TheReadingOfTheSettingsReachesTheEngine) {
  const auto words = [](const BrevoEngine& engine, const char* text) {
    std::string out;
    for (const std::string& line : PhonemeLinesOf(engine, text)) {
      if (line.size() > 1 && line[0] == ';') out += line.substr(1) + " ";
    }
    return out;
  };
  BrevoDriver natural{BrevoSettings{"br4", "c:\\telmar\\brevotts\\", "portug", Reading::kNatural}};
  natural.engine().open_library = engine_.open_library;
  ASSERT_TRUE(natural.Start(1, 0, 0, ""));
  EXPECT_EQ(words(natural.engine(), "10h30"), "dez e trinta ");
  natural.Close();
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  EXPECT_EQ(words(driver_.engine(), "10h30"), "dez ag\xE1 trinta ");
}

// The reason a failed start gives the speech front, which says it with the built-in voice.
TEST_F(BrevoDriverTest, AFailedStartSaysWhyInPortuguese) {
  const struct {
    const char* name;
    std::function<void()> spoil;
    const char* reason;  // UTF-8
  } cases[] = {
      {"no library", [this] { driver_.engine().open_library = [] { return nullptr; }; },
       "O Brevo não iniciou. Biblioteca de síntese não encontrada"},
      {"library without a function", [] { fake.missing = {"appendf0_Phone"}; },
       "O Brevo não iniciou. Biblioteca de síntese não encontrada"},
      {"voice refused", [] { fake.init_result = -1; },
       "O Brevo não iniciou. Voz br4 não encontrada"},
      {"no abbreviations",
       [this] { std::filesystem::remove(home_.Path("c/telmar/brevotts/portug.abr")); },
       "O Brevo não iniciou. Erro no arquivo de abreviaturas"},
  };
  for (const auto& c : cases) {
    c.spoil();
    EXPECT_FALSE(driver_.Start(1, 0, 0, "")) << c.name;
    EXPECT_EQ(driver_.FailureReason(), W(c.reason)) << c.name;
    driver_.Close();
    fake = FakeMbrolaState();
    driver_.engine().open_library = engine_.open_library;
    WriteData("portug");
  }
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  EXPECT_EQ(driver_.FailureReason(), "") << "a started engine has nothing to report";
}

}  // namespace
}  // namespace speech::brevo
