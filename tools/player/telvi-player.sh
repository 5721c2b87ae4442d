#!/bin/sh
# The external player that the setup installs for telvi as c:\telvi\mplayer\mplayer.exe: mpv
# without its console chatter, Esc to quit (teclas.conf, beside this file), and every
# argument an address to play: the "--" before them keeps a playlist line that starts with
# "-" from becoming an mpv option.
self=$(readlink -f -- "$0" 2>/dev/null) || self=$0
case $self in
  */*) folder=${self%/*} ;;
  *) folder=. ;;
esac
if ! command -v mpv >/dev/null 2>&1; then
  echo "telvi: o player mpv não está instalado; instale o pacote mpv (apt-get install mpv)." >&2
  exit 127
fi
if [ $# -eq 0 ]; then
  echo "telvi: nenhum endereço para tocar." >&2
  exit 2
fi
# In a graphical session a window opens even for sound only, so that Esc has a place to be
# pressed; elsewhere the terminal takes the keys.
window=no
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then window=yes; fi
exec mpv --really-quiet --force-window="$window" --input-conf="$folder/teclas.conf" -- "$@"
