#!/usr/bin/env bash
# Checks the Debian package as a user meets it: lintian finds no error, apt installs it, the
# installed telvi lays out a new user's drive C and speaks its main menu, the installed
# rotalino runs a script, and removing the package leaves only the user's own files.
set -euo pipefail
build=${1:-build}
deb=$(ls -t "$build"/oraven_*.deb | head -n 1)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
fail() { echo "test-deb: $*" >&2; exit 1; }

echo "== lintian $deb"
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "== dependencies of the libraries loaded on first use"
# dlopen hides them from dpkg-shlibdeps: the package must name their packages itself.
depends=$(dpkg-deb -f "$deb" Depends)
for soname in libmpv.so.2 libfluidsynth.so.3 libSDL2-2.0.so.0 libSDL2_ttf-2.0.so.0 \
  libfontconfig.so.1 libespeak-ng.so.1 libspeechd.so.2 libatspi.so.0 libbrlapi.so.0.8 libssl.so.3; do
  owner=$(dpkg -S "*/$soname" 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$owner" ] || fail "no installed package holds $soname"
  grep -Eq "(^|, )$owner( |,|$)" <<< "$depends" || fail "the package does not depend on $owner ($soname)"
done

echo "== install"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "$(realpath "$deb")" >/dev/null
installed_files=$(dpkg -L oraven)

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run_as_new_user() {
  env -u ORAVEN_C -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$home" ORAVEN_DISPLAY=headless ORAVEN_AUDIO=null \
    ORAVEN_SPEECH_LOG="$home/fala.log" ORAVEN_KEYS="$home/teclas" "$@"
}

echo "== installed telvi, first start"
printf 'Esc\ns\n' > "$home/teclas"
run_as_new_user timeout 300 /usr/bin/telvi </dev/null >/dev/null
grep -q '^T Menu principal\.' "$home/fala.log" || fail "telvi did not speak its main menu"
drive_c=$home/.local/share/oraven/c
for made in telvi/telvi.cfg telvi/wget.exe telvi/tlvrip telmar/brevotts/libmbrola.so \
  telmar/som/difones .oraven-versao; do
  [ -e "$drive_c/$made" ] || fail "the first start did not lay out $made"
done
[ -f "$home/.config/oraven/Oraven.ini" ] || fail "no default Oraven.ini"
[ "$(readlink "$drive_c/telvi/tlvrip")" = /usr/bin/tlvrip ] || fail "tlvrip link"

echo "== installed rotalino"
printf 'SEJA $soma (20 + 22)\r\nESCREVE "Soma: " $soma\r\n' > "$home/soma.rot"
: > "$home/fala.log"
: > "$home/teclas"
run_as_new_user timeout 120 /usr/bin/rotalino "$home/soma.rot" </dev/null >/dev/null
grep -q '^T Soma: 42' "$home/fala.log" || fail "rotalino did not run the script"

echo "== manual pages"
for page in rotalino telvi tlvrip; do
  [ -z "$(man --warnings "$page" 2>&1 >/dev/null)" ] || fail "man $page warns"
done

echo "== remove"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove --purge -y -q oraven >/dev/null
while read -r path; do
  [ -d "$path" ] && continue
  [ -e "$path" ] && fail "$path is still there after the package was removed"
done <<< "$installed_files"
[ -f "$drive_c/telvi/telvi.cfg" ] || fail "removing the package took the user's files"
echo "test-deb: ok"
