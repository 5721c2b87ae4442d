#!/usr/bin/env bash
# The manual pages of the three programs exist and man formats each without a warning.
set -euo pipefail
folder=${1:-man}
status=0
for page in rotalino telvi tlvrip; do
  file=$folder/$page.1
  if [ ! -f "$file" ]; then echo "no manual page $file"; status=1; continue; fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then echo "$file:"; echo "$warnings"; status=1; fi
done
exit $status
