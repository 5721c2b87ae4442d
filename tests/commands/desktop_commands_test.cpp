// DIGITA, ACIONA, CLICA, TRANSFERE, JANELA, CAPTURA and ESPERA with a window title: without an
// X server (the console is the only window), and on a private Xvfb with openbox and real X
// clients (xterm receiving typed text, xev reporting keys and clicks, xmessage windows).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/desktop_commands.hpp"
#include "console/console.hpp"
#include "tests/commands/command_test.hpp"
#include "tests/support/x_desktop_server.hpp"

namespace {

using namespace std::chrono_literals;
using x_session::Output;
using x_session::Eventually;
using test_support::XDesktopServer;
using testing_support::W;

TEST(AccentTableTest, GivesTheDeadKeyAndBaseLetterOfEachAccentedLetter) {
  const struct {
    std::string_view letter;  // UTF-8
    char accent;
    char base;
  } cases[] = {
      {"à", '`', 'a'}, {"Ù", '`', 'U'},    {"á", '\xB4', 'a'}, {"Ý", '\xB4', 'Y'},
      {"ê", '^', 'e'}, {"Î", '^', 'I'},    {"ã", '~', 'a'},    {"Ñ", '~', 'N'},
      {"õ", '~', 'o'}, {"ü", '\xA8', 'u'}, {"ÿ", '\xA8', 'y'}, {"Ÿ", '\xA8', 'Y'},
  };
  for (const auto& c : cases) {
    const auto pair = commands::AccentOf(static_cast<uint8_t>(W(c.letter)[0]));
    ASSERT_TRUE(pair.has_value()) << c.letter;
    EXPECT_EQ(pair->first, static_cast<uint8_t>(c.accent)) << c.letter;
    EXPECT_EQ(pair->second, static_cast<uint8_t>(c.base)) << c.letter;
  }
  for (std::string_view plain : {"ç", "a", "ñ" /* has one */, "ß", "Ç", "ø"}) {
    EXPECT_EQ(commands::AccentOf(static_cast<uint8_t>(W(plain)[0])).has_value(), plain == "ñ")
        << plain;
  }
}

// No X server: the console is the only window, always the active one.
class WithoutDesktopTest : public command_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    home_->Unset("DISPLAY");
    console::SetWindowTitle("telvi");
  }
};

TEST_F(WithoutDesktopTest, TheConsoleIsTheActiveWindowAndTheOnlyOne) {
  ASSERT_FALSE(Fails("CAPTURA ATIVA $t"));
  EXPECT_EQ(Var("$T"), "telvi");
  ASSERT_FALSE(Fails("CAPTURA TITULO $t"));
  EXPECT_EQ(Var("$T"), "telvi");
  ASSERT_FALSE(Fails("CAPTURA FOCO $t"));
  EXPECT_EQ(Var("$T"), "telvi");
  SetVar("$t", "antes");
  ASSERT_FALSE(Fails("CAPTURA CAMPO $t"));
  EXPECT_EQ(Var("$T"), "");
  // The TV script's wait for its own window to come back ends at once.
  ASSERT_FALSE(Fails("ESPERA 5 \"TELVI\""));
  EXPECT_EQ(state_->check_status, 0);
  ASSERT_FALSE(Fails("ESPERA 1 \"bloco\""));
  EXPECT_EQ(state_->check_status, 1);
  ASSERT_FALSE(Fails("JANELA FECHA \"telvi\""));
  EXPECT_EQ(state_->check_status, 1);
}

