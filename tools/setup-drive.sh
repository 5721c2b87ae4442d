#!/usr/bin/env bash
# Lays out drive C as the environment's installer would, never overwriting what a user
# changed: the folders the settings default to. Voice data and program links join it as the
# programs that need them are built.
set -euo pipefail
build=${1:-build}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case $build in /*) ;; *) build=$PWD/$build ;; esac
# Where the pieces come from: a build tree and this clone by default; the installed package
# names its own folders (see tools/installed-setup.in).
voice_dir=${ORAVEN_SETUP_VOICE:-$build/voice}
mbrola_library=${ORAVEN_SETUP_MBROLA:-$build/libmbrola.so}
tlvrip_program=${ORAVEN_SETUP_TLVRIP:-$build/tlvrip}
brevo_data=${ORAVEN_SETUP_BREVO_DATA:-$source_dir/data/brevo}
default_settings=${ORAVEN_SETUP_SETTINGS:-$source_dir/data/Oraven.ini}
player_dir=${ORAVEN_SETUP_PLAYER:-$source_dir/tools/player}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
drive_c=${ORAVEN_C:-$data_home/oraven/c}
for folder in telmar/scripts telmar/som/letras telmar/som/difones telvi/som windows; do
  mkdir -p "$drive_c/$folder"
done
mkdir -p "${XDG_CONFIG_HOME:-$HOME/.config}/oraven"

# Voice data made by voicegen (build/voice), copied file by file. A manifest in drive C keeps
# the checksum of every file as installed: a file is replaced only while its content is still
# what we installed, so recordings a user re-recorded or edited stay as they are.
# Checksums of every file under a folder, as "sum relative-path" lines.
sums_of() {
  [ -d "$1" ] && (cd "$1" && find . -type f -print0 | xargs -0 -r sha256sum | sed 's|  \./| |')
  return 0
}

install_voice_data() {
  local source=$1 target=$2 manifest=$drive_c/.oraven-instalado
  [ -d "$source" ] || return 0
  declare -A installed=() present=()
  local sum path
  if [ -f "$manifest" ]; then
    while read -r sum path; do installed[$path]=$sum; done < "$manifest"
  fi
  while read -r sum path; do present[$path]=$sum; done < <(sums_of "$drive_c/$target")
  local to_copy=()
  while read -r sum path; do
    local old=${present[$path]:-}
    if [ -n "$old" ] && [ "$old" != "$sum" ] && [ "${installed[$target/$path]:-}" != "$old" ]; then
      continue  # changed by the user
    fi
    [ "$old" = "$sum" ] || to_copy+=("$path")
    installed[$target/$path]=$sum
  done < <(sums_of "$source")
  mkdir -p "$drive_c/$target"
  if [ ${#to_copy[@]} -gt 0 ]; then
    (cd "$source" && printf '%s\0' "${to_copy[@]}" | xargs -0 cp --parents -t "$drive_c/$target")
  fi
  for path in "${!installed[@]}"; do echo "${installed[$path]} $path"; done | sort -k2 \
    > "$manifest.tmp"
  mv "$manifest.tmp" "$manifest"
}
install_voice_data "$voice_dir/letras" telmar/som/letras
install_voice_data "$voice_dir/difones" telmar/som/difones
install_voice_data "$voice_dir/telvi-som" telvi/som
# The Brevo engine's synthesis library and its voice br4, in c:\telmar\brevotts\ where the
# engine looks for them.
install_voice_data "$voice_dir/brevotts" telmar/brevotts
if [ -f "$mbrola_library" ]; then
  mkdir -p "$drive_c/telmar/brevotts"
  cmp -s "$mbrola_library" "$drive_c/telmar/brevotts/libmbrola.so" ||
    cp "$mbrola_library" "$drive_c/telmar/brevotts/libmbrola.so"
fi

# The default settings file (data/Oraven.ini) speaks through espeak-ng's Brazilian Portuguese
# voice (engine 5, voice 1), names the voice data folders, and has the Portuguese engine
# (engine 3) read money, dates, times and percentages as people say them (BREVOTTS
# LEITURA=NATURAL). Copied only when the folder holds no settings file under any spelling of
# its name, so a user's own file is never touched; written aside and moved in, never left
# half written.
settings=${XDG_CONFIG_HOME:-$HOME/.config}/oraven
if [ -z "$(find "$settings" -maxdepth 1 -iname oraven.ini -print -quit)" ]; then
  partial=$(mktemp "$settings/.Oraven.ini.XXXXXX")
  cp "$default_settings" "$partial"
  mv -n "$partial" "$settings/Oraven.ini"
  rm -f "$partial"
fi

# Links that stand for the environment's programs: the TV script starts c:\telvi\wget.exe
# and the downloader c:\telvi\tlvrip. A program started through a link keeps the link's name
# in the process list. The tlvrip link is made even before tlvrip is built. Nothing that is
# already there (a user's file or own link) is replaced.
link_program() {
  local target=$1 link=$drive_c/$2
  [ -n "$target" ] || return 0
  mkdir -p "$(dirname "$link")"
  if [ -e "$link" ] || [ -L "$link" ]; then return 0; fi
  ln -s "$target" "$link"
}
link_program "$(command -v wget || true)" telvi/wget.exe

# The default player c:\telvi\mplayer\mplayer.exe is a small launcher of mpv (quiet, Esc
# quits, addresses after "--"), with its key file beside it; both are replaced only while they
# are what we installed. The bare link to mpv of earlier setups is ours and makes way for it;
# any other link there is the user's and stays (a copy through it would overwrite its target).
install_player() {
  local player=$drive_c/telvi/mplayer/mplayer.exe stage
  if [ -L "$player" ]; then
    [ "$(basename "$(readlink -f "$player")")" = mpv ] || return 0
    rm -f "$player"
  fi
  stage=$(mktemp -d)
  cp "$player_dir/telvi-player.sh" "$stage/mplayer.exe"
  cp "$player_dir/teclas.conf" "$stage/teclas.conf"
  chmod 755 "$stage/mplayer.exe"
  install_voice_data "$stage" telvi/mplayer
  rm -rf "$stage"
}
link_program "$tlvrip_program" telvi/tlvrip

install_player

# The TV script's folders, which it writes into but never creates: the local copies of the
# lists and the default download folder of group downloads.
mkdir -p "$drive_c/telvi/listas" "$drive_c/telvi/downloads"

# The TV script's default settings (Windows-1252, CR LF), the same lines the script writes
# when the file is missing; only when there is none under any spelling of its name.
if [ -z "$(find "$drive_c/telvi" -maxdepth 1 -iname telvi.cfg -print -quit)" ]; then
  partial=$(mktemp "$drive_c/telvi/.telvi.cfg.XXXXXX")
  printf '%b\r\n' 'LSTURL=Lista aberta ao iniciar@' \
    'PLAYER=Player externo (* para o player interno)@c:\\telvi\\mplayer\\mplayer.exe' \
    'UPAUTO=Baixar de novo a lista a cada carga|Sim|N\0343o@1' \
    'PORGRUPO=Mostrar os canais por grupo|Sim|N\0343o@1' \
    'RIPDIR=Pasta dos downloads de grupos@c:\\telvi\\downloads' > "$partial"
  mv -n "$partial" "$drive_c/telvi/telvi.cfg"
  rm -f "$partial"
fi

# The Brevo engine's data files (rules, exceptions, abbreviations, prosody, diphone list and
# the phoneme set they share with the voice), from the sources, into c:\telmar\brevotts\;
# files a user edited stay as they are.
install_voice_data "$brevo_data" telmar/brevotts
