#!/bin/sh
# Tests the Linux download: builds it and its archive, checks that the
# program is a static, stripped x86_64 file for kernels from 3.2 on that
# calls nothing of the name service, runs the program from the archive in an
# empty root that holds only it and a Wine prefix, and as a double click in
# a file manager starts it, and checks the archive.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/test-release.sh [-h | --help]

Builds the Linux download and its archive and checks them: a static,
stripped x86_64 program that needs no name service, runs from the archive
in an empty root (with WINEPREFIX, and as on a Steam Deck), and an archive
that packs again to the same bytes. Work files go to build/release-test.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 0 "$@"
. scripts/deps.sh
. scripts/demo-prefix.sh
need_packages $build_packages binutils sqlite3 $(npm_wanted)

out=build/linux-release
work=build/release-test
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok: $*"
}

# Functions a static glibc program can only carry out by loading the
# system's shared NSS or gconv modules at run time.
nss_functions="getpwuid getpwuid_r getpwnam getpwnam_r getpwent getgrgid getgrgid_r
getgrnam getgrnam_r getgrent getgrouplist initgroups getspnam getlogin getlogin_r
getaddrinfo getnameinfo gethostbyname gethostbyname2 gethostbyname_r gethostbyaddr
gethostent getservbyname getservbyport getprotobyname getnetbyname iconv_open"

# nss_symbols FILE...: prints the name-service symbols that the files
# define or use, one a line; also any of glibc's __nss_ lookups.
nss_symbols() {
    nm -A "$@" 2>/dev/null | awk -v list="$nss_functions" '
        BEGIN { n = split(list, f, /[ \n]+/); for (i = 1; i <= n; i++) bad[f[i]] = 1 }
        { sym = $NF; sub(/@.*/, "", sym) }
        (sym in bad) || sym ~ /^__nss_/ { print sym }' | sort -u
}

# link_warnings LOG: prints the linker's warnings in a build log.
link_warnings() {
    grep -i 'warning' "$1" || true
}

echo "== the checks catch a program that asks the password database"
cat >"$work/asks_passwd.cc" <<'EOF'
#include <pwd.h>
int main() { return getpwuid(0) != nullptr; }
EOF
g++ -static -o "$work/asks_passwd" "$work/asks_passwd.cc" >"$work/asks_passwd.log" 2>&1
[ -n "$(link_warnings "$work/asks_passwd.log")" ] || fail "no link warning for getpwuid"
nss_symbols "$work/asks_passwd" | grep -qx getpwuid || fail "getpwuid not seen by nm"

echo "== building the download"
# Linked anew, so that the log holds the linker's output.
rm -f "$out/morvanthel-hotfix" "$out/morvanthel-hotfix.unstripped"
cmake --preset linux-release >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build --preset linux-release -j 4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
warnings=$(link_warnings "$work/build.log")
[ -z "$warnings" ] && pass "no build or link warnings" || fail "warnings: $warnings"

