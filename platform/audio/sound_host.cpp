// What a host without sound looks like to the sound libraries: SDL tries PipeWire, PulseAudio
// and ALSA in turn, and each needs one of these to find an output.
#include "platform/audio/sound_host.hpp"

#include <cstdlib>
#include <filesystem>

namespace platform {

bool SoundOutputPossible(const HostView& host) {
  // Variables that choose an output or a server elsewhere: the user knows there is sound.
  for (const char* name : {"SDL_AUDIODRIVER", "AUDIODEV", "PULSE_SERVER", "PIPEWIRE_REMOTE",
                           "ALSA_CONFIG_PATH", "ALSA_CARD", "ALSA_PCM_CARD"}) {
    if (!host.variable(name).empty()) return true;
  }
  // Sound cards (ALSA, OSS) and system-wide ALSA settings, which may name any output.
  for (const char* path : {"/dev/snd", "/dev/dsp", "/etc/asound.conf", "/run/pulse/native"}) {
    if (host.exists(path)) return true;
  }
  const std::string runtime = host.variable("XDG_RUNTIME_DIR");
  if (!runtime.empty() &&
      (host.exists(runtime + "/pulse/native") || host.exists(runtime + "/pipewire-0"))) {
    return true;
  }
  const std::string home = host.variable("HOME");
  std::string config = host.variable("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (!home.empty() && host.exists(home + "/.asoundrc")) return true;
  return !config.empty() && host.exists(config + "/alsa/asoundrc");
}

bool SoundOutputPossible() {
  return SoundOutputPossible(HostView{[](const char* name) {
                                        const char* value = std::getenv(name);
                                        return std::string(value != nullptr ? value : "");
                                      },
                                      [](const std::string& path) {
                                        std::error_code ec;
                                        return std::filesystem::exists(path, ec);
                                      }});
}

}  // namespace platform
