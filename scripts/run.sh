#!/bin/sh
# Builds the native Linux program and runs it.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $build_packages
need_npm

cmake --preset native >/dev/null
cmake --build --preset native --target morvanthel-hotfix -j "$(nproc)" >/dev/null
exec build/native/morvanthel-hotfix
