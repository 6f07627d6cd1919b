#!/usr/bin/env bash
# Runs each fuzz target beside this script for FUZZ_SECONDS (60 by default), keeping its
# corpus in corpus/<target>; a crash leaves its input here and ends with a failure.
set -euo pipefail
cd "$(dirname "$0")"
seconds="${FUZZ_SECONDS:-60}"
status=0
for target in ./*_fuzz; do
    [ -x "$target" ] || continue
    name="${target#./}"
    mkdir -p "corpus/$name"
    echo "== $name ($seconds s)"
    "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 "corpus/$name" || status=1
done
exit $status
