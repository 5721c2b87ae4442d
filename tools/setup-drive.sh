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
