#!/usr/bin/env bash
# The desktop game's peak memory and time to first frame.
#
#   bench/desktop_memory_and_first_frame.sh [QVR_BINARY] [RUNS] [BASELINE]
#
# QVR_BINARY defaults to build/release/qvr (built first if missing); RUNS (default 5) is how many times
# each measurement is taken; the median is reported. With BASELINE (a program such as
# build/release/qvr-sdl-hello: a window, a renderer, one present), each run of the game is followed by
# one of BASELINE, measured the same way, and both figures are also given as ratios game / baseline. The game runs under a virtual X server (xvfb-run)
# when there is one and SDL_VIDEODRIVER=dummy is not set, otherwise on SDL's dummy video driver (software
# renderer, no window system); sound goes to SDL's dummy driver. Other SDL settings pass through, e.g.
# SDL_RENDER_DRIVER=software. It keeps its data in a fresh temporary folder, so the player's own data is
# never touched.
#
# Peak memory: /usr/bin/time -v's maximum resident set size over a run of FRAMES frames (default 300);
# the same run's minor page faults are given with it.
# Time to first frame: from just before the program starts to its first SDL_RenderPresent, taken by a
# small preloaded library that wraps SDL_RenderPresent, so the game needs no option for it.
set -euo pipefail
cd "$(dirname "$0")/.."

qvr="${1:-build/release/qvr}"
runs="${2:-5}"
baseline="${3:-}"
frames="${FRAMES:-300}"

if [ ! -x "$qvr" ]; then
    if [ "$qvr" = build/release/qvr ]; then
        cmake --preset release -G Ninja >/dev/null
        cmake --build --preset release --target qvr
    else
        echo "no executable at $qvr" >&2
        exit 2
    fi
fi
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no executable at $baseline" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time is needed: apt-get install time" >&2; exit 2; }
command -v cc >/dev/null || { echo "a C compiler is needed for the timing library" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The first-present clock: prints the milliseconds since QVR_T0_NS (wall clock, nanoseconds) at the first
# SDL_RenderPresent, then passes every call on to SDL.
cat >"$work/first_present.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void SDL_RenderPresent(void* renderer) {
    static void (*next)(void*) = NULL;
    static int seen = 0;
    if (!next) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (!seen) {
        seen = 1;
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const char* t0 = getenv("QVR_T0_NS");
        const char* out = getenv("QVR_FIRST_PRESENT_FILE");
        if (t0 && out) {
            double ms = ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - strtod(t0, NULL)) / 1e6;
            FILE* f = fopen(out, "w");
            if (f) {
                fprintf(f, "%.1f\n", ms);
                fclose(f);
            }
        }
    }
    if (next) next(renderer);
}
EOF
cc -O2 -shared -fPIC -o "$work/first_present.so" "$work/first_present.c" -ldl

export SDL_AUDIODRIVER=dummy
wrap=()
if [ "${SDL_VIDEODRIVER:-}" != dummy ] && command -v xvfb-run >/dev/null; then
    wrap=(xvfb-run -a -s "-screen 0 1280x2000x24")
    display="xvfb-run"
else
    export SDL_VIDEODRIVER=dummy
    display="SDL dummy video driver"
fi

median() { sort -n | awk '{v[NR] = $1} END {if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One run of program $1: its peak memory (kB), minor page faults and first frame (ms), one line each added
# to $work/$2.rss, $work/$2.faults and $work/$2.first.
measure() {
    local program=$1 tag=$2 i=$3
    local data="$work/data-$tag$i"
    mkdir -p "$data"
    # Peak memory, on its own.
    XDG_DATA_HOME="$data" "${wrap[@]}" /usr/bin/time -v -o "$work/time$i.txt" "$program" --frames "$frames" \
        --seed 1 >/dev/null 2>"$work/stderr$i.txt" || { cat "$work/stderr$i.txt" >&2; exit 1; }
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time$i.txt" >>"$work/$tag.rss"
    awk -F: '/Minor .*page faults/ {gsub(/ /, "", $2); print $2}' "$work/time$i.txt" >>"$work/$tag.faults"
    # Time to first frame: the clock starts in the shell that execs the program.
    rm -f "$work/first$i.txt"
    XDG_DATA_HOME="$data" QVR_FIRST_PRESENT_FILE="$work/first$i.txt" LD_PRELOAD="$work/first_present.so" \
        "${wrap[@]}" sh -c 'QVR_T0_NS=$(date +%s%N) exec "$0" --frames 2 --seed 1' "$program" >/dev/null 2>&1
    [ -s "$work/first$i.txt" ] || { echo "run $i of $program presented no frame" >&2; exit 1; }
    cat "$work/first$i.txt" >>"$work/$tag.first"
}
runs_of() { tr '\n' ' ' <"$work/$1" | sed 's/ $//'; }

for ((i = 1; i <= runs; ++i)); do
    measure "$qvr" game "$i"
    [ -z "$baseline" ] || measure "$baseline" base "$i"
done

rss_kb="$(median <"$work/game.rss")"
first_ms="$(median <"$work/game.first")"
echo "qvr: $qvr ($display${SDL_RENDER_DRIVER:+, SDL_RENDER_DRIVER=$SDL_RENDER_DRIVER}, $runs runs, median)"
echo "peak memory (max RSS over $frames frames): $((rss_kb / 1024)) MB ($rss_kb kB)   runs: $(runs_of game.rss) kB"
echo "minor page faults over the same runs: $(median <"$work/game.faults")   runs: $(runs_of game.faults)"
echo "time to first frame (start to first SDL_RenderPresent): $first_ms ms   runs: $(runs_of game.first) ms"
if [ -n "$baseline" ]; then
    base_rss="$(median <"$work/base.rss")"
    base_first="$(median <"$work/base.first")"
    echo "baseline $baseline: peak memory $base_rss kB (runs: $(runs_of base.rss)), first frame $base_first ms" \
        "(runs: $(runs_of base.first)), minor page faults $(median <"$work/base.faults")"
    awk -v a="$first_ms" -v b="$base_first" 'BEGIN {printf "desktop first frame, qvr / baseline: %.2fx  (goal <= 2x)\n", a / b}'
    awk -v a="$rss_kb" -v b="$base_rss" 'BEGIN {printf "desktop peak RSS, qvr / baseline:    %.2fx  (goal <= 1.5x)\n", a / b}'
fi