TEST_F(WithoutDesktopTest, KeysAndClicksGoNowhereButTheirSyntaxIsChecked) {
  const struct {
    std::string_view line;
    bool fails;
  } cases[] = {
      {"DIGITA \"ação\"", false},         {"DIGITA \"x\" &", false},
      {"DIGITA \"x\" y", true},           {"DIGITA", true},
      {"ACIONA \"CTRL+SHIFT+ESC\"", false}, {"ACIONA \"SHIFT+CTRL+X\"", true},
      {"ACIONA \"#65\"", false},          {"ACIONA \"AB\"", true},
      {"ACIONA \"\"", true},              {"ACIONA \"alt+f4\"", false},
      {"ACIONA \"F13\"", true},           {"ACIONA \"CTRL+\"", true},
      {"ACIONA \"a\" b", true},           {"ACIONA \"pageup\"", false},
      {"CLICA TELA 100,200", false},      {"CLICA 10 20", false},
      {"CLICA duplo tela 1 , 2", false},  {"CLICA nulo 5,5", false},
      {"CLICA x", true},                  {"CLICA 10", true},
      {"CLICA 10,20 30", true},           {"TRANSFERE X $a", true},
      {"TRANSFERE DE", true},             {"TRANSFERE DE $a b", true},
      {"JANELA FECHA", true},             {"JANELA GIRA \"x\"", false},
      {"CAPTURA ATIVA", true},            {"CAPTURA OUTRA $t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Fails(c.line), c.fails) << c.line;
}

TEST_F(WithoutDesktopTest, TransfereMovesTextThroughTheClipboard) {
  SetVar("$a", W("canção"));
  ASSERT_FALSE(Fails("TRANSFERE de $a"));
  ASSERT_FALSE(Fails("TRANSFERE PARA $b"));
  EXPECT_EQ(Var("$B"), W("canção"));
  SetVar("$a", std::string(2000, 'x'));
  ASSERT_FALSE(Fails("TRANSFERE DE $a"));
  ASSERT_FALSE(Fails("TRANSFERE PARA $b"));
  EXPECT_EQ(Var("$B"), std::string(1023, 'x'));
}

// The desktop of a private X server with openbox; the console is headless, as in tests.
class DesktopTest : public command_test::CommandTest {
 protected:
  static void SetUpTestSuite() { server_ = new XDesktopServer(XDesktopServer::Manager::kOpenbox); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->Running()) << "Xvfb or openbox did not start";
    CommandTest::SetUp();
    home_->Set("DISPLAY", server_->Name());
    ASSERT_EQ(server_->Run("setxkbmap us"), 0);
  }
  void TearDown() override {
    for (pid_t pid : clients_) XDesktopServer::Stop(pid);
    CommandTest::TearDown();
  }

  pid_t Start(const std::vector<std::string>& argv) {
    const pid_t pid = server_->Start(argv);
    clients_.push_back(pid);
    return pid;
  }
  // Starts a client whose window gets `title` and waits until it is the active window.
  void StartActive(const std::vector<std::string>& argv, const std::string& title) {
    Start(argv);
    ASSERT_TRUE(Eventually([&] { return server_->ActiveTitle() == title; }))
        << "active: " << server_->ActiveTitle();
  }
  // An xterm whose shell copies what is typed into `file` until Ctrl+D. Each xterm gets a title
  // of its own, so a window of an earlier test is never taken for it.
  void StartTypingTarget(const std::string& file) {
    static int count = 0;
    const std::string title = "Alvo " + std::to_string(++count);
    const std::string ready = file + ".pronto";
    // Keys typed once the terminal is quiet wait in its input until cat reads them.
    StartActive({"xterm", "-T", title, "-e", "sh", "-c",
                 "stty -echo; touch " + ready + "; exec cat > " + file},
                title);
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(ready); }));
  }
  std::string Typed(const std::string& file) {
    std::string text;
    Eventually([&] {
      text = testing_support::ReadFile(file);
      return !text.empty() && text.back() == '\n';
    });
    return text;
  }
  std::string XevLog(const std::string& file, const std::string& wanted) {
    std::string text;
    Eventually([&] {
      text = testing_support::ReadFile(file);
      return text.find(wanted) != std::string::npos;
    });
    return text;
  }
  // xev's window at the top left of the screen, its reports going to `file`.
  void StartXev(const std::string& file, const std::string& events) {
    // xev's reports reach the file line by line.
    Start({"sh", "-c",
           "exec stdbuf -oL xev -name xev -geometry 400x400+0+0 -event " + events + " > " + file});
    ASSERT_TRUE(Eventually([&] { return server_->ActiveTitle() == "xev"; })) << server_->ActiveTitle();
  }
  std::string WindowState(const std::string& title) {
    return server_->Xprop("-id " + server_->WindowNamed(title) + " _NET_WM_STATE");
  }

  static XDesktopServer* server_;
  std::vector<pid_t> clients_;
};

