// MSAA on a scripted accessibility backend: the event ring, the fields CHECA and CAPTURA read,
// the state texts, a role of 0, and the sub-command faults.
#include "commands/accessibility_commands.hpp"

#include <deque>
#include <map>
#include <string>

#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;
using platform::AccessibleEvent;
using platform::AccessibleEventKind;
using platform::AccessibleInfo;
using testing_support::W;

// Objects by token; events are queued by the test and delivered when asked.
class ScriptedAccessibility : public platform::Accessibility {
 public:
  // The sink is kept until StopEvents and used only while listening.
  void StartEvents(std::function<void(const AccessibleEvent&)> sink) override {
    sink_ = std::move(sink);
    listening = true;
  }
  void StopEvents() override { listening = false; }
  // Events are delivered in the order they were queued. Those delivered while not listening are
  // discarded, not kept for later.
  void DeliverEvents() override {
    while (!pending.empty()) {
      if (listening) sink_(pending.front());
      pending.pop_front();
    }
  }
  // A token with no object stands for an object that has gone.
  std::optional<AccessibleInfo> DescribeEventObject(uint64_t token) override {
    const auto found = objects.find(token);
    if (found == objects.end()) return std::nullopt;
    return found->second;
  }
  // The point asked for is recorded, and `at_point` is empty unless a test sets it.
  std::optional<AccessibleInfo> DescribeObjectAt(int x, int y) override {
    asked_at = {x, y};
    return at_point;
  }

  // Focus only queues the event; it reaches the sink when DeliverEvents runs.
  void Focus(uint64_t token) { pending.push_back({AccessibleEventKind::kFocus, token}); }

  bool listening = false;
  std::deque<AccessibleEvent> pending;
  std::map<uint64_t, AccessibleInfo> objects;
  std::optional<AccessibleInfo> at_point;
  platform::Point asked_at;

 private:
  std::function<void(const AccessibleEvent&)> sink_;
};

// A role of 0 gets an empty role text. Every other role shares one text, and the default area is 1
// 2 3 4.
AccessibleInfo Object(int role, std::string name, std::string value = "",
                      std::optional<platform::ScreenRect> where = platform::ScreenRect{1, 2, 3, 4}) {
  AccessibleInfo info;
  info.role = role;
  info.role_text = role == 0 ? "" : W("botão de comando");
  info.name = std::move(name);
  info.value = std::move(value);
  info.location = where;
  return info;
}

class MsaaTest : public CommandTest {
 protected:
  // The backend is handed over to the commands, and the test keeps only a raw pointer to script
  // it.
  void SetUp() override {
    CommandTest::SetUp();
    auto backend = std::make_unique<ScriptedAccessibility>();
    a11y_ = backend.get();
    commands::UseAccessibility(std::move(backend));
  }
  void TearDown() override {
    // The backend is removed before the base fixture tears down.
    commands::UseAccessibility(nullptr);
    CommandTest::TearDown();
  }
  std::string Checa() {
    EXPECT_FALSE(Fails("MSAA CHECA V"));
    return Var("V");
  }
  // name|code|role text|state|value|left top width height
  std::string Fields() {
    EXPECT_FALSE(Run({"MSAA NOME N", "MSAA CODIGO C", "MSAA TIPO T", "MSAA ESTADO E",
                      "MSAA VALOR L", "MSAA AREA A B X Y"})
                     .failed);
    return Var("N") + "|" + Var("C") + "|" + Var("T") + "|" + Var("E") + "|" + Var("L") + "|" +
           Var("A") + " " + Var("B") + " " + Var("X") + " " + Var("Y");
  }

  ScriptedAccessibility* a11y_ = nullptr;
};

TEST_F(MsaaTest, EventsAreReadInOrderWithTheirObjects) {
  a11y_->objects[1] = Object(43, "OK");
  a11y_->objects[2] = Object(42, "Nome", "Ana", platform::ScreenRect{10, 20, 300, 24});
  EXPECT_FALSE(Fails("MSAA MONITORA"));
  // Each CHECA takes the next event and loads its object's fields, and it gives "0" once none is
  // left.
  EXPECT_EQ(Checa(), "0");  // nothing has happened yet
  a11y_->Focus(1);
  a11y_->Focus(2);
  EXPECT_EQ(Checa(), "1");
  // The state field is empty because the object is neither checked nor unavailable.
  EXPECT_EQ(Fields(), W("OK|43|botão de comando|||1 2 3 4"));
  EXPECT_EQ(Checa(), "1");
  EXPECT_EQ(Fields(), W("Nome|42|botão de comando||Ana|10 20 300 24"));
  EXPECT_EQ(Checa(), "0");
}

TEST_F(MsaaTest, StateTexts) {
  struct Case {
    bool checked, unavailable;
    const char* text;
  };
  const Case cases[] = {{false, false, ""},
                        {true, false, "marcado"},
                        {false, true, "indisponível"},
                        {true, true, "indisponível"}};
  ASSERT_FALSE(Fails("MSAA MONITORA"));
  uint64_t token = 0;
  for (const Case& c : cases) {
    AccessibleInfo info = Object(44, "Aceito");
    info.checked = c.checked;
    info.unavailable = c.unavailable;
    // Each case uses a fresh token, so each one is a new event with its own object.
    a11y_->objects[++token] = info;
    a11y_->Focus(token);
    EXPECT_EQ(Checa(), "1");
    EXPECT_FALSE(Fails("MSAA ESTADO E"));
    EXPECT_EQ(Var("E"), W(c.text)) << c.checked << c.unavailable;
  }
}

