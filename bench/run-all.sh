#!/usr/bin/env bash
# Runs the benchmark programs beside this script and prints their figures.
#   run-all.sh quick   each program's main figures, a quarter of an hour in all (`make bench`)
#   run-all.sh long    everything, with the soaks and the long runs (`make bench-long`)
# What only the long set runs: the programs named *_soak_bench, and every benchmark whose
# name matches LONG_ONLY: the runs with every core busy ("busy:1"), over a simulated week
# ("hours:168"), the takes and renders of five minutes or more ("minutes:5" and up; the
# quick set keeps the one-minute ones) and the stream server's longest outage ("outage_s:12";
# the quick set keeps the reconnects after 1 and 5 seconds).
# Where a program lets a run be smaller without changing what it measures, the quick set
# takes the smaller run and the long set the full one (see QUICK_SIZES below).
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-quick}
case "$mode" in
quick | long) ;;
*) echo "usage: run-all.sh [quick|long]" >&2; exit 2 ;;
esac
LONG_ONLY='busy:1|hours:168|minutes:([5-9]|[1-9][0-9])|outage_s:12'
status=0
for program in ./*_bench; do
    [ -x "$program" ] || continue
    name=${program#./}
    environment=(QT_QPA_PLATFORM=offscreen)
    args=()
    case "$name" in
    *_soak_bench)
        [ "$mode" = long ] || continue
        ;;
    cart_latency_bench) ;;
    live_latency_bench)
        # QUICK_SIZES: one tone per buffer instead of three gives each buffer's latency and
        # gaps beside their goals; the long set averages three.
        [ "$mode" = quick ] && args+=(--tones 1)
        ;;
    *)
        args+=(--benchmark_counters_tabular=true)
        [ "$mode" = quick ] && args+=("--benchmark_filter=-($LONG_ONLY)")
        # QUICK_SIZES: ffmpeg's files per second beside the import come from 25 of the
        # thousand files instead of 100; it takes them one at a time, so the rate holds.
        [ "$mode" = quick ] && [ "$name" = library_bench ] &&
            environment+=("QUORVANE_BENCH_PEER_FILES=${QUORVANE_BENCH_PEER_FILES:-25}")
        ;;
    esac
    echo "== $name"
    env "${environment[@]}" "$program" "${args[@]}" || status=1
done
exit $status
