// Programs started with an id (EXECUTA ... $id, PROCESSO ESPERA, PROCESSO TERMINA), file
// locks (TRAVA, DESTRAVA), and the end on a signal from outside, with real programs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.hpp"
#include "interpreter/run_end.hpp"
#include "platform/files/path_lock.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/process/child_process.hpp"
#include "tests/commands/command_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <typename Test>
bool Eventually(Test test, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (test()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return test();
}

// A process that exists and is not a zombie.
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class ProgramHandleTest : public command_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    home_->Write("config/oraven/Oraven.ini", "[ORAVEN]\r\nTEMPOESPERAPROGVOLTAR=0\r\n");
  }
  void WriteScript(const std::string& name, const std::string& body) {
    WriteC(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(C(name), fs::perms::owner_all, fs::perm_options::add);
  }
  // The number a script wrote into a file of drive C, once it is there.
  pid_t PidFrom(const std::string& name) {
    pid_t pid = 0;
    Eventually([&] {
      std::ifstream in(C(name));
      std::string text;
      return std::getline(in, text) && in.good() && (pid = std::stoi(text)) > 0;
    });
    return pid;
  }
  // The lock file that a path's lock uses.
  std::string LockFileOf(const std::string& script_path) {
    auto file = platform::PathLockFile(platform::MapPath(script_path));
    EXPECT_TRUE(file.ok());
    return file.ok() ? *file : std::string();
  }
  // Whether another process could take the lock now (flock(1) without waiting).
  static bool OthersCanLock(const std::string& lock_file) {
    return std::system(("flock -n '" + lock_file + "' true").c_str()) == 0;
  }
};

TEST_F(ProgramHandleTest, TheIdReadsAsItWasGivenAndBadLinesFail) {
  const struct {
    std::string line;
    bool fails;
  } cases[] = {
      {R"(EXECUTA "true" $id &)", false},
      {R"(EXECUTA "true" $id &&&)", false},
      {R"(EXECUTA "true" $id)", false},
      {R"(EXECUTA "true" x &)", true},  // without "$" it stays the junk it always was
      {R"(EXECUTA "true" $id x &)", true},
      {R"(EXECUTA "true" $ &)", true},
      {"PROCESSO", true},
      {"PROCESSO ESPERA 1 0", true},
      {"PROCESSO ESPERA 1 -5 $r", true},
      {"PROCESSO ESPERA \"um\" 0 $r", true},
      {"PROCESSO ESPERA 1 0 $r x", true},
      {"PROCESSO TERMINA", true},
      {"PROCESSO TERMINA 1 2", true},
      {"PROCESSO PARA 1", true},
      {"PROCESSO TERMINA 0", false},
      {"PROCESSO TERMINA 1", false},  // not ours: nothing is done to it
  };
  for (const auto& c : cases) EXPECT_EQ(Fails(c.line), c.fails) << c.line;
  EXPECT_TRUE(Alive(1));
}

// PROCESSO TERMINA reaches what the program left in its group, even after the program itself
// ended, and forces what ignores the request.
TEST_F(ProgramHandleTest, StopEndsTheWholeGroupAndForcesWhatIgnoresTheRequest) {
  const struct {
    std::string body;
    bool leader_ends_first;  // waited for before the stop: the stop finds only what it left
    std::string status;
  } cases[] = {
      {"sleep 300 & echo $! > neto.pid; wait", false, "143"},
      {"trap '' TERM; sleep 300 & echo $! > neto.pid; wait", false, "137"},
      {"sleep 300 & echo $! > neto.pid", true, "0"},
  };
  for (const auto& c : cases) {
    fs::remove(C("neto.pid"));
    WriteScript("grupo.sh", c.body);
    ASSERT_FALSE(Fails(R"(EXECUTA "c:\grupo.sh" $p &)"));
    const pid_t grandchild = PidFrom("neto.pid");
    ASSERT_GT(grandchild, 0) << c.body;
    ASSERT_TRUE(Alive(grandchild));
    if (c.leader_ends_first) {
      // The file is written before the shell ends: a stop sent at once could still find it.
      ASSERT_FALSE(Fails("PROCESSO ESPERA $p 60000 $r"));
      ASSERT_EQ(Var("$R"), c.status) << c.body;
      ASSERT_TRUE(Alive(grandchild));
    }
    ASSERT_FALSE(Fails("PROCESSO TERMINA $p"));
    EXPECT_FALSE(Alive(grandchild)) << c.body;
    ASSERT_FALSE(Fails("PROCESSO ESPERA $p 0 $r"));
    EXPECT_EQ(Var("$R"), c.status) << c.body;
  }
}

