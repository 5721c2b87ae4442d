// speech-dispatcher behind the SAPI 5.4 driver: for real on a private daemon, and through a
// scripted stand-in for the servers that fail (absent, mute, gone mute after the start).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/speechd/speech_service.hpp"
#include "speech/sapi54/sapi54_driver.hpp"
#include "tests/speech/fake_voice.hpp"
#include "tests/speech/speech_daemon.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

class SpeechDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshState();
    ASSERT_TRUE(daemon_.ready()) << "speech-dispatcher did not start";
    home_.Set("SPEECHD_ADDRESS", daemon_.address());
  }
  void TearDown() override {
    driver_.Stop();
    driver_.Close();
  }

  bool WaitSilent() {
    for (int i = 0; i < 500; ++i) {
      if (!driver_.Busy(BusyScope::kQueueAndAudio)) return true;
    }
    return false;
  }
  // What the module was given after the start's blank text.
  std::string SaidAfterStart() const {
    std::string said = daemon_.Said();
    for (const char* blank : {"brasil: \n", "brasil:\n"}) {
      if (said.rfind(blank, 0) == 0) said.erase(0, std::string(blank).size());
    }
    return said;
  }

  test_support::TempHome home_;
  testing::SpeechDaemon daemon_;
  testing::RecordingSink beeps_;
  Sapi54Driver driver_{platform::SpeechDispatcher(), beeps_};
};

TEST_F(SpeechDispatcherTest, VoiceOneIsBrazilianAndSpeaksUntilTheEnd) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, "")) << driver_.FailureReason();
  EXPECT_EQ(driver_.VoiceCount(), 3);
  driver_.Speak("Ol\xE1 voc\xEA");
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio)) << "the module takes 0.3 s";
  ASSERT_TRUE(WaitSilent());
  // The module hands its command Latin-1: accents that arrive whole crossed as UTF-8.
  EXPECT_EQ(SaidAfterStart(), "brasil:Ol\xE1 voc\xEA\n");
}

TEST_F(SpeechDispatcherTest, VoiceOutOfRangeSpeaksWithTheFirst) {
  ASSERT_TRUE(driver_.Start(9, 5, 0, ""));
  EXPECT_EQ(driver_.VoiceIndex(), 1);
  driver_.Close();
  ASSERT_TRUE(driver_.Start(3, 0, 0, ""));
  driver_.Speak("");
  driver_.Speak("fim");
  ASSERT_TRUE(WaitSilent());
  EXPECT_NE(daemon_.Said().find("ingles:fim"), std::string::npos) << daemon_.Said();
}

TEST_F(SpeechDispatcherTest, StopCancelsWhatIsQueued) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("um");
  driver_.Speak("dois");
  driver_.Speak("tr\xEAs");
  driver_.Stop();
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  // The server speaks in order: once a text said after the stop is heard, anything the stop
  // left queued would have been heard before it.
  driver_.Speak("fim");
  ASSERT_TRUE(WaitSilent());
  for (int i = 0; i < 2000 && daemon_.Said().find("fim") == std::string::npos; ++i) {
    driver_.Busy(BusyScope::kQueueAndAudio);
  }
  ASSERT_NE(daemon_.Said().find("fim"), std::string::npos) << daemon_.Said();
  EXPECT_EQ(daemon_.Said().find("tr"), std::string::npos) << daemon_.Said();
}

// A stand-in server the test scripts: what Open finds, whether the start's blank text ends, and
// how texts fare after the start.
class ScriptedService final : public platform::SpeechService {
 public:
  platform::Status Open() override { return Answer(fault == platform::SpeechServiceFault::kNone); }
  platform::SpeechServiceFault Fault() const override { return fault; }
  std::vector<platform::VoiceEntry> Voices() override { return voices; }
  platform::Status SelectVoice(const platform::VoiceEntry&) override { return Answer(true); }
  platform::Status SetRate(int) override { return Answer(true); }
  platform::Status Say(std::string_view text) override {
    said.emplace_back(text);
    if (said.size() > 1 && mute_after_start) fault = platform::SpeechServiceFault::kNoAnswer;
    return Answer(fault == platform::SpeechServiceFault::kNone && !refuse_texts);
  }
  static platform::Status Answer(bool done) {
    if (done) return platform::Success();
    return platform::Error::WithCode(0, "scripted server: refused");
  }
  void Cancel() override {}
  // Only the start's blank text ends when `blank_ends`; later texts never do.
  bool WaitSilent(std::chrono::milliseconds limit) override {
    if (said.size() == 1 && blank_ends) return true;
    std::this_thread::sleep_for(limit);
    return false;
  }
  void Close() override { ++closes; }
  uint64_t BeginCount() override { return 0; }

