// Host libraries loaded on first use: tables filled by name, what happens when a library or a
// function is missing, a script that needs none of them mapping none, and each facility
// behaving as on a host without its library when the library cannot be loaded.
#include "platform/library/host_library.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/accessibility/accessibility.hpp"
#include "platform/braille/braille_display.hpp"
#include "platform/media/media_control.hpp"
#include "platform/midi/midi_output.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace platform {
namespace {

struct LibcFunctions {
  ORAVEN_HOST_FUNCTION(strlen)
  ORAVEN_HOST_FUNCTION(getpid)
};
#define LIBC_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(LibcFunctions, function)
constexpr HostFunction kLibcFunctions[] = {LIBC_ENTRY(strlen) LIBC_ENTRY(getpid)};
constexpr HostFunction kWithAMissingFunction[] = {
    LIBC_ENTRY(strlen){"oraven_no_such_function", offsetof(LibcFunctions, getpid)}};

TEST(HostLibrary, FillsTheTableFromTheFirstNameThatOpens) {
  const auto table = LoadHostTable<LibcFunctions>(
      "test-libc", {"liboraven-not-there.so.9", "libc.so.6"}, kLibcFunctions);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->strlen("abcd"), 4u);
  EXPECT_EQ(table->getpid(), getpid());
}

TEST(HostLibrary, AMissingLibraryOrFunctionLeavesNoTable) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> names;
    std::span<const HostFunction> functions;
  };
  const Case cases[] = {
      {"no name opens",
       {"liboraven-not-there.so.9", "liboraven-not-there-either.so"},
       kLibcFunctions},
      {"no names at all", {}, kLibcFunctions},
      {"a function the library lacks", {"libc.so.6"}, kWithAMissingFunction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibcFunctions table;
    EXPECT_EQ(LoadHostFunctions("test-libc", c.names, c.functions, &table), nullptr);
    EXPECT_EQ(table.strlen, nullptr);  // untouched, not half filled
    EXPECT_EQ(table.getpid, nullptr);
  }
}

TEST(HostLibrary, NamesSetForALibraryReplaceItsOwn) {
  SetHostLibraryNames("test-override", {"liboraven-not-there.so.9"});
  EXPECT_EQ(LoadHostTable<LibcFunctions>("test-override", {"libc.so.6"}, kLibcFunctions), nullptr);
  EXPECT_EQ(OpenHostLibrary("test-override", "libc.so.6"), nullptr);
  SetHostLibraryNames("test-override", {"libc.so.6"});
  EXPECT_NE(OpenHostLibrary("test-override", "liboraven-not-there.so.9"), nullptr);
  // Other libraries keep their own names.
  EXPECT_NE(OpenHostLibrary("test-other", "libc.so.6"), nullptr);
}

// Each facility, its library taken away, behaves as on a host without it (every test runs in a
// process of its own, so the library was not loaded before the names changed).
class WithoutTheLibrary : public ::testing::Test {
 protected:
  void SetUp() override { home_.Set("ORAVEN_AUDIO", "null"); }
  test_support::TempHome home_;
};

TEST_F(WithoutTheLibrary, MidiDoesNotOpen) {
  SetHostLibraryNames("fluidsynth", {"liboraven-no-fluidsynth.so"});
  auto midi = CreateMidiOutput();
  EXPECT_FALSE(midi->Open().ok());
  EXPECT_FALSE(midi->IsOpen());
  EXPECT_FALSE(midi->Send(0x7F3C90).ok());
}

TEST_F(WithoutTheLibrary, MediaOpensNothing) {
  SetHostLibraryNames("mpv", {"liboraven-no-mpv.so"});
  std::ofstream(home_.Path("c/som.wav")) << "RIFF";
  auto media = CreateMediaControl(CreateMediaBackend({}), {});
  EXPECT_EQ(media->Send("open c:\\som.wav alias som"), "");
  EXPECT_EQ(media->Send("status som mode"), "");
}

TEST_F(WithoutTheLibrary, BrailleHasNoDisplay) {
  SetHostLibraryNames("brlapi", {"liboraven-no-brlapi.so"});
  EXPECT_EQ(OpenBrailleDisplay({})->CellCount(), 0);
}

TEST_F(WithoutTheLibrary, AccessibilityFindsNothing) {
  SetHostLibraryNames("atspi", {"liboraven-no-atspi.so"});
  auto accessibility = CreateAccessibility();
  EXPECT_EQ(accessibility->DescribeObjectAt(10, 10), std::nullopt);
  accessibility->StartEvents([](const AccessibleEvent&) {});
  accessibility->StopEvents();
}

// A script that neither sounds nor opens a window reads its own process's memory map: none of
// the libraries loaded on first use is there.
TEST(HostLibraryProgram, AScriptThatNeedsNoneMapsNone) {
  testing_support::TempDir dir;
  const std::string script = dir.Write(
      "mapas.rot",
      "SEJA $achou \"\"\r\nABRE #1 \"/proc/self/maps\"\r\n@linha\r\nLE #1 $l\r\n"
      "CHECA $s\r\nSE $s <> 0 DESVIA @fim\r\nSEJA i 0\r\n@nome\r\nSOMA i 1\r\n"
      "SE i = 1 SEJA $n \"libfluidsynth\"\r\nSE i = 2 SEJA $n \"libspeechd\"\r\n"
      "SE i = 3 SEJA $n \"libespeak\"\r\nSE i = 4 SEJA $n \"libatspi\"\r\n"
      "SE i = 5 SEJA $n \"libSDL2_ttf\"\r\nSE i = 6 SEJA $n \"libpcaudio\"\r\n"
      "SE i = 7 SEJA $n \"libmpv\"\r\nSE i = 8 SEJA $n \"libSDL2-\"\r\n"
      "SE i = 9 SEJA $n \"libfontconfig\"\r\nSE i = 10 DESVIA @linha\r\nSEJA p POS $n $l\r\nSE p > "
      "0 CHAMA @achou\r\n"
      "DESVIA @nome\r\n@fim\r\nFECHA #1\r\nESCREVE \"mapeadas:\" $achou \".\"\r\nTERMINA\r\n"
      "@achou\r\nCONCATENA $achou \" \"\r\nCONCATENA $achou $n\r\nRETORNA\r\n");
  const auto run = testing_support::RunRotalino(script, "", {"ORAVEN_AUDIO=null"});
  EXPECT_NE(run.screen.find("mapeadas:."), std::string::npos) << run.screen << run.stderr_text;
}

}  // namespace
}  // namespace platform
