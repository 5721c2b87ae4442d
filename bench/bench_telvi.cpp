// telvi on large playlists, measured as a user meets it: the real program in the headless
// console, keys written into a FIFO, the speech log watched for the menu being spoken.
// Playlists of 10,000 to 1,000,000 entries are made from the real lists of tests/data (about
// 200 groups, one of them of up to 20,000 channels). Two times per size: from Enter on the
// list to the groups menu being spoken, and from Enter on the largest group to its channel
// menu. Counters: the list's size, the program's peak memory (also as a multiple of the list's
// size), and Debian's python3 reading the same list into an ordered set of groups, the least
// any program does with it, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Name lines and addresses of the real lists, reused with a number to make every name new.
struct Sample {
  std::string attributes;  // the #EXTINF line up to and excluding group-title
  std::string name;
  std::string url;
};

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  for (const char* file : {"free-tv-brazil.m3u8", "free-tv-portugal.m3u8"}) {
    std::istringstream in(
        ReadAll(std::string(ORAVEN_SOURCE_DIR) + "/tests/data/playlists/" + file));
    std::string line, extinf;
    while (std::getline(in, line)) {
      if (line.rfind("#EXTINF", 0) == 0) {
        extinf = line;
      } else if (!extinf.empty() && !line.empty() && line[0] != '#') {
        const size_t group = extinf.find("group-title=");
        const size_t comma = extinf.find("\",", group);
        samples.push_back({extinf.substr(0, group), extinf.substr(comma + 2), line});
        extinf.clear();
      }
    }
  }
  return samples;
}

// `entries` entries in 200 groups, in blocks as real lists keep them; the first group holds
// min(20,000, entries / 2) channels.
std::string Playlist(int64_t entries, int64_t& largest_group) {
  const std::vector<Sample> samples = Samples();
  largest_group = std::min<int64_t>(20000, entries / 2);
  const int64_t per_group = std::max<int64_t>(1, (entries - largest_group) / 199);
  std::string list = "#EXTM3U x-tvg-url=\"https://epg.exemplo/guia.xml.gz\"\n";
  list.reserve(static_cast<size_t>(entries) * 200);
  for (int64_t i = 0; i < entries; ++i) {
    const int64_t group =
        i < largest_group ? 0 : 1 + std::min<int64_t>(198, (i - largest_group) / per_group);
    const Sample& s = samples[static_cast<size_t>(i) % samples.size()];
    list += s.attributes + "group-title=\"Grupo " + std::to_string(group) + "\"," + s.name + " " +
            std::to_string(i) + "\n" + s.url + "?c=" + std::to_string(i) + "\n";
  }
  return list;
}

