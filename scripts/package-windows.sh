#!/bin/sh
# Builds the Windows program and makes the players' zip and its checksum:
# BUILD/morvanthel-hotfix-<version>-win32.zip and BUILD/SHA256SUMS-win32
# (named apart from the Linux archive's, so that both can be offered side by
# side), where BUILD is the folder given, build/windows by default. Prints
# the zip's path.
#
# The zip holds the same bytes for the same sources, wherever they are
# built: its entries come in a fixed order, with fixed modes, no owner and
# the time of the last commit (or $SOURCE_DATE_EPOCH when that is set).
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/package-windows.sh [BUILD]

Cross-builds the Windows program (preset windows) in the folder BUILD
(build/windows when not given) and makes the players' zip
BUILD/morvanthel-hotfix-<version>-win32.zip and BUILD/SHA256SUMS-win32;
prints the zip's path. Entries are dated SOURCE_DATE_EPOCH, by default the
last commit's time.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 1 "$@"
. scripts/deps.sh
need_packages cmake make g++-mingw-w64-i686 g++-mingw-w64-i686-win32 zip $(npm_wanted)

build=${1:-build/windows}
set_source_date_epoch

cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j 4 >/dev/null
build=$(cd "$build" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=morvanthel-hotfix-$version-win32

stage="$build/package"
rm -rf "$stage" "$build/$name.zip" "$build/SHA256SUMS" "$build/SHA256SUMS-win32"
cmake --install "$build" --prefix "$stage/$name" >/dev/null
chmod 755 "$stage/$name" "$stage/$name/morvanthel-hotfix.exe"
chmod 644 "$stage/$name/README.txt"
# zip stores local time: read it in UTC.
TZ=UTC0 touch -d "@$SOURCE_DATE_EPOCH" \
    "$stage/$name" "$stage/$name/README.txt" "$stage/$name/morvanthel-hotfix.exe"
# -X: no owner and no extra time fields, only the entries' DOS times.
(cd "$stage" && TZ=UTC0 zip -X -q "$build/$name.zip" \
    "$name/" "$name/README.txt" "$name/morvanthel-hotfix.exe")
# The zip alone: it is the download, the exe is inside it.
(cd "$build" && sha256sum "$name.zip" >SHA256SUMS-win32)
echo "$build/$name.zip"
