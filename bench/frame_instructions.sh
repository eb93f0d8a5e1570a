#!/usr/bin/env bash
# Instructions per headless bot frame: callgrind's total for `qvr-sim --bot --frames N` minus that of
# `--frames 0` (start-up and shut-down alone), divided by N. A headless run makes no sound clips (they wait
# for a mix that never comes); the steady figure subtracts `--frames 2` instead and divides by N - 2.
# Instruction counts do not depend on the machine's load, so these figures are steady where timings are not.
#   bench/frame_instructions.sh [QVR_SIM] [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
sim="${1:-build/release/qvr-sim}"
frames="${2:-6000}"
if ! command -v valgrind >/dev/null 2>&1; then
    echo "frame instructions: no valgrind, skipped" >&2
    exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
total() {  # FRAMES -> instructions of the whole run
    valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$sim" --bot --frames "$1" >/dev/null 2>&1
    sed -n 's/^summary: //p' "$tmp/cg.out"
}
base=$(total 0)
started=$(total 2)
run=$(total "$frames")
echo "frame instructions: --frames 0: $base, --frames 2: $started, --frames $frames: $run"
echo "frame instructions: per bot frame $(((run - base) / frames)), after the first two $(((run - started) / (frames - 2)))"
