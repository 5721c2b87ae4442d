#!/bin/sh
# Reports the C++ files whose layout differs from what clang-format (.clang-format) makes of
# them. Files listed in tools/format-drift.txt are known to differ and are skipped until the
# tree is reformatted; a listed file that is already formatted is reported too, so the list
# only shrinks. Exits 1 when anything was reported.
cd "$(dirname "$0")/.." || exit 2
drift=tools/format-drift.txt
status=0
for f in $(git ls-files '*.cpp' '*.hpp'); do
  if clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    if grep -qxF "$f" "$drift"; then
      echo "formatted now, take it off $drift: $f"
      status=1
    fi
  elif ! grep -qxF "$f" "$drift"; then
    echo "not formatted (clang-format -i $f): $f"
    status=1
  fi
done
exit $status
