// SENSOR on a simulated parallel port whose status byte the test sets, SINTCONFIG
// switching between the built-in voice and an engine, and HANDLE without a window.
#include "commands/environment_commands.hpp"
#include "commands/sensor_commands.hpp"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/speech_front.hpp"
#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;
using testing_support::W;

// A port whose status byte the test sets for each data byte written; `idle` otherwise.
class SimulatedPort : public platform::PortIo {
 public:
  // Every write is logged with its address. Only a write to the data address changes the byte that
  // later status reads are looked up by.
  void Out(uint16_t address, uint8_t value) override {
    writes.emplace_back(address, value);
    if (address == platform::kPortData) data_ = value;
  }
  // A status read is answered from the table entry for the last data byte, or `idle` if there is
  // none. Any other address reads 0xFF.
  uint8_t In(uint16_t address) override {
    if (address != platform::kPortStatus) return 0xFF;
    const auto found = status_by_data.find(data_);
    return found == status_by_data.end() ? idle : found->second;
  }
  // The status line `line` differs from idle while row `row` (0..7) is driven low.
  void Flip(int row, uint8_t line) {
    // Row r drives only its own bit low: row 0 gives 0x7F, row 2 gives 0xDF and row 7 gives 0xFE.
    // XOR onto an existing entry lets two lines of one row combine, and flipping the same line
    // twice cancels it.
    const auto data = static_cast<uint8_t>(~(0x80 >> row));
    const auto found = status_by_data.find(data);
    status_by_data[data] = (found == status_by_data.end() ? idle : found->second) ^ line;
  }

  uint8_t idle = 0x7F;
  std::map<uint8_t, uint8_t> status_by_data;
  std::vector<std::pair<uint16_t, uint8_t>> writes;

 private:
  // Starts at 0xFF, so a status read before any data write uses the entry for 0xFF.
  uint8_t data_ = 0xFF;
};

class SensorTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ReopenPort();
  }
  // The next SENSOR opens a fresh port in the state of `setup_` and takes its baseline.
  void ReopenPort() {
    // The opener copies `setup_` at each open. Changes to `setup_` therefore reach only ports
    // opened afterwards, while `port_` reaches the one already open. Failure returns error code 2
    // and counts as an open.
    commands::SetSensorPortOpener([this]() -> platform::Result<std::unique_ptr<platform::PortIo>> {
      ++opens_;
      if (!available_) return platform::Error::WithCode(2, "no port");
      auto port = std::make_unique<SimulatedPort>(setup_);
      port_ = port.get();
      return std::unique_ptr<platform::PortIo>(std::move(port));
    });
  }
  void TearDown() override {
    // The lambda captures this fixture, so it is removed before the fixture goes away.
    commands::SetSensorPortOpener(nullptr);
    CommandTest::TearDown();
  }

  std::string Read() {
    // Presetting S to "x" makes it visible that SENSOR overwrote the value.
    SetVar("S", "x");
    EXPECT_FALSE(Fails("SENSOR S"));
    return Var("S");
  }

  SimulatedPort setup_;  // the port's state when it is opened
  SimulatedPort* port_ = nullptr;
  bool available_ = true;
  int opens_ = 0;
};

