#!/bin/sh
# Builds the native Linux program and runs it.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/run.sh [-h | --help]

Builds build/native and runs the tool on this computer, as the Linux
download runs: it finds the game in $WINEPREFIX, else in ~/.wine, else in
the Wine prefixes that game launchers keep in your home folder, and asks
before it changes anything. Run as root, it first installs the Debian
packages it needs; otherwise it prints the apt-get line for them.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 0 "$@"
. scripts/deps.sh
need_packages $build_packages $(npm_wanted)

cmake --preset native >/dev/null
cmake --build --preset native --target morvanthel-hotfix -j "$(nproc)" >/dev/null
exec build/native/morvanthel-hotfix
