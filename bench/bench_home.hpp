// A private home for a benchmark: drive C holds the voice data the build made, so the
// built-in voice starts, and no settings of the user running the benchmark are read.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "build_paths.hpp"

namespace bench_support {

class BenchHome {
 public:
  BenchHome() {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("oraven-bench-home-" + std::to_string(getpid()));
    const fs::path voice = ORAVEN_VOICE_DIR;
    const std::pair<const char*, const char*> links[] = {{"letras", "c/telmar/som/letras"},
                                                         {"difones", "c/telmar/som/difones"},
                                                         {"telvi-som", "c/telvi/som"}};
    for (const auto& [from, to] : links) {
      fs::create_directories((root_ / to).parent_path());
      fs::create_directory_symlink(voice / from, root_ / to);
    }
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("ORAVEN_C", (root_ / "c").c_str(), 1);
    unsetenv("ORAVEN_SPEECH_LOG");
  }
  ~BenchHome() { std::filesystem::remove_all(root_); }
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace bench_support
