// A temporary home with drive C laid out for the TV programs (voice data, the TV folders, the
// links that stand for wget and tlvrip, and the player launcher), and runs of telvi and tlvrip in
// it as a person would: keys typed, the speech log read back, drive C kept for inspection.
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct SessionResult {
  int exit_code = -1;
  bool timed_out = false;
  std::vector<std::string> speech;  // the speech log, one UTF-8 line each ("T Menu principal.")
  std::string screen;               // the screen dump, UTF-8
  std::string stderr_text;
};

class TvDrive {
 public:
  TvDrive();
  ~TvDrive();
  TvDrive(const TvDrive&) = delete;
  TvDrive& operator=(const TvDrive&) = delete;

  // Host path of `relative` inside drive C ("telvi/lista.tlv").
  std::filesystem::path C(const std::string& relative) const;
  // Writes bytes as they are (Windows-1252 for the script's files), making the folders.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  const std::filesystem::path& root() const { return root_; }
  std::string speech_log() const { return (root_ / "speech.txt").string(); }

  // Runs `program` (a path) with `keys` (one per line, as ORAVEN_KEYS takes them) and
  // `args`, in the home's folder; kills it after `limit`. `environment` adds or replaces
  // variables ("NAME=value"). The speech log keeps growing across runs of one drive.
  SessionResult Run(const std::string& program, const std::vector<std::string>& keys,
                    const std::vector<std::string>& args = {},
                    const std::vector<std::string>& environment = {},
                    std::chrono::seconds limit = std::chrono::seconds(120)) const;
  // The environment of a program run in this home ("NAME=value"), with `extra` added or
  // replacing variables of the same name: the drive, the settings folder, the speech log and
  // the headless console with keys from `keys_file`.
  std::vector<std::string> Environment(const std::string& keys_file,
                                       const std::vector<std::string>& extra = {}) const;
  SessionResult RunTelvi(const std::vector<std::string>& keys,
                         const std::vector<std::string>& environment = {}) const;
  SessionResult RunTlvrip(const std::vector<std::string>& args) const;

  // Speech log lines so far.
  std::vector<std::string> Speech() const;
  // Waits until the speech log holds `line` (a child program such as tlvrip appends to it);
  // false after `limit`.
  bool WaitForSpeech(const std::string& line, std::chrono::seconds limit) const;

 private:
  std::filesystem::path root_;
};

// The texts spoken ("T ..." lines without the "T "), in order.
std::vector<std::string> SpokenTexts(const std::vector<std::string>& speech);

// Fails the current test unless `expected` appear among the spoken texts in this order (other
// texts may come between them). Shows the whole transcript on failure.
void ExpectSaidInOrder(const std::vector<std::string>& speech,
                       const std::vector<std::string>& expected);

// Whether any spoken text equals `text`.
bool Said(const std::vector<std::string>& speech, const std::string& text);

// The files and folders of the fixtures shipped with the tests (tests/data/...).
std::string TestData(const std::string& relative);

// Key sequences joined in order.
inline std::vector<std::string> Keys(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// From the start to the groups menu of the list (third item of the lists menu), and from the
// groups or the channels menu out of the program.
inline const std::vector<std::string> kOpenList = {"Enter", "Down", "Down", "Enter"};
inline const std::vector<std::string> kLeaveGroups = {"Esc", "Esc", "Esc", "s"};
inline const std::vector<std::string> kLeaveChannels = {"Esc", "Esc", "Esc", "Esc", "s"};

}  // namespace testing_support
