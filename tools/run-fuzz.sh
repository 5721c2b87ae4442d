#!/bin/sh
# Runs one libFuzzer target of a fuzz build for SECONDS (default 60):
#   tools/run-fuzz.sh BUILD NAME [SECONDS]
# Its corpus grows in BUILD/fuzz-corpus/NAME, seeded from tests/fuzz/corpus/NAME when present;
# tests/fuzz/NAME.options adds the target's own flags (dictionary, longest input, seed folders).
# A crash, leak or timeout is written to BUILD/fuzz-artifacts/ and fails the run.
set -eu
# Absolute paths: the interpreter's targets work inside a folder of their own.
build=$(cd "$1" && pwd)
name=$2
seconds=${3:-60}
corpus="$build/fuzz-corpus/$name"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
seeds=""
[ -d "tests/fuzz/corpus/$name" ] && seeds="$PWD/tests/fuzz/corpus/$name"
options=""
[ -f "tests/fuzz/$name.options" ] && options=$(sed "s|tests/|$PWD/tests/|g" "tests/fuzz/$name.options")
echo "== $name, $seconds s"
# shellcheck disable=SC2086  # the options are separate words
"$build/tests/fuzz/$name" "$corpus" $seeds $options -max_total_time="$seconds" \
  -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
  2>"$build/fuzz-$name.log" || { tail -n 60 "$build/fuzz-$name.log"; exit 1; }
grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE" "$build/fuzz-$name.log" || true
