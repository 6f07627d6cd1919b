#!/usr/bin/env bash
# Runs the benchmark programs beside this script and prints their figures.
#   run-all.sh quick   each program's main figures, a few minutes in all (`make bench`)
#   run-all.sh long    everything, with the soaks and the long runs (`make bench-long`)
# What only the long set runs: the programs named *_soak_bench, and every benchmark whose
# name matches LONG_ONLY: the runs with every core busy ("busy:1"), over a simulated week
# ("hours:168") and the renders of ten minutes or more ("minutes:1[0-9]").
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-quick}
case "$mode" in
quick | long) ;;
*) echo "usage: run-all.sh [quick|long]" >&2; exit 2 ;;
esac
LONG_ONLY='busy:1|hours:168|minutes:[1-9][0-9]'
status=0
for program in ./*_bench; do
    [ -x "$program" ] || continue
    name=${program#./}
    args=()
    if [[ $name == *_soak_bench ]]; then
        [ "$mode" = long ] || continue
    else
        args+=(--benchmark_counters_tabular=true)
        [ "$mode" = quick ] && args+=("--benchmark_filter=-($LONG_ONLY)")
    fi
    echo "== $name"
    QT_QPA_PLATFORM=offscreen "$program" "${args[@]}" || status=1
done
exit $status
