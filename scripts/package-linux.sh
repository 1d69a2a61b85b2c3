#!/bin/sh
# Builds the Linux download and makes the players' archive,
# build/linux-release/morvanthel-hotfix-<version>-linux-x86_64.tar.gz, with
# SHA256SUMS beside it. The archive is the same byte for byte from the same
# program: names sorted, owner 0/0, every file dated SOURCE_DATE_EPOCH (by
# default the time of the last commit), gzip without name or time.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $build_packages
# Any npm will do to fetch SQLite, not only Debian's.
command -v npm >/dev/null || need_packages npm

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" >/dev/null

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    # A checkout without git (an unpacked git archive) still has files
    # dated at the commit.
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)
fi

out=build/linux-release
name=$(cat "$out/package-name")
stage=$out/package
rm -rf "$stage"
mkdir -p "$stage/$name"
cp "$out/morvanthel-hotfix" "$out/README.txt" "$stage/$name/"
chmod 755 "$stage/$name" "$stage/$name/morvanthel-hotfix"
chmod 644 "$stage/$name/README.txt"

tar --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner -C "$stage" -cf - "$name" |
    gzip -9 -n >"$out/$name.tar.gz.part"
mv "$out/$name.tar.gz.part" "$out/$name.tar.gz"
rm -rf "$stage"
(cd "$out" && sha256sum "$name.tar.gz" >SHA256SUMS)
echo "$PWD/$out/$name.tar.gz"
