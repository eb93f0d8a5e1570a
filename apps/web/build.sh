#!/usr/bin/env bash
# Builds the browser game in OUT (default build/web): index.html, qvr.js and qvr.wasm, the web manifest and
# its icons and the loading page's title (drawn by the project's qvr-icons with the game's own art; the page
# and the manifest take the home screen's colours and places from it), and the service worker sw.js that
# keeps this bundle for offline play.
#   apps/web/build.sh [OUT]
# Needs Debian's emscripten and node-terser packages (apt-get install emscripten node-terser; terser
# minifies the JS after the link); uses only Emscripten's built-in libraries. The icons need a native
# build of qvr-icons: QVR_ICON_TOOL names one, else it is built in OUT/.tools (which needs the desktop
# build's packages).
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

# QVR_JOBS caps the parallel compiles on a shared machine.
jobs=${QVR_JOBS:-$(nproc 2>/dev/null || echo 2)}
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
cmake --build "$out/.cmake" --target qvr_web -j "$jobs"

icon_tool=${QVR_ICON_TOOL:-}
if [ -z "$icon_tool" ]; then
    env -u CC -u CXX cmake -S "$root" -B "$out/.tools" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DQVR_BUILD_TESTS=OFF -DQVR_BUILD_BENCH=OFF -DQVR_BUILD_DESKTOP=OFF >"$out/.tools.log" 2>&1 || {
        cat "$out/.tools.log" >&2
        echo "web build: configuring the native icon tool failed" >&2
        exit 1
    }
    cmake --build "$out/.tools" --target qvr-icons -j "$jobs"
    icon_tool=$out/.tools/qvr-icons
fi
"$icon_tool" "$out" 192 512
"$icon_tool" --loading-page "$out"
cp "$root/apps/web/manifest.webmanifest" "$out/manifest.webmanifest"
node "$root/apps/web/write-look.mjs" "$out"
bundle=$(node "$root/apps/web/write-sw.mjs" "$out")
echo "web build: bundle $bundle (the service worker's cache is qvr-$bundle)"

# What a browser downloads (servers gzip text; the numbers are gzip -9).
total=0
for f in index.html title.png qvr.js qvr.wasm sw.js manifest.webmanifest icon-192.png icon-512.png \
    icon-maskable-192.png icon-maskable-512.png; do
    bytes=$(stat -c %s "$out/$f")
    gz=$(gzip -9 -c "$out/$f" | wc -c)
    total=$((total + gz))
    printf 'web build: %-21s %8d bytes, %7d gzipped\n' "$f" "$bytes" "$gz"
done
printf 'web build: total %d bytes gzipped (%d.%d KiB) in %s\n' "$total" $((total / 1024)) $((total % 1024 * 10 / 1024)) "$out"