class TelviSession {
 public:
  explicit TelviSession(const std::string& playlist) {
    std::string pattern = (fs::temp_directory_path() / "oraven-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    const fs::path c = root_ / "c";
    fs::create_directories(c / "telmar" / "som");
    fs::create_directories(c / "telvi" / "listas");
    fs::create_symlink(fs::path(ORAVEN_VOICE_DIR) / "letras", c / "telmar" / "som" / "letras");
    fs::create_symlink(fs::path(ORAVEN_VOICE_DIR) / "difones", c / "telmar" / "som" / "difones");
    fs::create_symlink(fs::path(ORAVEN_VOICE_DIR) / "telvi-som", c / "telvi" / "som");
    std::ofstream(c / "grande.m3u", std::ios::binary) << playlist;
    std::ofstream(c / "telvi" / "lista.tlv", std::ios::binary) << "Grande=c:\\grande.m3u\r\n";
    mkfifo((root_ / "keys").c_str(), 0600);
    speech_ = root_ / "speech.txt";
    Start();
    keys_ = open((root_ / "keys").c_str(), O_RDWR);
  }
  ~TelviSession() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(keys_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void Type(const std::string& key) {
    const std::string line = key + "\n";
    if (write(keys_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) abort();
  }
  // Waits until the speech log gains the line "T " + `text` after what was already seen.
  bool WaitFor(const std::string& text) {
    const std::string wanted = "T " + text + "\n";
    const auto deadline = Clock::now() + std::chrono::minutes(10);
    while (Clock::now() < deadline) {
      const std::string log = ReadAll(speech_);
      const size_t found = log.find(wanted, seen_);
      if (found != std::string::npos) {
        seen_ = found + wanted.size();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }
  // CPU seconds the program has used so far (user and system): on a loaded machine the wall
  // time also counts the other programs' turns.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // The program's peak resident memory in bytes.
  double PeakMemory() const {
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    }
    return 0;
  }

 private:
  void Start() {
    child_ = fork();
    if (child_ != 0) return;
    const std::string c = "ORAVEN_C=" + (root_ / "c").string();
    const std::string keys = "ORAVEN_KEYS=" + (root_ / "keys").string();
    const std::string log = "ORAVEN_SPEECH_LOG=" + speech_.string();
    const std::string home = "HOME=" + root_.string();
    const std::string config = "XDG_CONFIG_HOME=" + (root_ / "config").string();
    const char* env[] = {c.c_str(),           keys.c_str(),         log.c_str(),
                         home.c_str(),        config.c_str(),       "ORAVEN_DISPLAY=headless",
                         "ORAVEN_AUDIO=null", "PATH=/usr/bin:/bin", nullptr};
    if (chdir(root_.c_str()) != 0) _exit(126);
    execle(ORAVEN_TELVI, ORAVEN_TELVI, nullptr, env);
    _exit(127);
  }

  fs::path root_, speech_;
  pid_t child_ = -1;
  int keys_ = -1;
  size_t seen_ = 0;
};

double PythonGroupsSeconds(const std::string& playlist) {
  const fs::path file =
      fs::temp_directory_path() / ("oraven-bench-groups-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary) << playlist;
  const std::string command =
      "/usr/bin/python3 -c \"import sys\ng={}\nfor l in open(sys.argv[1],encoding='utf-8'):\n"
      " i=l.find('group-title=')\n if i>=0: g.setdefault(l[i+13:l.find(chr(34),i+13)],len(g))\n"
      "print(len(g))\" " +
      file.string() + " > /dev/null";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  fs::remove(file);
  return status == 0 ? seconds : -1;
}

void BM_TelviLargeList(benchmark::State& bench) {
  int64_t largest_group = 0;
  const std::string playlist = Playlist(bench.range(0), largest_group);
  double groups_seconds = 0, channels_seconds = 0, memory = 0, groups_cpu = 0, channels_cpu = 0;
  for (auto _ : bench) {
    TelviSession telvi(playlist);
    telvi.Type("Enter");  // main menu: "Listas de canais"
    telvi.Type("Down");
    telvi.Type("Down");
    if (!telvi.WaitFor("Grande")) {
      bench.SkipWithError("the lists menu never showed the list");
      break;
    }
    auto start = Clock::now();
    double cpu = telvi.CpuSeconds();
    telvi.Type("Enter");
    if (!telvi.WaitFor("Menu de grupos de canais.")) {
      bench.SkipWithError("the groups menu was never spoken");
      break;
    }
    groups_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    groups_cpu = telvi.CpuSeconds() - cpu;
    telvi.WaitFor("Grupo 0");
    start = Clock::now();
    cpu = telvi.CpuSeconds();
    telvi.Type("Enter");
    if (!telvi.WaitFor("Menu de seleção de canais")) {
      bench.SkipWithError("the channel menu was never spoken");
      break;
    }
    channels_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    channels_cpu = telvi.CpuSeconds() - cpu;
    memory = telvi.PeakMemory();
    bench.SetIterationTime(groups_seconds + channels_seconds);
  }
  bench.counters["list_MB"] = static_cast<double>(playlist.size()) / 1e6;
  bench.counters["to_groups_s"] = groups_seconds;
  bench.counters["to_groups_cpu_s"] = groups_cpu;
  bench.counters["to_channels_cpu_s"] = channels_cpu;
  bench.counters["group_channels"] = static_cast<double>(largest_group);
  bench.counters["to_channels_s"] = channels_seconds;
  bench.counters["memory_x_list"] = memory / static_cast<double>(playlist.size());
  bench.counters["peak_MiB"] = memory / (1 << 20);
  const double python = PythonGroupsSeconds(playlist);
  if (python < 0) bench.SkipWithError("python3 did not read the list");
  bench.counters["python3_s"] = python;
}
BENCHMARK(BM_TelviLargeList)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A list where every entry has a group of its own: finding whether a group is new must not
// grow with the groups seen so far. Compared with Debian's python3 reading the same list into
// an ordered set of groups (the least any program does with it).
std::string DistinctGroups(int64_t entries) {
  std::string list = "#EXTM3U\n";
  list.reserve(static_cast<size_t>(entries) * 80);
  for (int64_t i = 0; i < entries; ++i) {
    list += "#EXTINF:-1 group-title=\"Grupo " + std::to_string(i) + "\",Canal " +
            std::to_string(i) + "\nhttp://canais.exemplo/" + std::to_string(i) + "\n";
  }
  return list;
}

void BM_TelviDistinctGroups(benchmark::State& bench) {
  const std::string playlist = DistinctGroups(bench.range(0));
  double seconds = 0, cpu_seconds = 0;
  for (auto _ : bench) {
    TelviSession telvi(playlist);
    telvi.Type("Enter");
    telvi.Type("Down");
    telvi.Type("Down");
    if (!telvi.WaitFor("Grande")) {
      bench.SkipWithError("the lists menu never showed the list");
      break;
    }
    const auto start = Clock::now();
    const double cpu = telvi.CpuSeconds();
    telvi.Type("Enter");
    if (!telvi.WaitFor(std::to_string(bench.range(0))) || !telvi.WaitFor("grupos.") ||
        !telvi.WaitFor("Menu de grupos de canais.")) {
      bench.SkipWithError("the groups were not all counted");
      break;
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cpu_seconds = telvi.CpuSeconds() - cpu;
    bench.SetIterationTime(seconds);
  }
  const double python = PythonGroupsSeconds(playlist);
  if (python < 0) bench.SkipWithError("python3 did not read the list");
  bench.counters["to_groups_s"] = seconds;
  bench.counters["to_groups_cpu_s"] = cpu_seconds;
  bench.counters["python3_s"] = python;
  bench.counters["cpu_us_per_group"] = cpu_seconds * 1e6 / static_cast<double>(bench.range(0));
}
BENCHMARK(BM_TelviDistinctGroups)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
