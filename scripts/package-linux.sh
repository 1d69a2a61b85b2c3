#!/bin/sh
# Builds the Linux download and makes the players' archive,
# build/linux-release/morvanthel-hotfix-<version>-linux-x86_64.tar.gz, with
# its checksum beside it in SHA256SUMS-linux-x86_64 (named apart from the
# Windows zip's, so that both can be offered side by side). The archive is the same byte for byte from the same
# program: names sorted, owner 0/0, every file dated SOURCE_DATE_EPOCH (by
# default the time of the last commit), gzip without name or time.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/package-linux.sh [-h | --help]

Builds the Linux download (preset linux-release) and packs it with its
README.txt into
build/linux-release/morvanthel-hotfix-<version>-linux-x86_64.tar.gz, with
SHA256SUMS-linux-x86_64 beside it; prints the archive's path. Files are
dated SOURCE_DATE_EPOCH, by default the last commit's time.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 0 "$@"
. scripts/deps.sh
need_packages $build_packages $(npm_wanted)

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" >/dev/null

set_source_date_epoch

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
rm -f "$out/SHA256SUMS"
(cd "$out" && sha256sum "$name.tar.gz" >SHA256SUMS-linux-x86_64)
echo "$PWD/$out/$name.tar.gz"
