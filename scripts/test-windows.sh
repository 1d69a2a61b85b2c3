#!/bin/sh
# Builds the 32-bit Windows program and its zip, then runs their tests under
# Wine: tests/windows/ is a native GoogleTest program that makes one
# throwaway Wine prefix and runs the exe in it with piped answers.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake make g++ libgtest-dev libsqlite3-dev \
    g++-mingw-w64-i686 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 \
    wine wine64 wine32:i386
# Any npm will do to fetch SQLite, not only Debian's.
command -v npm >/dev/null || need_packages npm

zip=$(sh scripts/package-windows.sh)
cmake -S tests/windows -B build/windows/e2e \
    -DHOTFIX_EXE="$PWD/build/windows/morvanthel-hotfix.exe" -DHOTFIX_ZIP="$zip" >/dev/null
cmake --build build/windows/e2e -j "$(nproc)"
build/windows/e2e/windows_e2e_test