XDesktopServer* DesktopTest::server_ = nullptr;

// The headless console has no window of its own: LE MOUSE and LE RATO read the X pointer,
// counted from the screen either way.
TEST_F(DesktopTest, LeMouseReadsTheDesktopsPointerWithoutAWindow) {
  struct Case {
    const char* move;
    const char* read;
    const char* x;
    const char* y;
  };
  const Case cases[] = {
      {"CLICA NULO TELA 150 250", "LE MOUSE TELA $x $y", "150", "250"},
      {"CLICA NULO TELA 10 20", "LE RATO $x $y", "10", "20"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(Fails(c.move)) << c.move;
    ASSERT_FALSE(Fails(c.read)) << c.read;
    EXPECT_EQ(Var("$x"), c.x) << c.read;
    EXPECT_EQ(Var("$y"), c.y) << c.read;
  }
}

TEST_F(DesktopTest, DigitaTypesAccentedTextIntoARealTextFieldWithABrazilianLayout) {
  ASSERT_EQ(server_->Run("setxkbmap br"), 0);
  const std::string file = C("digitado.txt");
  StartTypingTarget(file);
  ASSERT_FALSE(Fails("DIGITA \"ação À é ü Ê\""));  // then Enter
  ASSERT_FALSE(Fails("ACIONA \"CTRL+D\""));
  EXPECT_EQ(Typed(file), "ação À é ü Ê\n");
}

TEST_F(DesktopTest, OnAUsLayoutLettersWithoutAKeyBecomeBlanksAndAccentsPlainKeys) {
  const std::string file = C("digitado.txt");
  StartTypingTarget(file);
  // ç has no key: a blank; ã: the layout has no dead tilde, so the tilde key and then a.
  ASSERT_FALSE(Fails("DIGITA \"ação!\" &"));
  ASSERT_FALSE(Fails("DIGITA \" Fim\""));
  ASSERT_FALSE(Fails("ACIONA \"CTRL+D\""));
  EXPECT_EQ(Typed(file), "a ~ao! Fim\n");
}

TEST_F(DesktopTest, AcionaPressesKeyCombinationsInTheWindowInFront) {
  const std::string log = C("xev.txt");
  StartXev(log, "keyboard");
  ASSERT_FALSE(Fails("ACIONA \"CTRL+SHIFT+ESC\""));
  // Escape went down with Shift (1) and Control (4) held.
  EXPECT_NE(XevLog(log, "Escape").find("state 0x5, keycode 9 (keysym 0xff1b, Escape)"),
            std::string::npos);
  ASSERT_FALSE(Fails("ACIONA \"#65\""));
  EXPECT_NE(XevLog(log, "(keysym 0x61, a)").find("(keysym 0x61, a)"), std::string::npos);
  ASSERT_FALSE(Fails("ACIONA \"alt+home\""));  // (Alt+F4 would close the window in openbox)
  const std::string text = XevLog(log, "Home)");
  const size_t home = text.find("(keysym 0xff50, Home)");
  ASSERT_NE(home, std::string::npos);
  EXPECT_EQ(text.substr(text.rfind('\n', home) + 1, 14), "    state 0x8,");  // Alt held
  EXPECT_TRUE(Fails("ACIONA \"SHIFT+CTRL+X\""));
}

TEST_F(DesktopTest, ClicaClicksOnTheScreenAndRelativeToTheWindowInFront) {
  const std::string log = C("xev.txt");
  StartXev(log, "button");
  // Where xev's window stands, and the frame the window manager put around it.
  const std::string id = server_->WindowNamed("xev");
  const std::string corner = Output("DISPLAY=" + server_->Name() + " xwininfo -id " + id +
                                           " | grep -E 'Absolute upper-left [XY]'");
  std::string extents;
  ASSERT_TRUE(Eventually([&] {
    extents = server_->Xprop("-id " + id + " _NET_FRAME_EXTENTS");
    return extents.find(" = ") != std::string::npos;
  }));
  int x = 0, y = 0, left = 0, right = 0, top = 0;
  ASSERT_EQ(std::sscanf(corner.c_str(), " Absolute upper-left X: %d Absolute upper-left Y: %d", &x, &y), 2)
      << corner;
  ASSERT_EQ(std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d", &left, &right, &top), 3)
      << extents;
  const std::string point = std::to_string(x + 100) + "," + std::to_string(y + 150);
  ASSERT_FALSE(Fails("CLICA TELA " + point));
  EXPECT_NE(XevLog(log, "ButtonRelease").find("root:(" + point + ")"), std::string::npos);
  // Relative: from the frame's corner, plus the sizing frame of 4 pixels.
  ASSERT_FALSE(Fails("CLICA DUPLO 10 20"));
  const std::string wanted =
      "root:(" + std::to_string(x - left + 14) + "," + std::to_string(y - top + 24) + ")";
  std::string text;
  size_t presses = 0;
  Eventually([&] {
    text = testing_support::ReadFile(log);
    presses = 0;
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
      ++presses;
    }
    return presses == 4;
  });
  EXPECT_EQ(presses, 4u) << wanted << "\n" << text;  // two presses and two releases
}

TEST_F(DesktopTest, JanelaClosesMinimisesMaximisesAndRestoresWindowsByTitle) {
  Start({"xmessage", "-name", "bloco", "-title", "Bloco de notas", "um"});
  Start({"xmessage", "-title", "Outro bloco", "dois"});
  // Both are listed by the window manager.
  ASSERT_TRUE(Eventually([&] {
    const std::string listed = server_->Xprop("-root _NET_CLIENT_LIST");
    const std::string one = server_->WindowNamed("Bloco de notas");
    const std::string two = server_->WindowNamed("Outro bloco");
    return !one.empty() && !two.empty() && listed.find(one) != std::string::npos &&
           listed.find(two) != std::string::npos;
  }));
  ASSERT_FALSE(Fails("JANELA MINIMIZA \"de notas\""));
  EXPECT_EQ(state_->check_status, 0);
  EXPECT_TRUE(Eventually([&] { return WindowState("Bloco de notas").find("HIDDEN") != std::string::npos; }));
  ASSERT_FALSE(Fails("JANELA MAXIMIZA \"*bloco de\""));
  EXPECT_TRUE(Eventually([&] {
    const std::string state = WindowState("Bloco de notas");
    return state.find("MAXIMIZED_VERT") != std::string::npos && state.find("HIDDEN") == std::string::npos;
  }));
  EXPECT_TRUE(Eventually([&] { return server_->ActiveTitle() == "Bloco de notas"; }));
  ASSERT_FALSE(Fails("JANELA normal \"NOTAS*\""));
  EXPECT_TRUE(Eventually([&] { return WindowState("Bloco de notas").find("MAXIMIZED") == std::string::npos; }));
  // "*BLOCO" stands at the start: "Outro bloco" is not it.
  ASSERT_FALSE(Fails("JANELA FECHA \"*BLOCO\""));
  EXPECT_EQ(state_->check_status, 0);
  EXPECT_TRUE(Eventually([&] { return server_->WindowNamed("Bloco de notas").empty(); }));
  EXPECT_FALSE(server_->WindowNamed("Outro bloco").empty());
  ASSERT_FALSE(Fails("JANELA FECHA \"*BLOCO\""));
  EXPECT_EQ(state_->check_status, 1);
  ASSERT_FALSE(Fails("JANELA FECHA \"bloco*\""));  // at the end: "Outro bloco"
  EXPECT_EQ(state_->check_status, 0);
  EXPECT_TRUE(Eventually([&] { return server_->WindowNamed("Outro bloco").empty(); }));
}

TEST_F(DesktopTest, CapturaAndEsperaSeeTheActiveWindowsTitle) {
  StartActive({"xmessage", "-title", "Meu titulo", "x"}, "Meu titulo");
  ASSERT_FALSE(Fails("CAPTURA ATIVA $t"));
  EXPECT_EQ(Var("$T"), "Meu titulo");
  ASSERT_FALSE(Fails("CAPTURA TÍTULO $t"));
  EXPECT_EQ(Var("$T"), "Meu titulo");
  ASSERT_FALSE(Fails("ESPERA 3 \"TITULO\""));
  EXPECT_EQ(state_->check_status, 0);
  ASSERT_FALSE(Fails("ESPERA 1 \"telvi\""));
  EXPECT_EQ(state_->check_status, 1);
  // The wait ends when the window appears.
  Start({"sh", "-c", "sleep 1; exec xmessage -title 'Janela nova' y"});
  ASSERT_FALSE(Fails("ESPERA 10 \"nova\""));
  EXPECT_EQ(state_->check_status, 0);
}

TEST_F(DesktopTest, TransfereUsesTheDesktopsClipboard) {
  SetVar("$a", W("texto copiado ação"));
  ASSERT_FALSE(Fails("TRANSFERE DE $a"));
  EXPECT_EQ(Output("DISPLAY=" + server_->Name() + " xclip -o -selection clipboard"),
            "texto copiado ação");
  ASSERT_EQ(server_->Run("printf 'de fora é' | xclip -i -selection clipboard"), 0);
  ASSERT_FALSE(Fails("TRANSFERE PARA $b"));
  EXPECT_EQ(Var("$B"), W("de fora é"));
}

// The console in its own SDL window: EXECUTA without "&" waits until the user has gone to the
// program's window and come back to the console (here: openbox gives the focus back when the
// message window closes itself).
TEST_F(DesktopTest, ModeZeroWaitsUntilTheConsoleWindowIsInFrontAgain) {
  testing_support::TempDir dir;
  // xmessage under a name of this test's own: tests running beside it start xmessage too, and
  // EXISTEPROG sees every process of the machine.
  const std::string name = "aviso" + std::to_string(getpid());
  std::filesystem::create_symlink("/usr/bin/xmessage", dir.path() / name);
  const std::string script = dir.Write("volta.rot",
                                       "TITULO \"Console de teste\"\n"
                                       "ESPERA 20 \"console de teste\"\n"
                                       "CHECA $antes\n"
                                       "EXECUTA \"" + (dir.path() / name).string() + " -timeout 2 volta\"\n"
                                       "EXISTEPROG \"" + name + "\" $v\n"
                                       "CAPTURA ATIVA $t\n"
                                       "ESCREVE \"antes \" $antes \" xmessage \" $v \" em frente \" $t\n");
  const auto run = testing_support::RunRotalino(
      script, "", {"DISPLAY=" + server_->Name(), "ORAVEN_DISPLAY=sdl", "SDL_RENDER_DRIVER=software"},
      {}, "[ORAVEN]\r\nTEMPOESPERAPROGVOLTAR=0\r\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_NE(run.screen.find("antes 0 xmessage 0 em frente Console de teste"), std::string::npos)
      << run.screen;
}

}  // namespace
