#!/bin/sh
# Builds the 32-bit Windows program and its zip, checks that two clean
# builds elsewhere give the same bytes, then builds the Windows programs
# the tests run beside it (tests/windows/programs) and runs every test in
# tests/windows/ with CTest: the exe's file format, and native GoogleTest
# programs that make throwaway Wine prefixes and run the exe in them with
# piped answers.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/test-windows.sh [-h | --help]

Builds the Windows program and its zip, checks that two clean builds in
other folders give the same bytes, and runs the tests of tests/windows/
under Wine with CTest.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 0 "$@"
. scripts/deps.sh
# locales: the sources localedef makes the code page tests' locales from;
# xvfb: the display under which Wine gives a console a window to read back.
need_packages $build_packages libgtest-dev libsqlite3-dev zip locales xvfb \
    g++-mingw-w64-i686 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 \
    wine wine64 wine32:i386 $(npm_wanted)

# Both builds date the zip's entries alike, the copy being no git checkout.
set_source_date_epoch
export SOURCE_DATE_EPOCH

start=$(date +%s)
zip=$(sh scripts/package-windows.sh)
echo "Built $zip in $(($(date +%s) - start)) s"

# Two copies of the same sources in other folders, of unlike lengths, each
# built from scratch, must give the same exe and zip as this one. The SQLite
# tarball is handed over, to fetch it only once; each build checks its
# checksum all the same.
copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT
clean_build() {
    mkdir -p "$1/src" "$1/build/sqlite"
    tar -cf - --exclude=./build --exclude=./.git . | tar -xf - -C "$1/src"
    cp build/windows/sqlite/*.tar.gz "$1/build/sqlite/"
    sh "$1/src/scripts/package-windows.sh" "$1/build" >/dev/null
}
start=$(date +%s)
clean_build "$copies/one" & one=$!
clean_build "$copies/second-copy" & two=$!
wait $one
wait $two
echo "Two clean builds in $(($(date +%s) - start)) s"
for copy in one second-copy; do
    for file in morvanthel-hotfix.exe "$(basename "$zip")" SHA256SUMS-win32; do
        if ! cmp "build/windows/$file" "$copies/$copy/build/$file"; then
            echo "The build in $copies/$copy differs in $file." >&2
            exit 1
        fi
    done
done
echo "All three builds gave the same bytes:"
cat build/windows/SHA256SUMS-win32
# The checksums name the zip alone, in a file whose name the Linux
# archive's does not share, and they verify.
grep -qx "[0-9a-f]\{64\}  $(basename "$zip")" build/windows/SHA256SUMS-win32 ||
    { echo "SHA256SUMS-win32 does not list the zip alone." >&2; exit 1; }
(cd build/windows && sha256sum -c --status SHA256SUMS-win32) ||
    { echo "SHA256SUMS-win32 does not verify." >&2; exit 1; }
[ ! -e build/windows/SHA256SUMS ] || { echo "A file named SHA256SUMS is left." >&2; exit 1; }

# The Windows programs the tests run beside the exe, from the same build.
cmake --build build/windows --target windows_test_programs -j 4 >/dev/null
cmake -S tests/windows -B build/windows/e2e \
    -DHOTFIX_EXE="$PWD/build/windows/morvanthel-hotfix.exe" -DHOTFIX_ZIP="$zip" >/dev/null
cmake --build build/windows/e2e -j 8
ctest --test-dir build/windows/e2e --output-on-failure -j 3