TEST_F(MsaaTest, AGoneObjectGivesZeroAndARoleOfZeroClearsTheFields) {
  ASSERT_FALSE(Fails("MSAA MONITORA"));
  a11y_->objects[1] = Object(43, "OK", "v");
  a11y_->objects[3] = Object(0, "ignorado", "ignorado", std::nullopt);
  a11y_->Focus(1);
  a11y_->Focus(2);  // no such object any more
  a11y_->Focus(3);
  EXPECT_EQ(Checa(), "1");
  EXPECT_EQ(Checa(), "0");
  // The event with no object still uses up an event, but it leaves the previous fields as they
  // were.
  EXPECT_EQ(Fields(), W("OK|43|botão de comando||v|1 2 3 4"));  // untouched by the failure
  EXPECT_EQ(Checa(), "1");
  // The role-0 object empties the name, role text and value and sets the code to 0. Its area is
  // absent, so the old one stays.
  EXPECT_EQ(Fields(), "|0||||1 2 3 4");  // the area stays from the last object that had one
}

TEST_F(MsaaTest, AFullRingKeepsTheNewestEvents) {
  ASSERT_FALSE(Fails("MSAA MONITORA"));
  for (uint64_t token = 1; token <= 150; ++token) {
    a11y_->objects[token] = Object(43, "b" + std::to_string(token));
    // 150 events are queued before any is read.
    a11y_->Focus(token);
  }
  int read = 0;
  while (Checa() == "1") {
    if (++read == 1) {
      // Only the first event read has its name saved.
      EXPECT_FALSE(Fails("MSAA NOME F"));
    }
  }
  // Of 150 events, 99 are read and the first is b52, so tokens 1 to 51 were dropped and the newest
  // 99 kept.
  EXPECT_EQ(read, 99);
  EXPECT_EQ(Var("F"), "b52");
}

TEST_F(MsaaTest, FimStopsCollectingButKeepsWhatArrived) {
  ASSERT_FALSE(Fails("MSAA MONITORA"));
  a11y_->objects[1] = Object(43, "OK");
  a11y_->Focus(1);
  EXPECT_FALSE(Fails("MSAA FIM"));
  // After FIM the scripted backend drops this event while not listening, so a new MONITORA does
  // not bring it back.
  a11y_->Focus(1);  // after FIM: not collected
  EXPECT_EQ(Checa(), "0");
  EXPECT_FALSE(Fails("MSAA MONITORA"));
  a11y_->Focus(1);
  EXPECT_EQ(Checa(), "1");
}

TEST_F(MsaaTest, CapturaReadsTheObjectAtAPointWhenThereIsOne) {
  SetVar("X", "30");
  // With X at 30, the arguments ask for point (30, 35). Nothing is there, so the fields keep their
  // initial values: code 0 and area 0 0 0 0.
  EXPECT_FALSE(Fails("MSAA CAPTURA X (X + 5)"));  // nothing there: the fields stay
  EXPECT_EQ(a11y_->asked_at.x, 30);
  EXPECT_EQ(a11y_->asked_at.y, 35);
  EXPECT_EQ(Fields(), "|0||||0 0 0 0");
  a11y_->at_point = Object(45, W("Opção"), "", platform::ScreenRect{5, 6, 7, 8});
  EXPECT_FALSE(Fails("MSAA CAPTURA 1 2"));
  EXPECT_EQ(Fields(), W("Opção|45|botão de comando|||5 6 7 8"));
}

TEST_F(MsaaTest, SpellingsAndFaults) {
  a11y_->at_point = Object(43, "OK");
  ASSERT_FALSE(Fails("MSAA CAPTURA 1 1"));
  // A lower-case command and an accented sub-command name are both accepted.
  EXPECT_FALSE(Fails("msaa código C"));
  EXPECT_EQ(Var("C"), "43");
  // An extra word after the variable name is ignored.
  EXPECT_FALSE(Fails("MSAA Nome N sobra"));
  const char* failing[] = {
      "MSAA",      "MSAA OUTRO",      "MSAA CHECA",      "MSAA CAPTURA 1",
      "MSAA CAPTURA x 1", "MSAA AREA A B C", "MSAA NOME", "MSAA VALOR 3",
  };
  // The failing lines include missing arguments, an unknown sub-command, an AREA with three names
  // and a number where a variable name goes.
  for (const char* line : failing) EXPECT_TRUE(Fails(line)) << line;
}

// This test uses the real backend and a fresh state, not the scripted fixture.
TEST(MsaaWithoutABus, MonitorsQuietlyAndFindsNothing) {
  // The real backend on a host whose environment names no bus: no failure, no event.
  test_support::TempHome home;
  home.Unset("DBUS_SESSION_BUS_ADDRESS");
  home.Unset("AT_SPI_BUS_ADDRESS");
  // The runtime folder points into the temporary home, so the backend finds no bus there.
  home.Set("XDG_RUNTIME_DIR", home.Path("run"));
  commands::UseAccessibility(platform::CreateAccessibility());
  interpreter::State& state = testing_support::FreshState();
  EXPECT_FALSE(testing_support::RunLines(state, {"MSAA MONITORA", "MSAA CHECA V",
                                                 "MSAA CAPTURA 10 10", "MSAA CODIGO C",
                                                 "MSAA FIM"})
                   .failed);
  EXPECT_EQ(testing_support::Var(state, "V"), "0");
  EXPECT_EQ(testing_support::Var(state, "C"), "0");
  // The backend is reset so that later tests do not inherit the real one.
  commands::UseAccessibility(nullptr);
}

}  // namespace
