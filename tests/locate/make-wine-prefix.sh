#!/bin/sh
# Makes the Wine prefixes the registry backend tests read: OUTDIR/win64 (a
# 64-bit prefix, so HKLM\Software is split into two views) and OUTDIR/win32.
# Each prefix is built once; a finished one is marked by its stamp file.
# OUTDIR/ready is there while both are finished: wine_fixture_gate.cc
# skips the tests that read them when it is not. Exits 77 (skipped, for
# CTest) when a prefix must be built and Wine's programs are not installed.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 64
fi
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Bump when the values below change, so old prefixes are rebuilt.
stamp_version=4

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns the arguments into UTF-16 using the locale; the test strings
# hold non-ASCII text, so make sure it is UTF-8.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY || true

game='Software\VXN\Morvanthel'
game_mixed='SOFTWARE\vxn\MORVANTHEL\Settings'
only64='Software\VXN\Only64'
user='Software\VXN\Morvanthel'
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvanthel_is1'

# 120 bytes 00..77, long enough for Wine to wrap the line.
long_blob=$(i=0; while [ $i -lt 120 ]; do printf '%02x' $i; i=$((i + 1)); done)

# reg_add VIEW ARGS...: one "wine reg add" with /f, stopping on failure.
reg_add() {
    view=$1
    shift
    wine reg add "$@" /f $view >/dev/null
}

fill() {
    v=$1   # "/reg:32" on the 64-bit prefix, empty on the 32-bit one
    k="HKLM\\$game"
    reg_add "$v" "$k" /v InstallPath /t REG_SZ /d 'C:\Spiele\Morvänthel'
    reg_add "$v" "$k" /v Quoted /t REG_SZ /d 'say "hi" \\ back\slash'
    reg_add "$v" "$k" /v Empty /t REG_SZ /d ''
    reg_add "$v" "$k" /v Unicode /t REG_SZ /d 'Ωmega – 日本 😀'
    reg_add "$v" "$k" /v Expand /t REG_EXPAND_SZ /d '%ProgramFiles%\Morvanthel'
    reg_add "$v" "$k" /v Multi /t REG_MULTI_SZ /d 'one\0two\0three'
    reg_add "$v" "$k" /v Version /t REG_DWORD /d 305419896
    reg_add "$v" "$k" /v Blob /t REG_BINARY /d 0102deadbeef
    reg_add "$v" "$k" /v Nothing /t REG_NONE /d ''
    reg_add "$v" "$k" /v Big /t REG_QWORD /d 0x1122334455667788
    reg_add "$v" "$k" /v LongBlob /t REG_BINARY /d "$long_blob"
    reg_add "$v" "$k" /v 'Odd "name" [x]' /t REG_SZ /d 'odd'
    reg_add "$v" "$k\\[Beta]" /v Channel /t REG_SZ /d 'beta'
    reg_add "$v" "$k" /ve /t REG_SZ /d 'default text'
    reg_add "$v" 'HKLM\System\VXN' /v Shared /t REG_SZ /d 'shared'
    reg_add "$v" "HKLM\\$game_mixed" /v Language /t REG_SZ /d 'de-DE'
    reg_add "" "HKCU\\$user" /v Player /t REG_SZ /d 'Jörg'
}

stamp_name=.hotfix-fixture-$stamp_version

make_prefix() {
    dir=$1
    arch=$2
    stamp=$dir/$stamp_name
    if [ -f "$stamp" ]; then
        return 0
    fi
    rm -rf "$dir"
    export WINEPREFIX="$dir"
    if [ "$arch" = win32 ]; then
        export WINEARCH=win32
    else
        unset WINEARCH || true
    fi
    wineboot -i >/dev/null 2>&1
    if [ "$arch" = win32 ]; then
        fill ""
    else
        fill "/reg:32"
        reg_add "/reg:64" "HKLM\\$only64" /v InstallPath /t REG_SZ /d 'C:\Only64'
        reg_add "/reg:64" "HKLM\\$game" /v InstallPath /t REG_SZ /d 'C:\Wrong64'
        # The game's uninstall entry, as its 32-bit installer writes it, and
        # one in the 64-bit view that a 32-bit program never sees.
        reg_add "/reg:32" "HKLM\\$uninstall" /v InstallLocation /t REG_SZ /d 'C:\Games\Morvanthel\'
        reg_add "/reg:64" "HKLM\\$uninstall" /v InstallLocation /t REG_SZ /d 'C:\Wrong64\'
    fi
    # The registry files are written when the server quits.
    wineserver -w
    grep -q 'Morvanthel' "$dir/system.reg"
    touch "$stamp"
}

if [ ! -f "$out/win64/$stamp_name" ] || [ ! -f "$out/win32/$stamp_name" ]; then
    rm -f "$out/ready"
    for program in wine wineboot wineserver; do
        if ! command -v "$program" >/dev/null 2>&1; then
            echo "$program is not installed: no Wine-made prefixes, the tests that read them are skipped" >&2
            exit 77
        fi
    done
    # Debian's wine runs a 32-bit prefix only with wine32 installed.
    if [ -x /usr/lib/wine/wine64 ] && [ ! -x /usr/lib/wine/wine ]; then
        echo "32-bit Wine (wine32:i386) is not installed: no Wine-made prefixes, the tests that read them are skipped" >&2
        exit 77
    fi
fi

make_prefix "$out/win64" win64 &
p64=$!
make_prefix "$out/win32" win32 &
p32=$!
rc=0
wait $p64 || rc=1
wait $p32 || rc=1
if [ $rc -eq 0 ]; then
    touch "$out/ready"
fi
exit $rc