TEST_F(ProgramHandleTest, AProgramStartedWithoutAnIdIsNotOursToWaitForOrStop) {
  const auto before = platform::RunningChildren();
  ASSERT_FALSE(Fails(R"(EXECUTA "sleep 300" &)"));
  pid_t started = 0;
  for (pid_t pid : platform::RunningChildren()) {
    if (std::find(before.begin(), before.end(), pid) == before.end()) started = pid;
  }
  ASSERT_GT(started, 0);
  SetVar("$P", std::to_string(started));
  ASSERT_FALSE(Fails("PROCESSO ESPERA $p 100 $r"));
  EXPECT_EQ(Var("$R"), "-3");
  ASSERT_FALSE(Fails("PROCESSO TERMINA $p"));
  EXPECT_TRUE(Alive(started));
  kill(started, SIGKILL);
}

TEST_F(ProgramHandleTest, AWaitEndsOnEscAndDropsOtherKeys) {
  ASSERT_FALSE(Fails(R"(EXECUTA "sleep 300" $p &)"));
  console::QueueKeyByte('a');
  console::QueueKeyByte(0);
  console::QueueKeyByte(72);  // Up: an extended key goes whole
  console::QueueKeyByte(27);
  console::QueueKeyByte('z');
  ASSERT_FALSE(Fails("PROCESSO ESPERA $p 600000 $r"));
  EXPECT_EQ(Var("$R"), "-2");
  EXPECT_EQ(console::QueuedKeyCount(), 1);  // the key after Esc is left for the script
  ASSERT_FALSE(Fails("PROCESSO TERMINA $p"));
}

TEST_F(ProgramHandleTest, ALockKeepsOthersOutUntilReleasedWhateverTheSpelling) {
  fs::create_directories(C("pasta"));
  const std::string lock_file = LockFileOf("c:\\lista.tlv");
  for (const char* same : {"C:\\LISTA.TLV", "c:/pasta/../lista.tlv", "c:\\Lista.tlv"}) {
    EXPECT_EQ(LockFileOf(same), lock_file) << same;
  }
  EXPECT_NE(LockFileOf("c:\\lista.tlv.tmp"), lock_file);
  EXPECT_TRUE(OthersCanLock(lock_file));
  ASSERT_FALSE(Fails(R"(TRAVA "c:\lista.tlv")"));
  EXPECT_FALSE(OthersCanLock(lock_file));
  ASSERT_FALSE(Fails(R"(TRAVA "C:\LISTA.TLV")"));  // held already: no wait on ourselves
  ASSERT_FALSE(Fails(R"(DESTRAVA "c:\Lista.tlv")"));
  EXPECT_TRUE(OthersCanLock(lock_file));
  EXPECT_FALSE(Fails(R"(DESTRAVA "c:\lista.tlv")"));  // not held: nothing to do
  ASSERT_FALSE(Fails(R"(TRAVA "c:\lista.tlv")"));
  interpreter::RunEndHooks(*state_);  // the end of the run releases every lock
  EXPECT_TRUE(OthersCanLock(lock_file));
  for (const char* bad : {"TRAVA", "TRAVA \"\"", "DESTRAVA", "TRAVA \"c:\\x\" y"}) {
    EXPECT_TRUE(Fails(bad)) << bad;
  }
}

TEST_F(ProgramHandleTest, ALockHeldElsewhereIsWaitedForAndEscGivesUp) {
  const std::string lock_file = LockFileOf("c:\\favoritos.tlv");
  ASSERT_FALSE(Fails("EXECUTA \"flock " + lock_file + " sleep 300\" $h &"));
  ASSERT_TRUE(Eventually([&] { return !OthersCanLock(lock_file); }));
  console::QueueKeyByte(27);
  EXPECT_TRUE(Fails(R"(TRAVA "c:\favoritos.tlv")"));
  ASSERT_FALSE(Fails("PROCESSO TERMINA $h"));
  EXPECT_FALSE(Fails(R"(TRAVA "c:\favoritos.tlv")"));
  EXPECT_FALSE(OthersCanLock(lock_file));
}

}  // namespace
