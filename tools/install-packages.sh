#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libespeak-ng-dev espeak-ng-data
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core libncurses-dev
  xvfb x11-apps xdotool tmux
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng
  ccache
  libmpv-dev mpv libfluidsynth-dev timgm6mb-soundfont sox
  libx11-dev libxtst-dev openbox xterm x11-utils xclip wget
  openssl libssl3 python3
  libatspi2.0-dev at-spi2-core dbus-x11 zenity libjpeg62-turbo-dev
  libbrlapi-dev brltty
  clang libclang-rt-14-dev clang-format
  xdg-utils
  stress-ng
  libexpat1-dev zlib1g-dev
  wbrazilian
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Instalando pacotes: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
