// Whether the host can have a sound output at all, found from a few paths and variables
// without loading a sound library: SDL and the sound server clients under it are some fifty
// libraries, which a host with neither a sound card nor a sound server (a server that runs
// tlvrip, a container) would load at every start only to hear that there is no card.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct HostView {
  std::function<std::string(const char*)> variable;  // empty when unset
  std::function<bool(const std::string&)> exists;
};

// False only when no sound card device, no sound server socket, no ALSA configuration of the
// user or the system and no variable that names an output are there.
bool SoundOutputPossible(const HostView& host);

// The same on this process's own environment and files.
bool SoundOutputPossible();

}  // namespace platform
