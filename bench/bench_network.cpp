// Network speed: a 1 GiB download over loopback through TRAZDAREDE's download against wget on
// the same server in the same run (the figure is the ratio of the rates, tick off), and the
// time from CONECTA to the first line read from a loopback line server.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/net/connection.hpp"
#include "commands/net/download.hpp"
#include "console/console.hpp"
#include "console/console_setup.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/support/net_servers.hpp"

namespace {

constexpr size_t kGiB = size_t{1} << 30;

// Serves `size` bytes (a repeated 1 MiB pattern) with their length to every request.
test_support::HttpTestServer::Route BigFile(size_t size) {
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

double RunWget(const std::string& url, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execlp("wget", "wget", "-q", "-O", path.c_str(), url.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return Seconds(start);
}

void BM_DownloadAgainstWget(benchmark::State& state) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  setenv("ORAVEN_AUDIO", "null", 1);
  console::ResetConsoleForTests(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  const size_t size = static_cast<size_t>(state.range(0));
  test_support::HttpTestServer server;
  server.On("/grande", BigFile(size));
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string ours = (folder / ("oraven-bench-" + std::to_string(getpid()))).string();
  const std::string theirs = ours + "-wget";
  double our_time = 0, wget_time = 0;
  for (auto _ : state) {
    std::filesystem::remove(ours);
    const auto start = std::chrono::steady_clock::now();
    const bool done = commands::net::Download({server.Url("/grande"), ours, false, "oraven", ""});
    our_time += Seconds(start);
    if (!done || std::filesystem::file_size(ours) != size) state.SkipWithError("download failed");
    wget_time += RunWget(server.Url("/grande"), theirs);
  }
  std::filesystem::remove(ours);
  std::filesystem::remove(theirs);
  const double mib = static_cast<double>(size) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["ours_MiB_per_s"] = mib / our_time;
  state.counters["wget_MiB_per_s"] = mib / wget_time;
  state.counters["ratio_to_wget"] = wget_time / our_time;
}
BENCHMARK(BM_DownloadAgainstWget)->Arg(kGiB)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ConnectToFirstLine(benchmark::State& state) {
  setenv("ORAVEN_DISPLAY", "headless", 1);
  console::ResetConsoleForTests(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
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
    if (!connection || !connection->ReadLine(line, rules) || line != "220 pronto") {
      state.SkipWithError("no line");
      break;
    }
  }
}
BENCHMARK(BM_ConnectToFirstLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