archive=$(sh scripts/package-linux.sh)
name=$(cat "$out/package-name")
[ "$archive" = "$PWD/$out/$name.tar.gz" ] || fail "archive at $archive"
version=$(sed -n 's/^project(morvanthel-hotfix VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ "$name" = "morvanthel-hotfix-$version-linux-x86_64" ] || fail "archive named $name"

echo "== the program"
bin=$out/morvanthel-hotfix
readelf -h "$bin" | grep -q 'Machine: *Advanced Micro Devices X86-64' || fail "not x86_64"
readelf -h "$bin" | grep -q 'Type: *EXEC' || fail "not a fixed-address executable"
readelf -d "$bin" | grep -q 'There is no dynamic section' && pass "no dynamic section" ||
    fail "has a dynamic section"
readelf -l "$bin" | grep -q INTERP && fail "has an interpreter" || pass "no interpreter"
abi=$(readelf -n "$bin" | sed -n 's/.*OS: Linux, ABI: *//p')
[ "$abi" = 3.2.0 ] && pass "for Linux from 3.2.0" || fail "ABI tag '$abi'"
readelf -S "$bin" | grep -q '\.symtab' && fail "not stripped" || pass "stripped"
# SQLite is inside: its source id, which the library keeps as text.
source_id=$(sed -n 's/^#define SQLITE_SOURCE_ID *"\(.*\)"$/\1/p' "$out/sqlite/sqlite3.h")
[ -n "$source_id" ] && grep -qF "$source_id" "$bin" && pass "SQLite compiled in" ||
    fail "SQLite's source id is not in the program"
found=$(nss_symbols "$out/morvanthel-hotfix.unstripped")
[ -z "$found" ] && pass "no name-service functions linked" || fail "linked: $found"
# glibc's own static code keeps a dlopen for gconv modules that only a
# character set conversion reaches; the tool's code and SQLite must not call
# it, nor any conversion.
used=$(nm -u "$out"/*.a 2>/dev/null | awk '{ print $NF }' |
    grep -xE 'dlopen|dlsym|iconv_open|setlocale' | sort -u; nss_symbols "$out"/*.a)
[ -z "$used" ] && pass "the tool's code calls no name service or loader" || fail "used: $used"

# The program from the archive, not the build folder.
tar -xzf "$archive" -C "$work"
# chroot is in /usr/sbin, which an ordinary user's PATH lacks; such a user
# runs it in a user namespace of its own (unshare -r), where it may.
chroot=$(PATH=$PATH:/usr/sbin:/sbin command -v chroot) || {
    echo "test-release.sh: no chroot in PATH, /usr/sbin or /sbin (Debian package coreutils)"
    exit 1
}
if [ "$(id -u)" -eq 0 ]; then
    enter=""
elif unshare -r true 2>/dev/null; then
    enter="unshare -r"
else
    echo "test-release.sh: the runs in an empty root need root, or user namespaces for unshare -r, which this system refuses: run it as root"
    exit "$missing_packages_status"
fi

# run_in_root NAME HOME DB [VAR=VALUE...]: runs the program from the archive
# in $work/NAME, an empty root that holds it beside what the caller made
# there, answering yes twice, with only HOME and the VARs set; then checks
# the run as a player sees it and the rows of the database DB (a path in
# the root).
run_in_root() {
    run=$1 root=$work/$1 home=$2 db=$3
    shift 3
    cp "$work/$name/morvanthel-hotfix" "$root/"
    status=0
    printf 'y\ny\nk' | env -i HOME="$home" "$@" \
        $enter "$chroot" "$root" /morvanthel-hotfix >"$work/$run.out" 2>&1 || status=$?
    cat "$work/$run.out"
    echo
    [ "$status" -eq 0 ] && pass "exit status 0" || fail "exit status $status"
    grep -qxF 'Morvanthel found at C:\Games\Morvanthel\.' "$work/$run.out" && pass "found the game" ||
        fail "folder line missing"
    grep -qxF "On this computer the database is $db" "$work/$run.out" &&
        pass "the database's path on this computer" || fail "database line missing"
    grep -qxF "To back it up, run: dd if='$db' of='$db.backup' conv=excl status=none" \
        "$work/$run.out" && pass "the backup's line" || fail "backup line missing"
    grep -qF "To undo the fix later, run: sh -c '" "$work/$run.out" &&
        pass "the undo's line" || fail "undo line missing"
    grep -q 'All done\.$' "$work/$run.out" && pass "All done." || fail "no 'All done.'"
    rows=$(sqlite3 "$root$db" 'SELECT LootTableName FROM _QKT_LootTables ORDER BY id;' | tr '\n' ' ')
    expected='loot_raeuber_gross loot_raeuber_gross loot_raeuber_gross loot_raeuber_gr loot_wolf_small '
    [ "$rows" = "$expected" ] && pass "rows renamed" || fail "rows: $rows"
    left=$(cd "$root" && find . | sort | tr '\n' ' ')
    case "$left" in
        *journal*) fail "journal left behind: $left" ;;
    esac
}

echo "== a run in an empty root, with WINEPREFIX"
make_demo_prefix "$work/root/home/player/.wine"
run_in_root root /home/player /home/player/.wine/drive_c/Games/Morvanthel/export/db/static.db4 \
    WINEPREFIX=/home/player/.wine

# As on a Steam Deck: no WINEPREFIX and no ~/.wine; the game's Proton
# prefix is in the library on the SD card, which Steam's library list in
# the home names.
echo "== a run in an empty root, as on a Steam Deck with the game on the SD card"
card=/run/media/mmcblk0p1
steam=$work/deck/home/deck/.local/share/Steam
mkdir -p "$steam/steamapps/compatdata"
printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"/home/deck/.local/share/Steam"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n' \
    "$card" >"$steam/steamapps/libraryfolders.vdf"
make_demo_prefix "$work/deck$card/steamapps/compatdata/1091500/pfx"
run_in_root deck /home/deck "$card/steamapps/compatdata/1091500/pfx/drive_c/Games/Morvanthel/export/db/static.db4"
grep -qxF "Found in the Wine prefix $card/steamapps/compatdata/1091500/pfx" "$work/deck.out" &&
    pass "the SD card's prefix named" || fail "the prefix line is missing"

# This root has no /proc, so the program cannot read its own path there:
# the command in its hint names it as the README runs it.
echo "== a run in an empty root without /proc, with the game in no prefix"
mkdir -p "$work/bare/home/player"
cp "$work/$name/morvanthel-hotfix" "$work/bare/"
env -i HOME=/home/player $enter "$chroot" "$work/bare" /morvanthel-hotfix </dev/null \
    >"$work/bare.out" 2>&1 || true
cat "$work/bare.out"
grep -qxF "  WINEPREFIX='<prefix>' './morvanthel-hotfix'" "$work/bare.out" &&
    pass "the command names ./morvanthel-hotfix" || fail "no command naming ./morvanthel-hotfix"

# As a double click in a file manager starts it: no controlling terminal
# (setsid), nothing on standard input, a graphical session. The program
# must start the terminal program on PATH, here a stand-in that logs its
# arguments and runs the command on a terminal of its own (script), typing
# the answers; the run there tells the program that it started, and that
# program then ends, before the window does.
echo "== a double click: the program from the archive opens a terminal window"
# Absolute: the program passes over relative folders of PATH.
desk=$PWD/$work/desktop
make_demo_prefix "$desk/prefix"
mkdir -p "$desk/bin"
cat >"$desk/bin/xterm" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" >"$STAND_IN_LOG"
for last; do :; done
PATH=/usr/bin:/bin
{ printf 'y\ny\nk'; sleep 3; } | script -qec "exec '$last'" /dev/null >"$STAND_IN_LOG.window" 2>&1
echo "$?" >"$STAND_IN_LOG.status"
EOF
chmod +x "$desk/bin/xterm"
own=$(cd "$work/$name" && pwd)/morvanthel-hotfix
setsid=$(command -v setsid)
status=0
env -i PATH="$desk/bin" DISPLAY=:0 HOME="$desk" WINEPREFIX="$desk/prefix" \
    STAND_IN_LOG="$desk/args" "$setsid" -w "$own" </dev/null >"$desk/out" 2>&1 || status=$?
cat "$desk/out"
[ "$status" -eq 0 ] && pass "exit status 0 once the window has started" ||
    fail "window run: exit status $status"
tick=0
while [ ! -s "$desk/args.status" ] && [ "$tick" -lt 300 ]; do
    sleep 0.1
    tick=$((tick + 1))
done
tr -d '\r' <"$desk/args.window"
[ "$(cat "$desk/args.status" 2>/dev/null)" = 0 ] && pass "exit status 0 in the window" ||
    fail "in the window: exit status $(cat "$desk/args.status" 2>/dev/null)"
[ "$(cat "$desk/args" 2>/dev/null)" = "$(printf '%s\n' -T 'Morvanthel 1.11 loot hotfix' -e "$own")" ] &&
    pass "xterm started with the title and the program's own path" ||
    fail "xterm started with: $(cat "$desk/args" 2>/dev/null)"
tr -d '\r' <"$desk/args.window" | grep -q 'All done\.$' && pass "All done. in the window" ||
    fail "no 'All done.' in the window"
rows=$(sqlite3 "$desk/prefix/drive_c/Games/Morvanthel/export/db/static.db4" \
    'SELECT LootTableName FROM _QKT_LootTables ORDER BY id;' | tr '\n' ' ')
[ "$rows" = 'loot_raeuber_gross loot_raeuber_gross loot_raeuber_gross loot_raeuber_gr loot_wolf_small ' ] &&
    pass "rows renamed from the window" || fail "rows after the window: $rows"
status=0
env -i PATH="$desk/none" DISPLAY=:0 HOME="$desk" WINEPREFIX="$desk/prefix" \
    "$setsid" -w "$own" </dev/null >"$desk/out" 2>&1 || status=$?
[ "$status" -eq 255 ] && grep -q 'run ./morvanthel-hotfix there\.$' "$desk/out" &&
    pass "no terminal program: the player is told, status 255" ||
    fail "no terminal program: status $status, $(cat "$desk/out")"

echo "== the archive"
listing=$(tar -tzf "$archive" | tr '\n' ' ')
[ "$listing" = "$name/ $name/README.txt $name/morvanthel-hotfix " ] && pass "names" ||
    fail "holds $listing"
owners=$(tar -tvzf "$archive" | awk '{ print $2 }' | sort -u | tr '\n' ' ')
[ "$owners" = "0/0 " ] && pass "owner 0/0" || fail "owners $owners"
cmp -s "$work/$name/morvanthel-hotfix" "$bin" && pass "the built program" ||
    fail "the program differs from the built one"
[ -x "$work/$name/morvanthel-hotfix" ] || fail "program not executable"
readme=$work/$name/README.txt
if grep -q "$(printf '\r')" "$readme"; then fail "README has CR"; else pass "README has LF only"; fi
grep -q '@' "$readme" && fail "README has an unfilled @ field"
grep -qx "Version $version" "$readme" || fail "README names no version $version"
for text in 'chmod +x morvanthel-hotfix' './morvanthel-hotfix' 'WINEPREFIX=' 'backup' \
    'Close the game' 'Error 8 while stepping the statement.' 'Error 14 while opening the database.' \
    'Error 10 while closing the database.' 'WINEPREFIX=/run/media/mmcblk0p1/steamapps/compatdata/'; do
    grep -qF -- "$text" "$readme" || fail "README lacks '$text'"
done
# What the zip's README alone tells stays out of this one.
for text in 'SmartScreen' 'Get-FileHash' 'morvanthel-hotfix.exe'; do
    if grep -qF -- "$text" "$readme"; then fail "README holds the Windows text '$text'"; fi
done
# Named apart from the Windows zip's SHA256SUMS-win32, for one release page.
sums=SHA256SUMS-linux-x86_64

# readme_commands FILE N: prints the commands of FILE's Nth indented block
# that goes from `cd ~/Downloads` to `chmod +x morvanthel-hotfix`.
readme_commands() {
    awk -v want="$2" '
        /^ *cd ~\/Downloads$/ { n++; on = n == want }
        on { sub(/^ */, ""); print }
        on && /^chmod \+x morvanthel-hotfix$/ { on = 0 }' "$1"
}

