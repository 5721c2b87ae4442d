// Tests of the choice of audio device by ORAVEN_AUDIO, of the fallback when there is no
// sound card, and of how a host without any sound output is told without loading SDL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/sound_host.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

// A value of "capture:" followed by a path opens the capture device on that path. The device
// writes its WAV header as soon as it is created.
TEST(AudioFactory, OravenAudioNamesTheBackend) {
  test_support::TempHome home;
  home.Set("ORAVEN_AUDIO", "null");
  EXPECT_EQ(CreateAudioDevice()->Name(), "null");
  const std::string file = home.Path("saida.wav");
  home.Set("ORAVEN_AUDIO", "capture:" + file);
  EXPECT_EQ(CreateAudioDevice()->Name(), "capture");
  // 44 bytes is the header alone, with no data.
  EXPECT_EQ(std::filesystem::file_size(file), 44u);
}

// SDL is pointed at a driver name that does not exist, so both the explicit "sdl" request and the
// default choice end on the null device.
TEST(AudioFactory, NoSoundCardFallsBackToNullWithOneLine) {
  test_support::TempHome home;
  home.Set("SDL_AUDIODRIVER", "placa-inexistente");
  testing::internal::CaptureStderr();
  home.Set("ORAVEN_AUDIO", "sdl");
  const auto asked = CreateAudioDevice();
  home.Unset("ORAVEN_AUDIO");
  const auto by_default = CreateAudioDevice();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked->Name(), "null");
  EXPECT_EQ(by_default->Name(), "null");
  // The two fallbacks together may write at most one line to standard error.
  EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1);
}

// Each way a host can have sound, alone on a host that has none of the others.
TEST(SoundHost, AnyOutputAServerOrASettingMeansSoundIsPossible) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> variables;
    std::set<std::string> paths;
    bool possible;
  };
  // The base variables give a home and a runtime folder. A socket only counts under this runtime
  // folder, as the case of another user's folder shows.
  const std::map<std::string, std::string> home = {{"HOME", "/home/ana"},
                                                   {"XDG_RUNTIME_DIR", "/run/user/1000"}};
  // The base variables are added to the extra ones. `insert` keeps a key that `more` already has.
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(home.begin(), home.end());
    return more;
  };
  // Each case gives exactly one sign of sound on top of the base variables. The "no variables"
  // case checks that a host with no home at all is still judged.
  const Case cases[] = {
      {"nothing at all", home, {}, false},
      {"no variables either", {}, {}, false},
      {"an ALSA card", home, {"/dev/snd"}, true},
      {"an OSS device", home, {"/dev/dsp"}, true},
      {"PulseAudio of the user", home, {"/run/user/1000/pulse/native"}, true},
      {"PipeWire of the user", home, {"/run/user/1000/pipewire-0"}, true},
      {"PulseAudio of the system", home, {"/run/pulse/native"}, true},
      {"the system's ALSA settings", home, {"/etc/asound.conf"}, true},
      {"the user's ALSA settings", home, {"/home/ana/.asoundrc"}, true},
      {"the user's ALSA settings in .config", home, {"/home/ana/.config/alsa/asoundrc"}, true},
      {"ALSA settings under XDG_CONFIG_HOME",
       with({{"XDG_CONFIG_HOME", "/cfg"}}),
       {"/cfg/alsa/asoundrc"},
       true},
      {"a remote PulseAudio server", with({{"PULSE_SERVER", "tcp:som.local"}}), {}, true},
      {"an SDL driver chosen", with({{"SDL_AUDIODRIVER", "disk"}}), {}, true},
      {"a socket of another user's runtime folder", home, {"/run/user/1001/pulse/native"}, false},
      {"a variable set empty", with({{"PULSE_SERVER", ""}}), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The variable lookup returns an empty string for an absent name. A variable set empty
    // therefore looks the same as an unset one, which is why that case expects false.
    const HostView view{[&](const char* name) {
                          const auto found = c.variables.find(name);
                          return found != c.variables.end() ? found->second : std::string();
                        },
                        [&](const std::string& path) { return c.paths.contains(path); }};
    // SCOPED_TRACE puts the case's text in any failure message.
    EXPECT_EQ(SoundOutputPossible(view), c.possible);
  }
}

// The null device accepts 8-bit mono.
TEST(AudioFactory, NullDeviceReportsEveryBlockAtOnce) {
  audio_test::DoneReports done;
  auto device = CreateNullAudioDevice();
  ASSERT_EQ(device->Open({11025, 8, 1}, -1), kAudioOk);
  device->Queue(std::vector<uint8_t>(100), 4, Repeat::kOnce);
  device->Queue(std::vector<uint8_t>(100), 5, Repeat::kLoop);
  device->Queue(std::vector<uint8_t>(100), 6, Repeat::kOnce);
  done.Pump();
  // The play-once blocks, tags 4 and 6, are reported on the first pump. The looping block, tag 5,
  // is never reported.
  EXPECT_THAT(done.tags, ::testing::ElementsAre(4, 6));
  // The null device refuses 24-bit samples.
  EXPECT_EQ(device->Open({11025, 24, 1}, -1), kAudioBadFormat);
}

}  // namespace
}  // namespace platform
