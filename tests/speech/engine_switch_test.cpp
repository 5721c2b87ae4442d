// The engine switch: which driver each engine number reaches, what the switch passes on, and
// the wait for silence after a start.
#include "speech/engine_switch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "speech/engine_driver.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

// The four kinds are used both to install a fake for each kind and to clear every override in
// TearDown. Install indexes its names by each kind's numeric value, so those names must follow
// EngineKind's numbering: engine 3 reaches "brevo" only because kPortuguese indexes the first
// name.
constexpr EngineKind kAllKinds[] = {EngineKind::kPortuguese, EngineKind::kSapi4,
                                    EngineKind::kSapi54, EngineKind::kSapi5};

// Writes every call into a log shared by all fakes, prefixed with the driver's name.
class LoggingDriver final : public EngineDriver {
 public:
  // start_result is what every Start returns. busy_answers is how many Busy calls report true
  // before the fake falls silent for good.
  LoggingDriver(std::string name, std::vector<std::string>& log, bool start_result,
                int busy_answers)
      : name_(std::move(name)),
        log_(log),
        start_result_(start_result),
        busy_answers_(busy_answers) {}
  bool Start(int voice, int rate, int pitch, std::string_view file) override {
    log_.push_back(name_ + " start " + std::to_string(voice) + " " + std::to_string(rate) + " " +
                   std::to_string(pitch) + " " + std::string(file));
    return start_result_;
  }
  void Speak(std::string_view text) override {
    log_.push_back(name_ + " speak " + std::string(text));
  }
  // Counts down busy_answers_. For example, 2 gives true, true, then false on every later call,
  // which is why three "busy queue" polls show up after a start in
  // StartReturnsOnlyAfterTheQueueIsSilent.
  bool Busy(BusyScope scope) override {
    log_.push_back(name_ + (scope == BusyScope::kQueueOnly ? " busy queue" : " busy all"));
    if (busy_answers_ == 0) return false;
    --busy_answers_;
    return true;
  }
  void Stop() override { log_.push_back(name_ + " stop"); }
  void Close() override { log_.push_back(name_ + " close"); }

 private:
  std::string name_;
  // The fakes share the fixture's log_ by reference, so TearDown must drop them before the fixture
  // goes away.
  std::vector<std::string>& log_;
  bool start_result_;
  int busy_answers_;
};

class EngineSwitchTest : public ::testing::Test {
 protected:
  // By default each fake starts successfully and is never busy, so the wait after a start polls
  // only once.
  void SetUp() override {
    testing_support::FreshState();
    Install(true, 0);
  }
  void TearDown() override {
    for (EngineKind kind : kAllKinds) UseEngineDriverForTests(kind, nullptr);
  }
  // Every kind gets a fake named after it.
  void Install(bool start_result, int busy_answers) {
    const char* names[] = {"brevo", "sapi4", "sapi54", "sapi5"};
    for (EngineKind kind : kAllKinds) {
      UseEngineDriverForTests(
          kind, std::make_unique<LoggingDriver>(names[static_cast<int>(kind)], log_, start_result,
                                                busy_answers));
    }
  }

  std::vector<std::string> log_;
};

// Only 3, 4 and 54 leave SAPI 5. Zero, negative numbers, neighbours such as 53 and 5, and numbers
// far out all fall to SAPI 5.
TEST(EngineNumberTest, OnlyThreeFourAndFiftyFourLeaveSapi5) {
  const struct {
    int engine;
    EngineKind kind;
  } cases[] = {{0, EngineKind::kSapi5},  {1, EngineKind::kSapi5},  {2, EngineKind::kSapi5},
               {5, EngineKind::kSapi5},  {6, EngineKind::kSapi5},  {99, EngineKind::kSapi5},
               {-4, EngineKind::kSapi5}, {53, EngineKind::kSapi5}, {3, EngineKind::kPortuguese},
               {4, EngineKind::kSapi4},  {54, EngineKind::kSapi54}};
  for (const auto& c : cases) EXPECT_EQ(KindOfEngine(c.engine), c.kind) << c.engine;
}

TEST_F(EngineSwitchTest, EachCallReachesTheDriverOfTheStartedEngine) {
  const struct {
    int engine;
    const char* driver;
  } cases[] = {{3, "brevo"}, {4, "sapi4"}, {54, "sapi54"},
               {5, "sapi5"}, {0, "sapi5"}, {99, "sapi5"}};
  for (const auto& c : cases) {
    log_.clear();
    // The single "busy queue" between start and speak comes from StartEngine's wait for silence.
    // IsSpeaking with kQueueAndAudio logs "busy all".
    ASSERT_TRUE(StartEngine(2, -3, 7, "c:\\saida.wav", c.engine));
    SpeakText("ol\xE1");
    IsSpeaking(speech::BusyScope::kQueueAndAudio);
    StopSpeaking();
    CloseEngine();
    const std::string d = c.driver;
    const std::vector<std::string> expected = {d + " start 2 -3 7 c:\\saida.wav",
                                               d + " busy queue",
                                               d + " speak ol\xE1",
                                               d + " busy all",
                                               d + " stop",
                                               d + " close"};
    EXPECT_EQ(log_, expected) << c.engine;
    // The switch keeps the number it was started with, not the kind, so 0 and 99 are reported as
    // given.
    EXPECT_EQ(CurrentEngineNumber(), c.engine);
  }
}

TEST_F(EngineSwitchTest, FailedStartKeepsTheNewEngineNumberAndSkipsTheWait) {
  Install(false, 5);
  // Before any start in this test, FreshState leaves the number at 5.
  EXPECT_EQ(CurrentEngineNumber(), 5);
  // A failed start still records 4, and its fake answers busy five times, yet no Busy call is
  // logged: the wait for silence is skipped after a failure.
  EXPECT_FALSE(StartEngine(1, 0, 0, "", 4));
  EXPECT_EQ(CurrentEngineNumber(), 4);
  // Text still goes to the driver of the failed engine.
  SpeakText("x");
  EXPECT_EQ(log_, (std::vector<std::string>{"sapi4 start 1 0 0 ", "sapi4 speak x"}));
}

TEST_F(EngineSwitchTest, StartReturnsOnlyAfterTheQueueIsSilent) {
  Install(true, 2);
  EXPECT_TRUE(StartEngine(1, 0, 0, "", 5));
  EXPECT_EQ(log_, (std::vector<std::string>{"sapi5 start 1 0 0 ", "sapi5 busy queue",
                                            "sapi5 busy queue", "sapi5 busy queue"}));
}

// In an empty drive C (no library, voice or data files) the Portuguese engine cannot start.
TEST_F(EngineSwitchTest, PortugueseEngineWithoutItsFilesFailsToStart) {
  test_support::TempHome home;
  // Removes the fake so that the Portuguese kind is no longer faked and has to find its files.
  UseEngineDriverForTests(EngineKind::kPortuguese, nullptr);
  EXPECT_FALSE(StartEngine(1, 0, 0, "", 3));
  EXPECT_EQ(CurrentEngineNumber(), 3);
  EXPECT_FALSE(IsSpeaking(speech::BusyScope::kQueueAndAudio));
}

}  // namespace
}  // namespace speech
