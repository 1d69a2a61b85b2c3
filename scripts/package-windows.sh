#!/bin/sh
# Builds the Windows program and makes the players' zip,
# build/windows/morvanthel-hotfix-<version>-win32.zip.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake make g++-mingw-w64-i686 g++-mingw-w64-i686-win32
# Any npm will do to fetch SQLite, not only Debian's.
command -v npm >/dev/null || need_packages npm

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" >/dev/null
cd build/windows
cpack >/dev/null
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' CPackConfig.cmake)
echo "$PWD/$name.zip"
