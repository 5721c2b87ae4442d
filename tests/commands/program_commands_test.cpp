// EXECUTA, EXISTEPROG, ENVIACMD, LE CONSOLE and CMD with real programs (sh, cat, sleep,
// links standing for the environment's programs), in a temporary drive C that is also the
// current folder.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.hpp"
#include "commands/program_commands.hpp"
#include "platform/process/child_process.hpp"
#include "platform/process/piped_program.hpp"
#include "platform/process/program_launch.hpp"
#include "tests/commands/command_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::W;

// Polls `test` every 10 ms until it holds or `limit` passes, then calls it once more, so a
// condition that turns true right at the deadline still counts.
template <typename Test>
bool Eventually(Test test, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (test()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return test();
}

// Counts the entries of /proc/self/fd; any descriptor the listing itself holds is counted alike on
// every call, so only the difference between two counts means anything.
int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// Children of this process that ended and were not reaped.
int Zombies() {
  int count = 0;
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Skips entries that are not process ids, such as self.
    if (name.empty() || name[0] < '0' || name[0] > '9') continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name sits in parentheses and may itself hold blanks or ')', so the fields are
    // read after the last ')': from "812 (sleep) Z 700 ..." the text from close + 2 is "Z 700
    // ...", which gives state Z and parent 700.
    const size_t close = line.rfind(')');
    // Lines too short to hold a state and a parent after the name are skipped.
    if (close == std::string::npos || close + 4 >= line.size()) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state, ppid;
    fields >> state >> ppid;
    if (state == "Z" && ppid == parent) ++count;
  }
  return count;
}

class ProgramCommandsTest : public command_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // No pause after a program returns: the tests wait for what they check.
    home_->Write("config/oraven/Oraven.ini", "[ORAVEN]\r\nTEMPOESPERAPROGVOLTAR=0\r\n");
  }
  void TearDown() override {
    // Closes any piped program a test left running, such as cat or fala.sh waiting on its input,
    // so it does not reach the next test.
    platform::CurrentPipedProgram().Close();
    CommandTest::TearDown();
  }

  // An executable shell script in drive C.
  void WriteScript(const std::string& name, const std::string& body) {
    WriteC(name, "#!/bin/sh\n" + body + "\n");
    // Adds owner read, write and execute so that the script can be started directly through its #!
    // line.
    fs::permissions(C(name), fs::perms::owner_all, fs::perm_options::add);
  }
  bool FileHas(const std::string& name, const std::string& text) {
    // Polls because programs started with & run on their own; the whole content must match, not
    // just a part of it.
    return Eventually([&] { return fs::exists(C(name)) && ReadC(name) == text; });
  }
  // LE CONSOLE until the piped program's output holds `wanted` (or the time is up).
  std::string ReadConsoleUntil(const std::string& wanted) {
    std::string all;
    Eventually([&] {
      // LE CONSOLE gives only what is new since the last read, so each read is appended; a failing
      // read ends the polling, and whatever was gathered is returned.
      if (Fails("LE CONSOLE $saida")) return true;
      all += Var("$SAIDA");
      return all.find(wanted) != std::string::npos;
    });
    return all;
  }
};

// Blanks and tabs separate arguments. Quotes group text and are dropped, even inside an argument.
// "" makes an empty argument, an unclosed quote runs to the end, and a backslash before a blank
// stays in the text.
TEST(CommandLineTest, SplitsByTheWindowsRules) {
  const struct {
    std::string_view text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"  a   b\tc ", {"a", "b", "c"}},
      {"-O \"c:\\telvi\\listas\\x y.tmp\" http://h/p", {"-O", "c:\\telvi\\listas\\x y.tmp", "http://h/p"}},
      {"--user-agent=\"Mozilla 5\" -q", {"--user-agent=Mozilla 5", "-q"}},
      {"\"\" vazio", {"", "vazio"}},
      {"\"sem fim", {"sem fim"}},
      {"c:\\pasta\\ fim", {"c:\\pasta\\", "fim"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.text), c.arguments) << c.text;
  }
}

TEST_F(ProgramCommandsTest, DriveLetterArgumentsBecomeHostPathsOthersPassAsTheyAre) {
  fs::create_directories(C("telvi/listas"));
  EXPECT_EQ(platform::HostArgument("c:\\telvi\\listas\\x.tmp"), C("telvi/listas/x.tmp"));
  EXPECT_EQ(platform::HostArgument("C:/TELVI/listas"), C("telvi/listas"));
  for (std::string_view unchanged : {"-d=c:\\telvi", "http://h/c:\\x", "c:", "-", "relativo\\x"}) {
    EXPECT_EQ(platform::HostArgument(unchanged), std::string(unchanged));
  }
  EXPECT_EQ(platform::HostArgument(W("ação")), "ação");  // UTF-8 for the host
}

