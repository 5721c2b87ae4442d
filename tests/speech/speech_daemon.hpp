// A private speech-dispatcher for tests: its own configuration, socket and logs in a temporary
// folder, and either an output module that needs no sound card (a command that writes each
// message, with its voice, into a file and takes a while, as speaking would) or espeak-ng
// speaking through the server's own audio on a chosen ALSA device ("null" plays into nothing;
// a device that does not exist is a server whose audio failed to open).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/test_support.hpp"

namespace speech::testing {

class SpeechDaemon {
 public:
  // `seconds_per_message`: how long the module "speaks" each message.
  explicit SpeechDaemon(const std::string& seconds_per_message = "0.3") {
    const std::string root = Prepare();
    std::ofstream(root + "/conf/speechd.conf")
        << "LogLevel 3\nAudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
        << "AddModule \"oraven\" \"sd_generic\" \"oraven.conf\"\nDefaultModule oraven\n"
        << "DefaultLanguage \"pt-BR\"\n";
    std::ofstream(root + "/conf/modules/oraven.conf")
        << "GenericExecuteSynth \"printf '%s:%s\\\\n' \\'$VOICE\\' \\'$DATA\\' >> " << said_
        << "; sleep " << seconds_per_message << "\"\n"
        << "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
        << "GenericLanguage \"pt-BR\" \"pt-BR\" \"utf-8\"\n"
        << "AddVoice \"en\" \"MALE1\" \"ingles\"\n"
        << "AddVoice \"pt-BR\" \"MALE1\" \"brasil\"\n"
        << "AddVoice \"pt-BR\" \"FEMALE1\" \"brasileira\"\n"
        << "DefaultVoice \"brasil\"\n";
    Start(root);
  }

  struct Espeak {
    std::string alsa_device;
  };
  explicit SpeechDaemon(const Espeak& espeak) {
    const std::string root = Prepare();
    std::ofstream(root + "/conf/speechd.conf")
        << "LogLevel 3\nAudioOutputMethod \"alsa\"\nAudioALSADevice \"" << espeak.alsa_device
        << "\"\nAddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
        << "DefaultModule espeak-ng\nDefaultLanguage \"pt-BR\"\n";
    std::ofstream(root + "/conf/modules/espeak-ng.conf");
    Start(root);
  }

  ~SpeechDaemon() {
    // A server whose audio failed no longer heeds SIGTERM.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  SpeechDaemon(const SpeechDaemon&) = delete;
  SpeechDaemon& operator=(const SpeechDaemon&) = delete;

  bool ready() const { return ready_; }
  std::string address() const { return "unix_socket:" + socket_; }
  // What the module was given, one "voice:text" line per message, UTF-8.
  std::string Said() const { return testing_support::ReadFile(said_); }

 private:
  std::string Prepare() {
    const std::string root = dir_.path().string();
    said_ = root + "/said.txt";
    socket_ = root + "/speechd.sock";
    std::filesystem::create_directories(root + "/conf/modules");
    std::filesystem::create_directories(root + "/log");
    return root;
  }

  void Start(const std::string& root) {
    pid_ = fork();
    if (pid_ == 0) {
      // Its chatter goes to the log folder, not into the test's output.
      const int log = open((root + "/log/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
      execl("/usr/bin/speech-dispatcher", "speech-dispatcher", "-s", "-t", "0", "-C",
            (root + "/conf").c_str(), "-c", "unix_socket", "-S", socket_.c_str(), "-P",
            (root + "/pid").c_str(), "-L", (root + "/log").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ready_ = WaitReady();
  }

  // The socket accepts connections once the module has loaded; at most 30 s.
  bool WaitReady() const {
    for (int i = 0; i < 600; ++i) {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, socket_.c_str(), sizeof(address.sun_path) - 1);
      const bool connected =
          connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
      close(fd);
      if (connected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  testing_support::TempDir dir_;
  std::string said_;
  std::string socket_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace speech::testing
