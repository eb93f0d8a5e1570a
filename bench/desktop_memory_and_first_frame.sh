#!/usr/bin/env bash
# The desktop game's peak memory and time to first frame.
#
#   bench/desktop_memory_and_first_frame.sh [QVR_BINARY] [RUNS]
#
# QVR_BINARY defaults to build/release/qvr (built first if missing); RUNS (default 5) is how many times
# each measurement is taken; the median is reported. The game runs under a virtual X server (xvfb-run)
# when there is one and SDL_VIDEODRIVER=dummy is not set, otherwise on SDL's dummy video driver (software
# renderer, no window system); sound goes to SDL's dummy driver. Other SDL settings pass through, e.g.
# SDL_RENDER_DRIVER=software. It keeps its data in a fresh temporary folder, so the player's own data is
# never touched.
#
# Peak memory: /usr/bin/time -v's maximum resident set size over a run of FRAMES frames (default 300).
# Time to first frame: from just before the program starts to its first SDL_RenderPresent, taken by a
# small preloaded library that wraps SDL_RenderPresent, so the game needs no option for it.
set -euo pipefail
cd "$(dirname "$0")/.."

qvr="${1:-build/release/qvr}"
runs="${2:-5}"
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

rss=()
first=()
for ((i = 1; i <= runs; ++i)); do
    data="$work/data$i"
    mkdir -p "$data"
    # Peak memory, on its own.
    XDG_DATA_HOME="$data" "${wrap[@]}" /usr/bin/time -v -o "$work/time$i.txt" "$qvr" --frames "$frames" \
        --seed 1 >/dev/null 2>"$work/stderr$i.txt" || { cat "$work/stderr$i.txt" >&2; exit 1; }
    rss+=("$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time$i.txt")")
    # Time to first frame: the clock starts in the shell that execs the game.
    rm -f "$work/first$i.txt"
    XDG_DATA_HOME="$data" QVR_FIRST_PRESENT_FILE="$work/first$i.txt" LD_PRELOAD="$work/first_present.so" \
        "${wrap[@]}" sh -c 'QVR_T0_NS=$(date +%s%N) exec "$0" --frames 2 --seed 1' "$qvr" >/dev/null 2>&1
    [ -s "$work/first$i.txt" ] || { echo "run $i presented no frame" >&2; exit 1; }
    first+=("$(cat "$work/first$i.txt")")
done

rss_kb="$(printf '%s\n' "${rss[@]}" | median)"
first_ms="$(printf '%s\n' "${first[@]}" | median)"
echo "qvr: $qvr ($display${SDL_RENDER_DRIVER:+, SDL_RENDER_DRIVER=$SDL_RENDER_DRIVER}, $runs runs, median)"
echo "peak memory (max RSS over $frames frames): $((rss_kb / 1024)) MB ($rss_kb kB)   runs: ${rss[*]} kB"
echo "time to first frame (start to first SDL_RenderPresent): $first_ms ms   runs: ${first[*]} ms"
