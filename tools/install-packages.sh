#!/usr/bin/env bash
# Installs the Debian packages a command needs, only when some are missing.
#   run   what building and running the programs needs (make run, make deb)
#   test  that, and the test and benchmark toolchain (make test)
#   deb   that, and the tools that build and check the Debian package (make deb, make test-deb)
set -euo pipefail
run_packages=(
  build-essential cmake ninja-build pkg-config ccache
  libespeak-ng-dev espeak-ng-data
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core libncurses-dev
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng
  libmpv-dev mpv libfluidsynth-dev timgm6mb-soundfont
  libx11-dev libxtst-dev wget libssl3
  libatspi2.0-dev at-spi2-core libjpeg62-turbo-dev
  libbrlapi-dev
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
  xdg-utils
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-apps xdotool tmux sox
  openbox xterm x11-utils xclip
  openssl python3
  dbus-x11 zenity brltty
  clang libclang-rt-14-dev clang-format
  man-db groff-base
  wbrazilian
)
deb_packages=(
  dpkg-dev fakeroot lintian file man-db
)
case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  deb) packages=("${run_packages[@]}" "${deb_packages[@]}") ;;
  *) echo "uso: $0 run|test|deb" >&2; exit 2 ;;
esac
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
