// The programme guide at full size: a 200 MB XMLTV guide (1.5 million programmes on 5,000
// channels, in the shapes of the real guides in tests/data/epg) generated at start, indexed
// from the XML, the index read back, and the questions telvi asks: now and next ("i"), what
// is on now across 5,000 channels ("a", through GUIA NOAR) and a search ("b"). The parse is
// compared with Debian's python3 (xml.etree.iterparse) on a 20 MB slice of the same shapes.
// Targets: index 3 s CPU and 300 MB peak, reload 0.2 s, now/next 2 ms, on now 100 ms,
// search 300 ms. A round that fails or finds less than it should ends the benchmark in error.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands/command_families.hpp"
#include "commands/guide/guide_commands.hpp"
#include "commands/guide/guide_loader.hpp"
#include "commands/guide/guide_text.hpp"
#include "console/console.hpp"
#include "interpreter/state.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "platform/xmltv/guide_clock.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

namespace fs = std::filesystem;
using commands::guide::Guide;

constexpr int kChannels = 5000;
constexpr int kPerChannel = 300;     // 1.5 million programmes
constexpr int kSliceChannels = 500;  // the python comparison: a tenth

const char* const kTitles[] = {
    "Bob Esponja",
    "Intervalo Comercial",
    "NickCine",
    "Os Casagrandes",
    "Osmar, A Primeira Fatia do P\xC3\xA3o de Forma",
    "Jornal Nacional",
    "Novela das nove",
    "\xD9\x86\xD8\xB4\xD8\xB1\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xA3\xD8\xAE\xD8\xA8\xD8\xA7\xD8\xB1",
    "Futebol ao vivo",
    "Sess\xC3\xA3o da tarde"};

std::string Time(int64_t utc) {
  time_t t = static_cast<time_t>(utc);
  struct tm parts;
  gmtime_r(&t, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &parts);
  return text;
}

// One channel block after another, as guide sites write them; lengths of 5 to 59 minutes,
// shapes in turn: mostly a title only, one in ten with sub-title and category, one in ten with
// a description.
void Generate(const std::string& path, int channels, int64_t origin) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
      "<tv generator-info-name=\"bench\">\n",
      out);
  for (int c = 0; c < channels; ++c) {
    std::fprintf(out,
                 "<channel id=\"c%d.br\"><display-name lang=\"pt\">Canal %d</display-name>"
                 "</channel>\n",
                 c, c);
  }
  std::string line;
  for (int c = 0; c < channels; ++c) {
    int64_t start = origin + (c % 60) * 60;
    for (int p = 0; p < kPerChannel; ++p) {
      const int64_t stop = start + (5 + (p * 7 + c) % 55) * 60;
      const char* title = kTitles[(p + c) % 10];
      line = "<programme start=\"" + Time(start) + "\" stop=\"" + Time(stop) + "\" channel=\"c" +
             std::to_string(c) + ".br\"><title lang=\"pt\">" + title + "</title>";
      if (p % 10 == 1) {
        line += "<sub-title>T" + std::to_string(p % 9 + 1) + " Ep" + std::to_string(p) +
                "</sub-title><category lang=\"pt\">Infantil</category>";
      } else if (p % 10 == 6) {
        line += "<desc lang=\"pt\">" + std::string(title) + " \xE2\x80\x94 T" +
                std::to_string(c % 12) + " Ep" + std::to_string(p) + "</desc>";
      }
      line += "</programme>\n";
      std::fwrite(line.data(), 1, line.size(), out);
      start = stop;
    }
  }
  std::fputs("</tv>\n", out);
  std::fclose(out);
}

struct Files {
  fs::path dir;
  std::string guide, slice;
  int64_t origin = 0;
};

const Files& GeneratedFiles() {
  static const Files files = [] {
    Files f;
    f.dir = fs::temp_directory_path() / ("bench_epg." + std::to_string(getpid()));
    fs::create_directories(f.dir);
    f.guide = (f.dir / "guia.xml").string();
    f.slice = (f.dir / "fatia.xml").string();
    // Now lies a day into the guide, which runs about five days.
    f.origin = platform::NowUtcSeconds() - 24 * 3600;
    Generate(f.guide, kChannels, f.origin);
    Generate(f.slice, kSliceChannels, f.origin);
    static fs::path made;  // outlives the handler, which is registered after it
    made = f.dir;
    std::atexit([] { fs::remove_all(made); });
    return f;
  }();
  return files;
}

