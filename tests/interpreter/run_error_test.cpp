// The run-error report: the line, then the command, the file and the system's reason where
// one is known, then "Tecle Enter."; the program exits 1 after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "build_paths.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

// One failing script and the reason line expected on screen between the error and "Tecle Enter.";
// an empty reason means the report ends with the prompt alone, as for the division by zero below.
struct Case {
  const char* name;
  std::string script;
  std::string reason;  // UTF-8; empty: none known
};

// Each case gets its own temporary folder, so the c:\a.txt and c:\b.txt that one case creates
// cannot change the outcome of another; "/dev/full" as a path makes a write fail as on a full
// disk.
TEST(RunErrorReport, NamesTheCommandTheFileAndWhy) {
  const Case cases[] = {
      {"missing file", "ABRE #1 \"c:\\nada\\x.txt\"\n",
       "ABRE c:\\nada\\x.txt: arquivo n\u00e3o encontrado."},
      {"folder", "ABRE #1 \"c:\\telmar\" &\n", "ABRE c:\\telmar: \u00e9 uma pasta."},
      {"full disk on close", "ABRE #1 \"/dev/full\" &\nESCREVE #1 \"x\"\nFECHA #1\n",
       "FECHA /dev/full: disco cheio."},
      {"full disk on copy",
       "ABRE #1 \"c:\\a.txt\" &\nESCREVE #1 \"x\"\nFECHA #1\nREPLICA \"c:\\a.txt\" \"/dev/full\"\n",
       "REPLICA /dev/full: disco cheio."},
      {"rename of nothing", "RENOMEIA \"c:\\nada.txt\" \"c:\\b.txt\"\n",
       "RENOMEIA c:\\nada.txt: arquivo n\u00e3o encontrado."},
      {"rename onto a file",
       "ABRE #1 \"c:\\a.txt\" &\nFECHA #1\nABRE #1 \"c:\\b.txt\" &\nFECHA #1\n"
       "RENOMEIA \"c:\\a.txt\" \"c:\\b.txt\"\n",
       "RENOMEIA c:\\b.txt: o arquivo j\u00e1 existe."},
      {"no reason known", "SEJA $n 1\nSEJA $n ($n / 0)\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    // The second argument holds the keys typed during the run; "Enter\n" answers the prompt so the
    // program can exit.
    const auto run = testing_support::RunRotalino(dir.Write("erro.rot", c.script), "Enter\n");
    EXPECT_EQ(run.exit_code, 1) << run.stderr_text;
    // Two cases: "no reason known" must end with just "Tecle Enter.\n"; every other case ends with
    // its reason line followed by the prompt.
    const std::string tail = c.reason.empty() ? "Tecle Enter.\n" : c.reason + "\nTecle Enter.\n";
    EXPECT_TRUE(run.screen.ends_with(tail)) << run.screen;
    // The speech log puts "T " before each spoken text line, so the same lines are expected there,
    // each with that prefix.
    const std::string said =
        c.reason.empty() ? "T Tecle Enter.\n" : "T " + c.reason + "\nT Tecle Enter.\n";
    EXPECT_TRUE(run.speech.ends_with(said)) << run.speech;
  }
}

// Closing the window instead of pressing Enter ends the program as failed too.
TEST(RunErrorReport, ClosingTheWindowAfterItStillExitsFailed) {
  testing_support::TempDir dir;
  // No keys are given, so the prompt is never answered with Enter; the exit code must still be 1.
  const auto run = testing_support::RunRotalino(dir.Write("erro.rot", "ESCRIBE\n"), "");
  EXPECT_EQ(run.exit_code, 1);
  // The whole screen is compared: the message with the unknown word, then 1 (the script's one
  // line), then the prompt.
  EXPECT_EQ(run.screen, "Comando inv\u00e1lido: ESCRIBE\n1\nTecle Enter.\n");
}

// A drive mounted read-only, in a mount namespace of the test's own (skipped where the system
// allows none).
TEST(RunErrorReport, ReadOnlyDriveIsNamed) {
  testing_support::TempDir dir;
  const fs::path drive = dir.path() / "c";
  fs::create_directories(drive / "ro");
  // The check comes after the drive folder exists and before the script is written; "unshare -rm"
  // asks for a user and mount namespace where an unprivileged test may mount, and a non-zero
  // status means the system offers none.
  if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespaces";
  const std::string script = dir.Write("erro.rot", "ABRE #1 \"c:\\ro\\lista.txt\" &\n");
  const std::string keys = dir.Write("keys.txt", "Enter\n");
  const std::string log = (dir.path() / "fala.txt").string();
  // env -i clears the environment, so only the variables listed here reach the program. Inside the
  // namespace a read-only tmpfs is mounted over the "ro" folder, then exec replaces the shell with
  // the program ($0) given the script ($1).
  const std::string command =
      "cd " + dir.path().string() + " && env -i HOME=" + dir.path().string() +
      " XDG_CONFIG_HOME=" + dir.path().string() + " ORAVEN_C=" + drive.string() +
      " ORAVEN_DISPLAY=headless ORAVEN_AUDIO=null ORAVEN_KEYS=" + keys +
      " ORAVEN_SPEECH_LOG=" + log +
      " PATH=/usr/bin:/bin unshare -rm sh -c 'mount -t tmpfs -o ro tmpfs " +
      (drive / "ro").string() + " && exec \"$0\" \"$1\"' " + ORAVEN_ROTALINO + " " + script +
      " 2>/dev/null";
  // The voice data goes into the drive folder that the command points the program at.
  testing_support::InstallVoiceData(drive);
  const int status = std::system(command.c_str());
  // std::system returns a wait status; WEXITSTATUS takes the program's own exit code from it.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Only the speech log is checked here, because this run goes through the shell and the screen
  // text is not captured.
  EXPECT_NE(testing_support::ReadFile(log).find(
                "T ABRE c:\\ro\\lista.txt: somente leitura.\nT Tecle Enter.\n"),
            std::string::npos)
      << testing_support::ReadFile(log);
}

}  // namespace
