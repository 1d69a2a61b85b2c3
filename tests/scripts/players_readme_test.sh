#!/bin/sh
# Checks cmake/players-readme.cmake, which makes each download's README.txt
# from res/README.txt.in: on a small text, that each platform gets the
# shared lines and its own, in order, with its own line ends and the
# version filled in, and that a marker out of place stops it; on the real
# text, that both READMEs are made, with no marker or field left, and that
# what one platform alone needs stays out of the other's.
#
#   players_readme_test.sh SOURCE_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/players-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# generate PLATFORM OUTPUT [SOURCE]: runs the generator; its messages go to
# $work/err.
generate() {
    if [ $# -gt 2 ]; then
        set -- "$1" "$2" "-DSOURCE=$3"
    fi
    platform=$1 output=$2
    shift 2
    cmake -DPLATFORM="$platform" -DPROJECT_VERSION=9.8.7 -DOUTPUT="$output" "$@" \
        -P "$src/cmake/players-readme.cmake" >"$work/err" 2>&1
}

printf '%s\n' 'Title' '@@linux' 'Linux one' 'Linux two' '@@windows' 'Windows one' '@@end' \
    'Both, version @PROJECT_VERSION@' '@@windows' 'Windows two' '@@end' 'Last' >"$work/small.in"
generate linux "$work/linux.txt" "$work/small.in" || fail "small text for linux: $(cat "$work/err")"
printf '%s\n' 'Title' 'Linux one' 'Linux two' 'Both, version 9.8.7' 'Last' >"$work/linux.want"
cmp -s "$work/linux.txt" "$work/linux.want" || fail "small text for linux: $(cat "$work/linux.txt")"
generate windows "$work/windows.txt" "$work/small.in" || fail "small text for windows: $(cat "$work/err")"
printf '%s\r\n' 'Title' 'Windows one' 'Both, version 9.8.7' 'Windows two' 'Last' >"$work/windows.want"
cmp -s "$work/windows.txt" "$work/windows.want" ||
    fail "small text for windows: $(od -c "$work/windows.txt" | head -n 5)"

# Each text must stop the generator with a message that names the fault.
while IFS='|' read -r what text message; do
    printf "$text" >"$work/bad.in"
    if generate linux "$work/bad.txt" "$work/bad.in"; then
        fail "$what: made a README"
    elif ! grep -qF -- "$message" "$work/err"; then
        fail "$what: said $(cat "$work/err")"
    fi
done <<'EOF'
a marker it does not know|a\n@@mac\nb\n@@end\n|'@@mac' out of place
an end with nothing open|a\n@@end\n|'@@end' out of place
a platform's lines opened twice|@@linux\na\n@@linux\nb\n@@end\n|'@@linux' out of place
a platform's lines left open|a\n@@windows\nb\n|'@@windows' has no '@@end'
a last line without its end|a\nb|its last line has no line end
EOF
if generate mac "$work/mac.txt"; then fail "made a README for platform mac"; fi

# The real text. Lines are compared without their CR.
generate linux "$work/README-linux.txt" || fail "res/README.txt.in for linux: $(cat "$work/err")"
generate windows "$work/README-windows.txt" || fail "res/README.txt.in for windows: $(cat "$work/err")"
for platform in linux windows; do
    readme=$work/README-$platform.txt
    [ -s "$readme" ] || continue
    if grep -q '@' "$readme"; then fail "$platform: a marker or field is left: $(grep '@' "$readme")"; fi
    grep -qx 'Version 9.8.7.\{0,1\}' "$readme" || fail "$platform: no line 'Version 9.8.7'"
    for text in 'Make a backup first' 'Close the game first.' '"Error 5 ...": the game' \
        'Error 14 while opening the database.' 'Error 14 while preparing the statement.' \
        'Error 10 while preparing the statement.' 'Error 10 while closing the database.'; do
        grep -qF -- "$text" "$readme" || fail "$platform: lacks '$text'"
    done
done
for text in 'chmod +x morvanthel-hotfix' 'sha256sum -c SHA256SUMS-linux-x86_64' 'On a Steam Deck' \
    'ls -l'; do
    grep -qF -- "$text" "$work/README-linux.txt" || fail "linux: lacks '$text'"
    if grep -qF -- "$text" "$work/README-windows.txt"; then fail "windows: holds '$text'"; fi
done
for text in 'SmartScreen' 'Get-FileHash' 'Extract All' 'Error 14 while stepping the statement.' \
    'Long folder names'; do
    grep -qF -- "$text" "$work/README-windows.txt" || fail "windows: lacks '$text'"
    if grep -qF -- "$text" "$work/README-linux.txt"; then fail "linux: holds '$text'"; fi
done
if grep -q "$(printf '\r')" "$work/README-linux.txt"; then fail "linux: a line ends in CR"; fi
if tr -d '\r' <"$work/README-windows.txt" | cmp -s - "$work/README-windows.txt" ||
    [ "$(grep -c "$(printf '\r')\$" "$work/README-windows.txt")" -ne "$(wc -l <"$work/README-windows.txt")" ]; then
    fail "windows: not every line ends in CR LF"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "Both READMEs are made from res/README.txt.in as marked."
