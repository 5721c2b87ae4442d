// Network speed: a 1 GiB download over loopback through TRAZDAREDE's download against curl and
// wget on the same server in the same run (the figures are the ratios of the rates, tick off;
// each download must arrive whole), and the time from CONECTA to the first line read from a
// loopback line server.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/net/connection.hpp"
#include "commands/net/download.hpp"
#include "console/console.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/net_servers.hpp"

namespace {

// One GiB, 1,073,741,824 bytes; it is passed through Arg, so it reaches the benchmark as
// state.range(0).
constexpr size_t kGiB = size_t{1} << 30;

// Serves `size` bytes (a repeated 1 MiB pattern) with their length to every request.
test_support::HttpTestServer::Route BigFile(size_t size) {
  // Sends the header with the full length first, then the body in 1 MiB pieces, trimming the last
  // piece to what remains; for 1 GiB that is exactly 1,024 whole pieces. If a send fails, the
  // route stops quietly, and the client ends up with a short file that Whole rejects.
  return [size](test_support::TestClient& client, const test_support::SeenRequest&) {
    const std::string chunk(1 << 20, 'x');
    if (!client.Send(test_support::HttpTestServer::Answer(
            "200 OK", test_support::HttpTestServer::Length(size), ""))) {
      return;
    }
    for (size_t sent = 0; sent < size; sent += chunk.size()) {
      if (!client.Send(std::string_view(chunk).substr(0, std::min(chunk.size(), size - sent)))) {
        return;
      }
    }
  };
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs a download tool as its own process; the seconds it took, or -1 when it failed.
double RunTool(const std::vector<std::string>& words) {
  // The pointers point into the caller's strings, so `words` must outlive the exec; execvp takes
  // non-const pointers, hence the cast.
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // The clock starts before the fork, so the tool's process start and exit are counted in its
  // time.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    // If the exec fails, the child leaves with status 127 instead of returning into the benchmark,
    // and the parent reports -1.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds = Seconds(start);
  // A child killed by a signal is not WIFEXITED, so it also counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

bool Whole(const std::string& path, size_t size) {
  std::error_code error;
  // On error, file_size returns the all-ones value instead of throwing, so a missing file fails
  // the size test; the error check covers that case too.
  return std::filesystem::file_size(path, error) == size && !error;
}

void BM_DownloadAgainstCurlAndWget(benchmark::State& state) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  setenv("ORAVEN_AUDIO", "null", 1);
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  const size_t size = static_cast<size_t>(state.range(0));
  test_support::HttpTestServer server;
  server.On("/grande", BigFile(size));
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  // The process id in the names keeps concurrent runs from writing to the same files.
  const std::string ours = (folder / ("oraven-bench-" + std::to_string(getpid()))).string();
  const std::string curl = ours + "-curl";
  const std::string wget = ours + "-wget";
  const std::string url = server.Url("/grande");
  double our_time = 0, curl_time = 0, wget_time = 0;
  // Each round runs ours, then curl, then wget, and deletes each file after its check, so at most
  // one GiB sits on disk at a time; the times add up over all rounds.
  for (auto _ : state) {
    std::filesystem::remove(ours);
    const auto start = std::chrono::steady_clock::now();
    const bool done = commands::net::Download({url, ours, false, "oraven", ""});
    our_time += Seconds(start);
    if (!done || !Whole(ours, size)) state.SkipWithError("our download failed");
    std::filesystem::remove(ours);
    const double curl_seconds = RunTool({"curl", "-s", "-f", "-o", curl, url});
    if (curl_seconds < 0 || !Whole(curl, size)) state.SkipWithError("curl failed");
    std::filesystem::remove(curl);
    curl_time += curl_seconds;
    const double wget_seconds = RunTool({"wget", "-q", "-O", wget, url});
    if (wget_seconds < 0 || !Whole(wget, size)) state.SkipWithError("wget failed");
    std::filesystem::remove(wget);
    wget_time += wget_seconds;
  }
  // The total MiB across every round; with 3 rounds of 1 GiB that is 3,072. A ratio above 1 means
  // ours was faster: curl at 6 s against ours at 4 s gives 1.5.
  const double mib = static_cast<double>(size) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["ours_MiB_per_s"] = mib / our_time;
  state.counters["curl_MiB_per_s"] = mib / curl_time;
  state.counters["wget_MiB_per_s"] = mib / wget_time;
  state.counters["ratio_to_curl"] = curl_time / our_time;
  state.counters["ratio_to_wget"] = wget_time / our_time;
}
BENCHMARK(BM_DownloadAgainstCurlAndWget)->Arg(kGiB)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ConnectToFirstLine(benchmark::State& state) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  // The server writes one line, then holds the connection open until the client drops it.
  test_support::TestServer server([](test_support::TestClient& client) {
    client.Send("220 pronto\r\n");
    client.WaitForClose();
  });
  std::string line;
  commands::net::Connection::LineRules rules;
  rules.limit = 30;
  for (auto _ : state) {
    auto connection = commands::net::Connect("127.0.0.1", server.port(),
                                             commands::net::Security::kPlain);
    // A new connection each round, so every iteration times a full connect plus the first
    // ReadLine; the line must match without its CRLF.
    if (!connection || !connection->ReadLine(line, rules) || line != "220 pronto") {
      state.SkipWithError("no line");
      break;
    }
  }
}
BENCHMARK(BM_ConnectToFirstLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
