// A tiny synthesis library with the MBROLA C interface, for tests of the Portuguese engine run
// through the programs: each phoneme line becomes a sine at its first pitch point (200 Hz
// without one) for its duration, "_" becomes silence, at 16 kHz. init_MBR fails when the
// database file does not exist, as the real library does.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <numbers>
#include <sstream>
#include <string>

namespace {

std::deque<short> ready;
std::string partial;
double phase = 0;

void Say(const std::string& line) {
  std::istringstream in(line);
  std::string symbol;
  int ms = 0;
  if (!(in >> symbol >> ms) || symbol.empty() || symbol[0] == ';') return;
  int position = 0;
  int hertz = 200;
  in >> position >> hertz;
  for (int i = 0; i < ms * 16; ++i) {
    if (symbol == "_") {
      ready.push_back(0);
      continue;
    }
    phase += 2 * std::numbers::pi * hertz / 16000.0;
    ready.push_back(static_cast<short>(8000 * std::sin(phase)));
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int init_MBR(char* database) {
  FILE* file = std::fopen(database, "rb");
  if (!file) return -1;
  std::fclose(file);
  return 0;
}
__attribute__((visibility("default"))) int write_MBR(char* text) {
  partial += text;
  for (size_t end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
    std::string line = partial.substr(0, end);
    partial.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Say(line);
  }
  return 0;
}
__attribute__((visibility("default"))) int flush_MBR() {
  return 0;
}
__attribute__((visibility("default"))) int read_MBR(short* buffer, int count) {
  int n = 0;
  while (n < count && !ready.empty()) {
    buffer[n++] = ready.front();
    ready.pop_front();
  }
  return n;
}
__attribute__((visibility("default"))) void close_MBR() {
  ready.clear();
}
__attribute__((visibility("default"))) int reset_MBR() {
  ready.clear();
  partial.clear();
  return 0;
}
__attribute__((visibility("default"))) void setNoError_MBR(int) {}
#define ORAVEN_FAKE_MBROLA_STUB(name)                 \
  __attribute__((visibility("default"))) int name() { \
    return 0;                                         \
  }
ORAVEN_FAKE_MBROLA_STUB(init_rename_MBR)
ORAVEN_FAKE_MBROLA_STUB(readtype_MBR)
ORAVEN_FAKE_MBROLA_STUB(lastError_MBR)
ORAVEN_FAKE_MBROLA_STUB(lastErrorStr_MBR)
ORAVEN_FAKE_MBROLA_STUB(getNoError_MBR)
ORAVEN_FAKE_MBROLA_STUB(setFreq_MBR)
ORAVEN_FAKE_MBROLA_STUB(getFreq_MBR)
ORAVEN_FAKE_MBROLA_STUB(setVolumeRatio_MBR)
ORAVEN_FAKE_MBROLA_STUB(getVolumeRatio_MBR)
ORAVEN_FAKE_MBROLA_STUB(getVersion_MBR)
ORAVEN_FAKE_MBROLA_STUB(getDatabaseInfo_MBR)
ORAVEN_FAKE_MBROLA_STUB(setParser_MBR)
ORAVEN_FAKE_MBROLA_STUB(init_Phone)
ORAVEN_FAKE_MBROLA_STUB(reset_Phone)
ORAVEN_FAKE_MBROLA_STUB(close_Phone)
ORAVEN_FAKE_MBROLA_STUB(appendf0_Phone)

}  // extern "C"