# run_readme FILE NAME N: runs the Nth block's commands as a player would,
# in a home whose Downloads holds the archive and its checksum; the program
# must be unpacked there, executable and the built one.
run_readme() {
    home=$PWD/$work/readme-$2
    mkdir -p "$home/Downloads"
    cp "$archive" "$out/$sums" "$home/Downloads/"
    commands=$(readme_commands "$1" "$3")
    [ -n "$commands" ] || { fail "$2: no commands from cd ~/Downloads to chmod"; return; }
    printf '%s\n' "$commands" | sed 's/^/    /'
    if (cd "$home" && HOME=$home sh -eu -c "$commands") >"$work/readme-$2.out" 2>&1; then
        pass "$2: its commands ran"
    else
        fail "$2: its commands failed: $(cat "$work/readme-$2.out")"
    fi
    [ -x "$home/Downloads/$name/morvanthel-hotfix" ] &&
        cmp -s "$home/Downloads/$name/morvanthel-hotfix" "$bin" && pass "$2: the program is unpacked" ||
        fail "$2: no executable $name/morvanthel-hotfix in Downloads"
}

# The first block checks the download; the Steam Deck's follows.
echo "== the README's commands"
blocks=$(grep -c '^ *cd ~/Downloads$' "$readme" || true)
[ "$blocks" -ge 2 ] || fail "README.txt has $blocks blocks from cd ~/Downloads, not the two"
run_readme "$readme" README.txt 1
case $commands in *"sha256sum -c $sums"*) ;; *) fail "README.txt does not check $sums" ;; esac
grep -qxF "$name.tar.gz: OK" "$work/readme-README.txt.out" && pass "README.txt: the checksum holds" ||
    fail "README.txt: sha256sum said $(cat "$work/readme-README.txt.out")"
