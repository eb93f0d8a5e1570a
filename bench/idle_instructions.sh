#!/usr/bin/env bash
# Instructions per idle frame (a run waiting on its planet, no press: see bench/GameFrameBench.cpp), at
# several counts of planets alive, the extra ones off screen. Callgrind counts only the frames of
# BM_GameIdleFrame's timed loop (PlayIdleFrame), so start-up and warm-up fall outside the figure.
#   bench/idle_instructions.sh [QVR_BENCH] [PLANETS...]
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${1:-build/release/qvr_bench}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(0 50 98)
frames=600  # kIdleFrames in bench/GameFrameBench.cpp
if ! command -v valgrind >/dev/null 2>&1; then
    echo "idle instructions: no valgrind, skipped" >&2
    exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for n in "${counts[@]}"; do
    valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" --toggle-collect='*PlayIdleFrame*' \
        "$bench" --benchmark_filter="^BM_GameIdleFrame/$n/" --benchmark_format=json >"$tmp/out.json" 2>/dev/null
    total=$(sed -n 's/^summary: //p' "$tmp/cg.out")
    alive=$(sed -n 's/.*"planets_alive": *\([0-9.e+]*\).*/\1/p' "$tmp/out.json" | head -1)
    printf "idle instructions: planets alive %.0f: per idle frame %d\n" "${alive:-0}" $((total / frames))
done
