#!/usr/bin/env bash
# Lays out drive C as the environment's installer would, never overwriting what a user
# changed: the folders the settings default to. Voice data and program links join it as the
# programs that need them are built.
set -euo pipefail
build=${1:-build}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
drive_c=${ORAVEN_C:-$data_home/oraven/c}
for folder in telmar/scripts telmar/som/letras telmar/som/difones telvi/som windows; do
  mkdir -p "$drive_c/$folder"
done
mkdir -p "${XDG_CONFIG_HOME:-$HOME/.config}/oraven"

# The default settings file speaks through espeak-ng's Brazilian Portuguese voice (engine 5,
# voice 1) and names the voice data folders. Written only when the folder holds no settings
# file under any spelling of its name, so a user's own file is never touched. ASCII with CR LF
# is valid Windows-1252; it is written aside and moved in, never left half written.
settings=${XDG_CONFIG_HOME:-$HOME/.config}/oraven
if [ -z "$(find "$settings" -maxdepth 1 -iname oraven.ini -print -quit)" ]; then
  partial=$(mktemp "$settings/.Oraven.ini.XXXXXX")
  printf '%s\r\n' '[TRADUTOR]' 'SAPI=S' 'dirLetras=c:\telmar\som\letras' \
    'DIRLETRAS=c:\telmar\som\letras' 'DIRDIFONES=c:\telmar\som\difones' '' \
    '[SERVFALA]' 'TIPOSAPI=5' 'VOZ=1' > "$partial"
  mv -n "$partial" "$settings/Oraven.ini"
  rm -f "$partial"
fi
