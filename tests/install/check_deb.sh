#!/usr/bin/env bash
# Checks a built .deb as a user's machine would take it: dpkg installs it into a scratch root, its file list
# holds the game, the desktop entry, the icons and the metainfo, its dependencies came from the shared
# libraries, and the installed game runs 60 frames on SDL's dummy video driver.
#   tests/install/check_deb.sh PACKAGE.deb
set -euo pipefail
deb=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/qvr-deb-root.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

depends=$(dpkg-deb --field "$deb" Depends)
for lib in libsdl2 libopenal libcurl libc6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (shlibdeps): $depends"
done

# A dpkg database of its own: nothing of the host's is touched, and the host's libraries are not in it.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# Its dependencies are the host's, which this database does not know: dpkg is told to go on regardless.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$root/dpkg.log" 2>&1 ||
    { cat "$root/dpkg.log" >&2; fail "dpkg -i into $root failed"; }
listed=$(dpkg --root="$root" -L qvr)
app=com.qvr.quasarvaultrunner
for f in /usr/bin/qvr "/usr/share/applications/$app.desktop" "/usr/share/metainfo/$app.metainfo.xml" \
         "/usr/share/icons/hicolor/64x64/apps/$app.png" "/usr/share/icons/hicolor/128x128/apps/$app.png" \
         "/usr/share/icons/hicolor/256x256/apps/$app.png" "/usr/share/icons/hicolor/512x512/apps/$app.png"; do
    grep -qxF "$f" <<<"$listed" || fail "the package does not list $f"
    [ -s "$root$f" ] || fail "$f is not installed"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate fails on the installed metainfo"
version=$("$root/usr/bin/qvr" --version)
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$root/data" "$root/usr/bin/qvr" --frames 60 \
    >"$root/qvr.log" 2>&1 || { cat "$root/qvr.log" >&2; fail "the installed qvr --frames 60 failed"; }
echo "check_deb: $version installs into a scratch root with every file listed, and runs" >&2
