#!/usr/bin/env bash
# Runs every benchmark program beside this script and prints its figures.
set -euo pipefail
cd "$(dirname "$0")"
status=0
for program in ./*_bench; do
    [ -x "$program" ] || continue
    echo "== ${program#./}"
    QT_QPA_PLATFORM=offscreen "$program" --benchmark_counters_tabular=true || status=1
done
exit $status
