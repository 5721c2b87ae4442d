// Runs telvi and tlvrip headless in a temporary home laid out like the setup's drive C.
#include "tests/e2e/tv_drive.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "build_paths.hpp"
#include "tests/support/test_support.hpp"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Splits on newlines with getline, so a trailing newline adds no empty last entry, a last line
// without a newline is still kept, and any CR stays at the end of its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Parent folders are made first; both failures are swallowed, so an existing link or a missing
// target never stops the setup.
void Link(const fs::path& target, const fs::path& link) {
  std::error_code ignored;
  fs::create_directories(link.parent_path(), ignored);
  fs::create_symlink(target, link, ignored);
}

// Waits for `child` up to `limit`; kills it (and its process group) when it is still running.
int WaitOrKill(pid_t child, std::chrono::seconds limit, bool& timed_out) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls every 20 ms with WNOHANG instead of blocking, so the deadline can be checked between
  // polls.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      timed_out = true;
      // The negative pid signals the whole process group the child made with setpgid, so processes
      // it started in that group die with it.
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal reports 128 plus the signal number; for example, SIGKILL (9) gives
  // 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TvDrive::TvDrive() {
  std::string pattern = (fs::temp_directory_path() / "oraven-tv-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so `pattern` then holds the folder it made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  // canonical resolves any symlink in the temp path, so `root_` is the real location.
  root_ = fs::canonical(pattern);
  const fs::path c = root_ / "c";
  InstallVoiceData(c);
  fs::create_directories(c / "telvi" / "listas");
  fs::create_directories(c / "telvi" / "downloads");
  fs::create_directories(root_ / "config" / "oraven");
  Link("/usr/bin/wget", c / "telvi" / "wget.exe");
  // The default player as the setup installs it: the mpv launcher and its key file.
  const fs::path player = fs::path(ORAVEN_SOURCE_DIR) / "tools" / "player";
  fs::create_directories(c / "telvi" / "mplayer");
  fs::copy_file(player / "telvi-player.sh", c / "telvi" / "mplayer" / "mplayer.exe");
  fs::copy_file(player / "teclas.conf", c / "telvi" / "mplayer" / "teclas.conf");
  Link(ORAVEN_TLVRIP, c / "telvi" / "tlvrip");
}

// Removes the whole temporary home, including anything the programs wrote; errors are ignored.
TvDrive::~TvDrive() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path TvDrive::C(const std::string& relative) const {
  return root_ / "c" / relative;
}

void TvDrive::Write(const std::string& relative, const std::string& bytes) const {
  fs::create_directories(C(relative).parent_path());
  // Binary mode writes CR LF pairs and other bytes exactly as given.
  std::ofstream(C(relative), std::ios::binary) << bytes;
}

std::string TvDrive::Read(const std::string& relative) const {
  return ReadFile(C(relative));
}

bool TvDrive::Exists(const std::string& relative) const {
  return fs::exists(C(relative));
}

SessionResult TvDrive::Run(const std::string& program, const std::vector<std::string>& keys,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& environment,
                           std::chrono::seconds limit) const {
  // Keys go one per line into keys.txt before the fork; the child finds the file through
  // ORAVEN_KEYS.
  const fs::path keys_file = root_ / "keys.txt";
  {
    std::ofstream out(keys_file, std::ios::binary);
    for (const std::string& key : keys) out << key << "\n";
  }
  const fs::path screen_file = root_ / "screen.txt";
  const fs::path stderr_file = root_ / "stderr.txt";
  // Removes any dump left by an earlier run, so the result shows only this run's screen. The
  // speech log is not cleared here, so callers that run twice remove it themselves.
  fs::remove(screen_file);
  std::vector<std::string> env = Environment(keys_file.string(), environment);
  env.push_back("ORAVEN_SCREEN_DUMP=" + screen_file.string());
  const pid_t child = fork();
  if (child == 0) {
    // Puts the child in its own process group, which WaitOrKill relies on to kill it together with
    // what it started.
    setpgid(0, 0);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // envp points into the child's own copy of `env`, so those strings live until execve.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Runs from the temporary home with stderr captured in stderr.txt and stdin at /dev/null; exit
    // code 126 marks a failed setup step and 127 a failed execve.
    if (chdir(root_.c_str()) != 0) _exit(126);
    if (!freopen(stderr_file.c_str(), "w", stderr)) _exit(126);
    if (!freopen("/dev/null", "r", stdin)) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  SessionResult result;
  result.exit_code = WaitOrKill(child, limit, result.timed_out);
  result.speech = Speech();
  result.screen = ReadFile(screen_file);
  result.stderr_text = ReadFile(stderr_file);
  return result;
}

std::vector<std::string> TvDrive::Environment(const std::string& keys_file,
                                              const std::vector<std::string>& extra) const {
  std::vector<std::string> env = {
      "HOME=" + root_.string(),
      "XDG_CONFIG_HOME=" + (root_ / "config").string(),
      "XDG_DATA_HOME=" + (root_ / "data").string(),
      "ORAVEN_C=" + (root_ / "c").string(),
      "ORAVEN_DISPLAY=headless",
      "ORAVEN_AUDIO=null",
      "ORAVEN_KEYS=" + keys_file,
      "ORAVEN_SPEECH_LOG=" + speech_log(),
      "PATH=/usr/bin:/bin",
  };
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
  }
  for (const std::string& variable : extra) {
    // The name keeps its '=', so an extra "ORAVEN_AUDIO=pulse" replaces "ORAVEN_AUDIO=null" but
    // leaves variables that only start with the same letters.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(variable);
  }
  return env;
}

SessionResult TvDrive::RunTelvi(const std::vector<std::string>& keys,
                                const std::vector<std::string>& environment) const {
  return Run(ORAVEN_TELVI, keys, {}, environment);
}

SessionResult TvDrive::RunTlvrip(const std::vector<std::string>& args) const {
  // Uses no keys and the default environment and time limit.
  return Run(ORAVEN_TLVRIP, {}, args);
}

std::vector<std::string> TvDrive::Speech() const {
  // Rereads the whole speech log on each call.
  return Lines(ReadFile(speech_log()));
}

bool TvDrive::WaitForSpeech(const std::string& line, std::chrono::seconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Rereads the log every 100 ms until the line appears or the limit passes.
    if (Said(Speech(), line)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::vector<std::string> SpokenTexts(const std::vector<std::string>& speech) {
  std::vector<std::string> texts;
  for (const std::string& line : speech) {
    // Only lines starting with "T " count as spoken, and that prefix is stripped; for example, "T
    // Pronto!" gives "Pronto!".
    if (line.rfind("T ", 0) == 0) texts.push_back(line.substr(2));
  }
  return texts;
}

bool Said(const std::vector<std::string>& speech, const std::string& text) {
  for (const std::string& said : SpokenTexts(speech)) {
    if (said == text) return true;
  }
  return false;
}

void ExpectSaidInOrder(const std::vector<std::string>& speech,
                       const std::vector<std::string>& expected) {
  const std::vector<std::string> texts = SpokenTexts(speech);
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < texts.size() && texts[at] != want) ++at;
    if (at == texts.size()) {
      std::string transcript;
      for (const std::string& line : speech) transcript += "  " + line + "\n";
      // Stops at the first miss and prints the full transcript with the failure.
      ADD_FAILURE() << "not said (in this order): \"" << want << "\"\ntranscript:\n" << transcript;
      return;
    }
    ++at;
  }
}

std::string TestData(const std::string& relative) {
  return std::string(ORAVEN_SOURCE_DIR) + "/tests/data/" + relative;
}

}  // namespace testing_support