TEST_F(ProgramCommandsTest, ShownAndHiddenStartsRunInTheCurrentFolderWithMappedArguments) {
  WriteScript("eco.sh", "printf '%s|' \"$@\" > \"$1.args\"; pwd > \"$1.pwd\"");
  fs::create_directories(C("sub"));
  ASSERT_EQ(chdir(C("sub").c_str()), 0);
  ASSERT_FALSE(Fails(R"(EXECUTA "c:\eco.sh c:\sub\um ""dois tres"" -d=c:\x" &)"));
  EXPECT_TRUE(FileHas("sub/um.args", C("sub/um") + "|dois tres|-d=c:\\x|"));
  EXPECT_TRUE(FileHas("sub/um.pwd", C("sub") + "\n"));
  ASSERT_FALSE(Fails(R"(EXECUTA "c:\eco.sh c:\sub\dois" &&)"));
  EXPECT_TRUE(FileHas("sub/dois.args", C("sub/dois") + "|"));
}

TEST_F(ProgramCommandsTest, AQuotedProgramPathWithBlanksTakesTheRestAsParameters) {
  fs::create_directories(C("meus programas"));
  WriteScript("meus programas/Grava Tudo.sh", "printf '%s|' \"$@\" > resultado");
  // The doubled quotes put the quoted program path first, and it matches Grava Tudo.sh regardless
  // of case. The two blanks before a count as one separator, and resultado lands in the current
  // folder, drive C.
  ASSERT_FALSE(Fails(R"(EXECUTA """c:\meus programas\grava tudo.sh""  a  ""b c""" &)"));
  EXPECT_TRUE(FileHas("resultado", "a|b c|"));
}

TEST_F(ProgramCommandsTest, AProgramThatCannotBeStartedFailsTheCommandInEveryMode) {
  WriteC("texto.txt", "nada");
  // A missing path, an unknown bare name, a text file that is not executable, an empty name and an
  // extra operand each fail, across the modes none, &, && and &&&.
  for (std::string_view line :
       {R"(EXECUTA "c:\nao\existe.exe")", R"(EXECUTA "programa-que-nao-existe-42" &)",
        R"(EXECUTA "c:\nao\existe" &&)", R"(EXECUTA "programa-que-nao-existe-42" &&&)",
        R"(EXECUTA "c:\texto.txt" &&&)", R"(EXECUTA "" &)", R"(EXECUTA "true" x &)"}) {
    EXPECT_TRUE(Fails(line)) << line;
  }
}

TEST_F(ProgramCommandsTest, TextsOverTheLimitFailWithAMessageAndStartNothing) {
  SetVar("$longo", "true " + std::string(512, 'x'));
  // The passing text below is 516 characters in all, so the 511 bound falls on the part after the
  // program name: 512 x fails with the message, and 511 x runs.
  EXPECT_TRUE(Fails("EXECUTA $longo &"));
  EXPECT_NE(Screen().find("511 caracteres"), std::string::npos);
  SetVar("$justo", "true " + std::string(511, 'x'));
  EXPECT_FALSE(Fails("EXECUTA $justo &"));
}

TEST_F(ProgramCommandsTest, WithoutAWindowModeZeroWaitsUntilTheProgramEnds) {
  WriteScript("lento.sh", "sleep 0.5; echo pronto > feito");
  ASSERT_FALSE(Fails(R"(EXECUTA "c:\lento.sh")"));
  EXPECT_EQ(ReadC("feito"), "pronto\n");  // no waiting here: it was done before EXECUTA ended
}

TEST_F(ProgramCommandsTest, ModeZeroWaitsTheReturnTimeOfTheSettings) {
  home_->Write("config/oraven/Oraven.ini", "[ORAVEN]\r\nTEMPOESPERAPROGVOLTAR=300\r\n");
  WriteScript("marca.sh", "date +%s%N > fim");
  ASSERT_FALSE(Fails(R"(EXECUTA "c:\marca.sh")"));
  const auto ended_ns = std::stoll(ReadC("fim"));
  const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // date +%s%N wrote nanoseconds since the epoch as the script ended; checking for 250 of the 300
  // ms leaves a margin between that clock reading and this one.
  EXPECT_GE(now_ns - ended_ns, 250'000'000);  // at least the setting's pause followed the end
}

TEST_F(ProgramCommandsTest, AWebAddressOpensWithTheDefaultHandler) {
  // xdg-open outside a desktop session hands addresses to $BROWSER.
  WriteScript("navegador.sh", "echo \"$1\" > \"$(dirname \"$0\")/aberto\"");
  home_->Set("BROWSER", C("navegador.sh"));
  // An empty DISPLAY means there is no desktop session, so xdg-open hands the address to the
  // script named in BROWSER.
  home_->Set("DISPLAY", "");
  ASSERT_FALSE(Fails(R"(EXECUTA "http://127.0.0.1:9/pagina?a=1" &)"));
  EXPECT_TRUE(FileHas("aberto", "http://127.0.0.1:9/pagina?a=1\n"));
}

TEST_F(ProgramCommandsTest, ExisteProgFindsAProgramByTheNameItWasStartedUnder) {
  // The link resolves to a program file with a name of its own, which must not be found.
  const std::string name = "prog" + std::to_string(getpid()) + ".exe";
  const std::string target = "dorme" + std::to_string(getpid());
  fs::create_directories(C("telvi"));
  fs::copy_file("/bin/sleep", C(target));
  fs::permissions(C(target), fs::perms::owner_all, fs::perm_options::add);
  fs::create_symlink(C(target), C("telvi/" + name));
  // The program is started through the link, so it runs under prog<pid>.exe while its file is
  // named dorme<pid>.
  ASSERT_FALSE(Fails("EXECUTA \"c:\\telvi\\" + name + " 30\" &"));
  const struct {
    std::string line;
    std::string found;
  } cases[] = {
      {"EXISTEPROG \"" + name + "\" $v", "1"},
      {"EXISTEPROG \"  " + interpreter::UpperText(name) + " \" $v", "1"},
      {"EXISTEPROG \"c:\\TELVI\\" + name + "\" $v", "1"},
      {"EXISTEPROG \"" + name.substr(0, name.size() - 4) + "\" $v", "0"},  // no extension
      {"EXISTEPROG \"" + target + "\" $v", "0"},
      {"EXISTEPROG \"\" $v", "0"},
  };
  // The name is found with blanks around it, in upper case and behind a c:\TELVI path. It is not
  // found without .exe, by the file name behind the link, or when empty.
  for (const auto& c : cases) {
    ASSERT_FALSE(Fails(c.line)) << c.line;
    EXPECT_EQ(Var("$V"), c.found) << c.line;
  }
  EXPECT_TRUE(Fails("EXISTEPROG \"x\""));  // no variable
  // Linux keeps at most 15 characters of a process name, so pkill -x is given the name cut to that
  // length; the check then waits until EXISTEPROG reports 0.
  system(("pkill -x " + name.substr(0, 15)).c_str());
  EXPECT_TRUE(Eventually([&] {
    return !Fails("EXISTEPROG \"" + name + "\" $v") && Var("$V") == "0";
  }));
}

TEST_F(ProgramCommandsTest, ABareNameEndingInExeIsTheHostProgramStartedUnderThatName) {
  const std::string name = "sleep.exe";
  // The bare name ending in .exe starts the host program sleep under the name sleep.exe, which
  // EXISTEPROG then finds in upper case; pkill -f matches that whole command line.
  ASSERT_FALSE(Fails("EXECUTA \"" + name + " 30\" &&"));
  EXPECT_FALSE(Fails("EXISTEPROG \"SLEEP.EXE\" $v"));
  EXPECT_EQ(Var("$V"), "1");
  system("pkill -f '^sleep.exe 30$'");
}

TEST_F(ProgramCommandsTest, LinesSentToAPipedCatComeBackThroughLeConsole) {
  ASSERT_FALSE(Fails("EXECUTA \"cat\" &&&"));
  ASSERT_FALSE(Fails("ENVIACMD \"dir ação\""));
  // cat's line as it came back, the line end after the output, and the one after all.
  EXPECT_EQ(ReadConsoleUntil("\n"), W("dir ação\r\n\r\n\r\n"));
  ASSERT_FALSE(Fails("LE CONSOLE $saida"));
  EXPECT_EQ(Var("$SAIDA"), "");  // nothing new, and no waiting for it
}

TEST_F(ProgramCommandsTest, LeConsoleJoinsOutputAndErrorsAsTheyCame) {
  const struct {
    std::string program;
    std::string expected;
  } cases[] = {
      {"printf saida; printf erro >&2", "saida\r\nerro\r\n"},
      {"printf erro >&2", "erro\r\n"},
      {"printf saida", "saida\r\n\r\n"},
      {"true", ""},
  };
  for (const auto& c : cases) {
    // It marks the end of its writing and stays until its input closes (the next start).
    fs::remove(C("escrito"));
    WriteScript("fala.sh", c.program + "; : > escrito; read fim");
    ASSERT_FALSE(Fails(R"(EXECUTA "c:\fala.sh" &&&)"));
    ASSERT_TRUE(Eventually([&] { return fs::exists(C("escrito")); })) << c.program;
    ASSERT_FALSE(Fails("LE CONSOLE $saida"));
    EXPECT_EQ(Var("$SAIDA"), c.expected) << c.program;
  }
}

TEST_F(ProgramCommandsTest, SendingWithoutAPipedProgramOrToOneThatEndedIsNoFailure) {
  EXPECT_FALSE(Fails("ENVIACMD \"ninguem\""));
  ASSERT_FALSE(Fails("EXECUTA \"true\" &&&"));
  const pid_t ended = platform::CurrentPipedProgram().Pid();
  ASSERT_TRUE(Eventually([&] { return !platform::ChildRunning(ended); }));
  EXPECT_FALSE(Fails("ENVIACMD \"tarde demais\""));  // no SIGPIPE ends this process
  EXPECT_TRUE(Fails("ENVIACMD"));
}

TEST_F(ProgramCommandsTest, AThousandQuickStartsLeaveNoDescriptorAndNoZombie) {
  const int before = OpenDescriptors();
  // 500 rounds of two starts each make the thousand starts.
  for (int i = 0; i < 500; ++i) {
    ASSERT_FALSE(Fails("EXECUTA \"true\" &&&"));
    ASSERT_FALSE(Fails("EXECUTA \"true\" &"));
  }
  // The last piped program still holds its pipes, so it is closed before the count.
  platform::CurrentPipedProgram().Close();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(Eventually([] { return Zombies() == 0; }));
}

TEST(ChildProcessTest, ChildrenSeeTheSpeechLogButNotTheSeamsOfThisProcess) {
  test_support::TempHome home;
  home.Set("ORAVEN_KEYS", "/tmp/teclas");
  home.Set("ORAVEN_SCREEN_DUMP", "/tmp/tela");
  home.Set("ORAVEN_SPEECH_LOG", "/tmp/fala");
  const auto environment = platform::ChildEnvironment();
  const auto has = [&](const std::string& entry) {
    return std::find(environment.begin(), environment.end(), entry) != environment.end();
  };
  EXPECT_TRUE(has("ORAVEN_SPEECH_LOG=/tmp/fala"));
  EXPECT_TRUE(has("ORAVEN_SPEECH_LOG_APPEND=1"));
  for (const auto& entry : environment) {
    EXPECT_NE(entry.rfind("ORAVEN_KEYS=", 0), 0u);
    EXPECT_NE(entry.rfind("ORAVEN_SCREEN_DUMP=", 0), 0u);
  }
}

TEST(ChildProcessTest, AChildIsReapedAsSoonAsItEnds) {
  platform::SpawnRequest request;
  request.program = "/bin/sh";
  request.argv = {"sh", "-c", "exit 3"};
  const auto child = platform::SpawnChild(request);
  ASSERT_TRUE(child.ok());
  // A zombie keeps its /proc entry, so the entry going away shows the child was reaped without
  // this test waiting on it.
  EXPECT_TRUE(Eventually([&] { return !fs::exists("/proc/" + std::to_string(child->pid)); }));
  EXPECT_FALSE(platform::ChildRunning(child->pid));
}

TEST_F(ProgramCommandsTest, CmdRunsABuiltStatement) {
  SetVar("X", "5");
  const struct {
    std::string line;
    bool fails;
  } cases[] = {
      {"CMD \"soma x 1\"", false}, {"CMD \"fim se\"", true},  {"CMD \"repete 2\"", true},
      {"CMD \"\"", false},         {"CMD \"* nota\"", false}, {"CMD \"@rotulo\"", false},
      {"CMD \"soma x 1\" y", true}, {"CMD", true},            {"CMD \"naoexiste\"", true},
  };
  // X starts at 5 and ends at 6: only the first line adds, and the line with an extra y fails
  // without adding. A lone FIM SE or REPETE fails, while an empty text, a * note and an @ label
  // pass.
  for (const auto& c : cases) EXPECT_EQ(Fails(c.line), c.fails) << c.line;
  EXPECT_EQ(Var("X"), "6");
}

// A started program speaks into the same speech log, after what this program said.
TEST(ProgramsEndToEndTest, AStartedProgramAppendsToTheSpeechLog) {
  testing_support::TempDir dir;
  const std::string child = dir.Write("filho.rot", "FALA \"sou o filho\"\n");
  const std::string parent = dir.Write(
      "pai.rot", std::string("FALA \"sou o pai\"\nEXECUTA \"") + ORAVEN_ROTALINO + " " + child +
                     "\"\nFALA \"de volta\"\n");
  const auto run = testing_support::RunRotalino(parent, "", {"ORAVEN_AUDIO=null"});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  const size_t pai = run.speech.find("T sou o pai");
  const size_t filho = run.speech.find("T sou o filho");
  const size_t volta = run.speech.find("T de volta");
  ASSERT_NE(pai, std::string::npos) << run.speech;
  ASSERT_NE(filho, std::string::npos) << run.speech;
  ASSERT_NE(volta, std::string::npos) << run.speech;
  EXPECT_LT(pai, filho);
  EXPECT_LT(filho, volta);
}

}  // namespace