  platform::SpeechServiceFault fault = platform::SpeechServiceFault::kNone;
  std::vector<platform::VoiceEntry> voices = {{"v", "v", "pt-br"}};
  bool blank_ends = true;
  bool mute_after_start = false;
  bool refuse_texts = false;
  std::vector<std::string> said;
  int closes = 0;
};

class ScriptedServerTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::FreshState(); }

  ScriptedService* service_ = new ScriptedService;  // owned by the driver
  testing::RecordingSink beeps_;
  Sapi54Driver driver_{std::unique_ptr<platform::SpeechService>(service_), beeps_};
};

// A start that fails closes what it opened and says why, so the built-in voice can tell.
TEST_F(ScriptedServerTest, AFailedStartSaysWhy) {
  using Fault = platform::SpeechServiceFault;
  const struct {
    const char* name;
    Fault fault;
    bool has_voices;
    bool blank_ends;
    const char* reason;
  } cases[] = {
      {"no library", Fault::kNoLibrary, true, true,
       "Biblioteca do servidor de fala n\xE3o encontrada"},
      {"no server", Fault::kNoServer, true, true, "Servidor de fala n\xE3o encontrado"},
      {"no answer", Fault::kNoAnswer, true, true, "O servidor de fala n\xE3o respondeu"},
      {"no voices", Fault::kNone, false, true, "O servidor de fala n\xE3o tem vozes"},
      {"audio never ends", Fault::kNone, true, false, "O servidor de fala n\xE3o respondeu"},
  };
  for (const auto& c : cases) {
    service_->fault = c.fault;
    service_->voices = c.has_voices ? std::vector<platform::VoiceEntry>{{"v", "v", "pt-br"}}
                                    : std::vector<platform::VoiceEntry>{};
    service_->blank_ends = c.blank_ends;
    service_->said.clear();
    service_->closes = 0;
    EXPECT_FALSE(driver_.Start(1, 0, 0, "")) << c.name;
    EXPECT_EQ(driver_.FailureReason(), c.reason) << c.name;
    EXPECT_EQ(service_->closes, 1) << c.name;
    driver_.Speak("nada");
    EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio)) << c.name;
  }
  service_->fault = Fault::kNone;
  service_->voices = {{"v", "v", "pt-br"}};
  service_->blank_ends = true;
  service_->said.clear();
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  EXPECT_EQ(driver_.FailureReason(), "") << "a good start forgets the last failure";
}

// Speech-dispatcher whose audio cannot open takes texts and never tells their end: each wait
// for silence still ends, a bounded time after the last text.
TEST_F(ScriptedServerTest, TextsThatNeverEndAreTakenAsEndedInTime) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  const auto start = std::chrono::steady_clock::now();
  driver_.Speak("Menu principal");
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio));
  while (driver_.Busy(BusyScope::kQueueAndAudio)) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "never ended";
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, Sapi54Driver::kAnswerLimit);
  EXPECT_FALSE(driver_.Lost());
}

// After the start, a text the server refuses is a beep; a server that stopped answering is
// lost, and the speech front takes over.
TEST_F(ScriptedServerTest, AServerThatStopsAnsweringIsLostAndARefusedTextBeeps) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  service_->refuse_texts = true;
  driver_.Speak("recusado");
  EXPECT_FALSE(driver_.Lost());
  EXPECT_EQ(beeps_.beeps, 1);

  service_->refuse_texts = false;
  service_->mute_after_start = true;
  driver_.Speak("perdido");
  EXPECT_TRUE(driver_.Lost());
  EXPECT_EQ(beeps_.beeps, 1) << "a lost server is not a refused text";
  EXPECT_EQ(driver_.FailureReason(), "O servidor de fala n\xE3o respondeu");
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  const size_t asked = service_->said.size();
  driver_.Speak("depois");
  EXPECT_EQ(service_->said.size(), asked) << "nothing more is asked of a lost server";
}

}  // namespace
}  // namespace speech