block=2
while [ "$block" -le "$blocks" ]; do
    run_readme "$readme" "README.txt-$block" "$block"
    block=$((block + 1))
done

# As README.md tells: SQLite's tarball placed by hand into a new build
# folder, configured without the network and with an npm that fails.
echo "== configuring without the network"
offline=$PWD/$work/offline
mkdir -p "$offline/build/sqlite" "$offline/bin"
cp "$out"/sqlite/sqlite-autoconf-*.tar.gz "$offline/build/sqlite/"
printf '#!/bin/sh\necho "npm was called" >&2\nexit 1\n' >"$offline/bin/npm"
chmod +x "$offline/bin/npm"
if PATH=$offline/bin:$PATH $enter unshare -n cmake --preset native -B "$offline/build" \
    >"$offline/configure.log" 2>&1 && [ -s "$offline/build/sqlite/sqlite3.c" ]; then
    pass "configured with the tarball placed by hand"
else
    fail "configuring with the tarball placed by hand: $(tail -n 15 "$offline/configure.log")"
fi
(cd "$out" && sha256sum -c --status "$sums") && pass "$sums verifies" ||
    fail "$sums does not verify"
grep -qx "[0-9a-f]\{64\}  $name.tar.gz" "$out/$sums" || fail "$sums: $(cat "$out/$sums")"
[ ! -e "$out/SHA256SUMS" ] || fail "a file named SHA256SUMS is left beside the archive"
first=$(sha256sum <"$archive")
sleep 1
touch "$bin" "$out/README.txt"
sh scripts/package-linux.sh >/dev/null
[ "$(sha256sum <"$archive")" = "$first" ] && pass "packing again gives the same archive" ||
    fail "the archive differs when packed again"
SOURCE_DATE_EPOCH=1700000000 sh scripts/package-linux.sh >/dev/null
dates=$(TZ=UTC tar -tvzf "$archive" --full-time | awk '{ print $4 " " $5 }' | sort -u | tr '\n' ' ')
[ "$dates" = "2023-11-14 22:13:20 " ] && pass "dated SOURCE_DATE_EPOCH" || fail "dates $dates"
# Leave the archive of the commit behind.
sh scripts/package-linux.sh >/dev/null

if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "All checks passed."