double CpuSeconds(int who) {
  struct rusage usage {};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double PeakMegabytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_IndexGuide200MB(benchmark::State& state) {
  const Files& f = GeneratedFiles();
  state.counters["megabytes"] = static_cast<double>(fs::file_size(f.guide)) / 1e6;
  for (auto _ : state) {
    fs::remove(commands::guide::IndexPathOf(f.guide));
    auto loaded = commands::guide::LoadGuideFiles({f.guide, ""});
    if (!loaded || loaded->ProgrammeCount() != size_t{kChannels} * kPerChannel ||
        !fs::exists(commands::guide::IndexPathOf(f.guide))) {
      state.SkipWithError("the guide was not indexed whole");
      return;
    }
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_IndexGuide200MB)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

void BM_ReloadIndex(benchmark::State& state) {
  const Files& f = GeneratedFiles();
  if (!fs::exists(commands::guide::IndexPathOf(f.guide))) {
    (void)commands::guide::LoadGuideFiles({f.guide, ""});
  }
  for (auto _ : state) {
    auto loaded = commands::guide::LoadGuideFiles({f.guide, ""});
    if (!loaded || loaded->ProgrammeCount() != size_t{kChannels} * kPerChannel) {
      state.SkipWithError("the index was not read whole");
      return;
    }
  }
}
BENCHMARK(BM_ReloadIndex)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// The process's guide for the questions, loaded once (from the index).
const Guide& LoadedGuide() {
  static const bool loaded = [] {
    return commands::guide::Guides().LoadNow({GeneratedFiles().guide, ""}).ok();
  }();
  if (!loaded || commands::guide::Guides().Current() == nullptr) std::abort();
  return *commands::guide::Guides().Current();
}

void BM_NowAndNext(benchmark::State& state) {
  const Guide& g = LoadedGuide();
  const int64_t now = platform::NowUtcSeconds();
  size_t channel = 0;
  int64_t answered = 0;
  for (auto _ : state) {
    const std::string sentence = commands::guide::NowAndNext(
        g, g.FindChannel("c" + std::to_string(channel) + ".br", "", ""), now);
    answered += sentence.rfind("Agora: ", 0) == 0;
    channel = (channel + 997) % kChannels;
  }
  if (answered != state.iterations()) state.SkipWithError("a channel had nothing on now");
}
BENCHMARK(BM_NowAndNext)->Unit(benchmark::kMicrosecond);

void BM_OnNowAcross5000(benchmark::State& state) {
  LoadedGuide();
  setenv("ORAVEN_AUDIO", "null", 1);
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  interpreter::State& interp = interpreter::Interpreter();
  interpreter::ResetState(interp);
  commands::InstallAllCommands();
  for (const char* name : {"saida", "pos", "canais", "nomes"}) {
    auto free = std::find_if(interp.lists.begin(), interp.lists.end(),
                             [](const interpreter::NamedList& l) { return l.name.empty(); });
    free->name = name;
  }
  for (int c = 1; c <= kChannels; ++c) {
    interp.lists[2].items.push_back(std::to_string(c));
    interp.lists[3].items.push_back("Canal da lista " + std::to_string(c));
  }
  for (auto _ : state) {
    if (!commands::Guia(interp, "NOAR [saida] [pos] [canais] [nomes]") ||
        interp.lists[0].items.size() != size_t{kChannels}) {
      state.SkipWithError("not every channel had a programme on now");
      return;
    }
  }
}
BENCHMARK(BM_OnNowAcross5000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Search(benchmark::State& state) {
  const Guide& g = LoadedGuide();
  const int64_t now = platform::NowUtcSeconds();
  for (auto _ : state) {
    const auto found = g.Search("novela nove", now, 300);
    if (found.size() != 300) {
      state.SkipWithError("the search found too little");
      return;
    }
  }
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_IndexSlice20MB(benchmark::State& state) {
  const Files& f = GeneratedFiles();
  for (auto _ : state) {
    fs::remove(commands::guide::IndexPathOf(f.slice));
    auto loaded = commands::guide::LoadGuideFiles({f.slice, ""});
    if (!loaded || loaded->ProgrammeCount() != size_t{kSliceChannels} * kPerChannel) {
      state.SkipWithError("the slice was not indexed whole");
      return;
    }
  }
}
BENCHMARK(BM_IndexSlice20MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

// Debian's python3 streaming the same slice: programmes per channel, sorted by start.
void BM_PythonIterparseSlice20MB(benchmark::State& state) {
  const Files& f = GeneratedFiles();
  const std::string script =
      "import sys, xml.etree.ElementTree as ET\n"
      "by = {}\n"
      "for ev, el in ET.iterparse(sys.argv[1]):\n"
      "    if el.tag == 'programme':\n"
      "        by.setdefault(el.get('channel'), []).append((el.get('start'), "
      "el.findtext('title')))\n"
      "        el.clear()\n"
      "n = 0\n"
      "for v in by.values(): v.sort(); n += len(v)\n"
      "sys.exit(0 if n == " +
      std::to_string(kSliceChannels * kPerChannel) + " else 3)\n";
  double cpu = 0;
  for (auto _ : state) {
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    const pid_t child = fork();
    if (child == 0) {
      execl("/usr/bin/python3", "python3", "-c", script.c_str(), f.slice.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("python3 did not read the slice whole");
      return;
    }
    cpu += CpuSeconds(RUSAGE_CHILDREN) - before;
  }
  state.counters["python_cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PythonIterparseSlice20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
