// A fresh temporary home for tests that touch the environment's folders: drive, data, config
// and home variables point into it, the current directory is kept, and all is undone after.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace test_support {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "oraven-test-XXXXXX").string();
    std::error_code ec;
    // Resolved, so that paths the tests expect equal the current folder as the host reports it.
    if (mkdtemp(pattern.data()) != nullptr) root_ = std::filesystem::canonical(pattern, ec);
    saved_cwd_ = std::filesystem::current_path(ec);
    // Drives a user configured must not leak into the tests' view of the host.
    for (char letter = 'A'; letter <= 'Z'; ++letter) Unset(std::string("ORAVEN_") + letter);
    Set("HOME", root_ + "/home");
    Set("XDG_DATA_HOME", root_ + "/data");
    Set("XDG_CONFIG_HOME", root_ + "/config");
    Set("ORAVEN_C", root_ + "/c");
    std::filesystem::create_directories(root_ + "/c", ec);
  }

  ~TempHome() {
    std::error_code ec;
    std::filesystem::current_path(saved_cwd_, ec);
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      if (!value) unsetenv(name.c_str());
    }
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void Set(const std::string& name, const std::string& value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    unsetenv(name.c_str());
  }

  // Writes `content` as it is to `relative` under the root, making its folders.
  void Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path path = Path(relative);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << content;
  }
  void MakeFolder(const std::string& relative) const {
    std::error_code ec;
    std::filesystem::create_directories(Path(relative), ec);
  }

 private:
  void Save(const std::string& name) {
    if (saved_.count(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }

  std::string root_;
  std::filesystem::path saved_cwd_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace test_support