TEST_F(SensorTest, TheFirstChangedSwitchInRowOrder) {
  struct Flipped {
    int row;
    uint8_t line;
  };
  struct Case {
    const char* name;
    std::vector<Flipped> flipped;
    const char* first;
  };
  const Case cases[] = {
      {"nothing differs from the baseline", {}, "0"},
      {"row 2, line 0x20", {{2, 0x20}}, "11"},
      {"row 0, line 0x80", {{0, 0x80}}, "1"},
      {"row 7, line 0x10", {{7, 0x10}}, "32"},
      {"the lower row wins", {{6, 0x20}, {1, 0x80}}, "5"},
      {"within a row, 0x40 before 0x10", {{3, 0x10}, {3, 0x40}}, "14"},
      {"the low status lines are not switches", {{0, 0x0F}, {4, 0x01}}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup_ = SimulatedPort();
    for (const Flipped& f : c.flipped) setup_.Flip(f.row, f.line);
    ReopenPort();
    EXPECT_EQ(Read(), c.first);
  }
}

TEST_F(SensorTest, BaselineOnceThenARowScanPerRead) {
  EXPECT_EQ(Read(), "0");
  ASSERT_NE(port_, nullptr);
  using W = std::vector<std::pair<uint16_t, uint8_t>>;
  // The baseline is one pair of writes: 255 to 0x37A, then 1 to 0x378. Each row scan repeats the
  // 255 write and then sends the row's data byte.
  W expected = {{0x37A, 255}, {0x378, 1}};  // the baseline
  for (int row = 0; row < 8; ++row) {
    expected.push_back({0x37A, 255});
    expected.push_back({0x378, static_cast<uint8_t>(~(0x80 >> row))});
  }
  EXPECT_EQ(port_->writes, expected);
  port_->writes.clear();
  port_->Flip(2, 0x20);  // a switch closes while the port is open
  EXPECT_EQ(Read(), "11");
  // 16 writes are 8 rows × 2, so the open port's baseline is kept between reads. The single open
  // confirms the port is not reopened.
  EXPECT_EQ(port_->writes.size(), 16u);  // no second baseline
  EXPECT_EQ(opens_, 1);
}

TEST_F(SensorTest, AStatusDifferingAtTheBaselineShowsInTheFirstRow) {
  setup_.idle = 0x00;
  setup_.status_by_data[1] = 0x20;  // the baseline is read with data 1
  EXPECT_EQ(Read(), "3");           // so every row differs on line 0x20
}

TEST_F(SensorTest, WithoutAPortTheMessageAndZeroAndTheNextReadTriesAgain) {
  available_ = false;
  EXPECT_EQ(Read(), "0");
  EXPECT_EQ(Read(), "0");
  EXPECT_EQ(Screen(), W("inpout32.dll não disponível.\ninpout32.dll não disponível."));
  // Each failed read shows the message again and calls the opener again.
  EXPECT_EQ(opens_, 2);
  available_ = true;
  setup_.Flip(0, 0x40);
  EXPECT_EQ(Read(), "2");
  // A missing variable and a number operand are both operand faults.
  EXPECT_TRUE(Fails("SENSOR"));
  EXPECT_TRUE(Fails("SENSOR 5"));
}

class HandleTest : public CommandTest {};

TEST_F(HandleTest, IsZeroWithoutAWindow) {
  SetVar("H", "x");
  // Words after the variable are ignored.
  EXPECT_FALSE(Fails("HANDLE H sobra ignorada"));
  EXPECT_EQ(Var("H"), "0");
  EXPECT_TRUE(Fails("HANDLE"));
}

class SintconfigTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The engine section and the speed of 4 given here decide what mode 2 picks and what step the
    // -1 operands leave.
    home_->Write("config/oraven/Oraven.ini",
                 "[TRADUTOR]\r\nSAPI=S\r\nVELOCIDADE=4\r\n"
                 "[SERVFALA]\r\nTIPOSAPI=5\r\nVOZ=1\r\nVELOCIDADE=-2\r\nTOM=\r\n");
  }
  void TearDown() override {
    // Speech is reset to the built-in voice so that the engine choice does not leak into later
    // tests.
    console::ReconfigureSpeech(3, console::EngineUse::kBuiltIn, 5, 0, 0, 0);
    CommandTest::TearDown();
  }
};

TEST_F(SintconfigTest, SwitchesBetweenTheBuiltInVoiceAndTheEngine) {
  EXPECT_FALSE(Fails("SINTCONFIG 1 -1 -1 -1 -1 -1"));
  EXPECT_TRUE(console::EngineActive());
  // With -1 in the other five operands the speed step reads 4, and switching back to mode 0 keeps
  // it.
  EXPECT_EQ(console::SpeedStep(), 4);
  EXPECT_FALSE(Fails("SINTCONFIG 0 -1 -1 -1 -1 -1"));
  EXPECT_FALSE(console::EngineActive());
  EXPECT_EQ(console::SpeedStep(), 4);
  EXPECT_FALSE(Fails("SINTCONFIG 2 2 5 1 0 0 resto ignorado"));  // SAPI=S: the engine
  EXPECT_TRUE(console::EngineActive());
  EXPECT_EQ(console::SpeedStep(), 2);
  EXPECT_FALSE(Fails("SINTCONFIG 0 -1 -1 -1 -1 -1"));
  EXPECT_FALSE(console::EngineActive());
}

TEST_F(SintconfigTest, OperandFaultsChangeNothing) {
  ASSERT_FALSE(Fails("SINTCONFIG 1 -1 -1 -1 -1 -1"));
  // The faults are no operands, five operands, mode 3, mode -1, a non-numeric mode and a
  // non-numeric second operand.
  const char* failing[] = {
      "SINTCONFIG",
      "SINTCONFIG 1 -1 -1 -1 -1",
      "SINTCONFIG 3 -1 -1 -1 -1 -1",
      "SINTCONFIG -1 -1 -1 -1 -1 -1",
      "SINTCONFIG x -1 -1 -1 -1 -1",
      "SINTCONFIG 1 depressa -1 -1 -1 -1",
  };
  for (const char* line : failing) EXPECT_TRUE(Fails(line)) << line;
  // The engine chosen before the faults is still active.
  EXPECT_TRUE(console::EngineActive());
}

TEST(SintconfigProgram, SpeechGoesOnInTheBuiltInVoice) {
  testing_support::TempDir dir;
  const std::string script = dir.Write(
      "sint.rot", "ESCREVE \"antes\"\nSINTCONFIG 0 -1 -1 -1 -1 -1\nESCREVE \"depois 12\"\n");
  const auto run = testing_support::RunRotalino(
      script, "", {}, {},
      "[TRADUTOR]\r\nSAPI=S\r\nVELOCIDADE=3\r\n[SERVFALA]\r\nTIPOSAPI=5\r\nVOZ=1\r\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  // Each spoken line is logged with a "T" prefix. Both texts are spoken even after the switch to
  // the built-in voice, and the end-of-script line is spoken but not shown on screen.
  EXPECT_EQ(run.speech, "T antes\nT depois 12\nT Fim do script\n");
  EXPECT_EQ(run.screen, "antes\ndepois 12\n");
}

}  // namespace
