#!/usr/bin/env bash
# Builds the browser game: index.html, qvr.js and qvr.wasm in OUT (default build/web).
#   apps/web/build.sh [OUT]
# Needs Debian's emscripten package (apt-get install emscripten); uses only its built-in libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/web}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Debian's Emscripten finds its node modules (acorn, ...) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if ! command -v emcmake >/dev/null 2>&1; then
    echo "web build: emcmake not found; install Emscripten (apt-get install emscripten)" >&2
    exit 1
fi
# The first build compiles Emscripten's system libraries into its cache; the system cache may be
# read-only for this user, so a private one goes beside the build.
if [ -z "${EM_CACHE:-}" ]; then
    cache=$(em-config CACHE 2>/dev/null || echo /usr/share/emscripten/cache)
    if [ ! -w "$cache" ]; then
        export EM_CACHE=$out/.emcache
        echo "web build: $cache is not writable, caching Emscripten's libraries in $EM_CACHE" >&2
    fi
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# -Oz and link-time optimisation everywhere: the bundle's size is what a phone downloads.
emcmake cmake -S "$root" -B "$out/.cmake" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="-flto" \
    -DQVR_WEB_OUTPUT_DIR="$out" \
    -DQVR_BUILD_TESTS=OFF -DQVR_BUILD_BENCH=OFF -DQVR_BUILD_DESKTOP=OFF >"$out/.configure.log" 2>&1 || {
    cat "$out/.configure.log" >&2
    echo "web build: configuring failed" >&2
    exit 1
}
cmake --build "$out/.cmake" --target qvr_web -j "$(nproc 2>/dev/null || echo 2)"

# What a browser downloads (servers gzip text; the numbers are gzip -9).
total=0
for f in index.html qvr.js qvr.wasm; do
    bytes=$(stat -c %s "$out/$f")
    gz=$(gzip -9 -c "$out/$f" | wc -c)
    total=$((total + gz))
    printf 'web build: %-10s %8d bytes, %7d gzipped\n' "$f" "$bytes" "$gz"
done
printf 'web build: total %d bytes gzipped (%d.%d KiB) in %s\n' "$total" $((total / 1024)) $((total % 1024 * 10 / 1024)) "$out"
