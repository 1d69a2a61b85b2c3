#!/bin/sh
# Runs every script of scripts/ (but those that others source) and
# bench/run.sh in a copy of the source tree, with a PATH whose first folder
# holds stand-ins for the commands that install, fetch, build or write:
# each stand-in notes its call and fails. -h and --help must print the
# script's usage on standard output and exit 0; an unknown option or a
# word too many, the usage on standard error and exit 2; neither may call
# any stand-in nor add anything to the tree (no build/ folder). The
# arguments a script takes must get past that check, to the first command.
#
#   help_test.sh SOURCE_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/help-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree" "$work/stubs" "$work/home"
cp -R "$src/scripts" "$src/bench" "$src/CMakeLists.txt" "$src/CMakePresets.json" "$tree/"
rm -rf "$tree/bench/__pycache__"
log=$work/calls.log
for cmd in apt-get dpkg dpkg-query npm cmake ctest make g++ gcc clang clang++ \
    i686-w64-mingw32-gcc wine wine64 wineboot wineserver python3 sqlite3 valgrind \
    zip tar gzip sha256sum git mkdir rm mv cp touch ln chmod unshare chroot \
    localedef nproc id; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$cmd" "$log" >"$work/stubs/$cmd"
    chmod +x "$work/stubs/$cmd"
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run SCRIPT ARG...: runs SCRIPT (a path in the tree) with the stand-ins
# first on PATH; sets status, and leaves its output in $work/out and
# $work/err and the stand-ins' calls in $log.
run() {
    script=$1
    shift
    : >"$log"
    status=0
    (cd "$work" && env -i PATH="$work/stubs:/usr/bin:/bin" HOME="$work/home" \
        sh "$tree/$script" "$@") >"$work/out" 2>"$work/err" </dev/null || status=$?
}

# listing: every name in the tree.
listing() {
    (cd "$tree" && find . | sort)
}
listing >"$work/before"

# refused SCRIPT STATUS STREAM ARG...: the run must print SCRIPT's usage on
# STREAM (out or err), nothing on the other, exit STATUS, call nothing and
# leave the tree as it was.
refused() {
    script=$1 want=$2 stream=$3
    shift 3
    run "$script" "$@"
    what="$script $*"
    [ "$status" -eq "$want" ] || fail "$what: status $status, not $want"
    grep -q "^Usage: $script\( \|$\)" "$work/$stream" ||
        fail "$what: no 'Usage: $script' line on std$stream: $(head -n 3 "$work/out" "$work/err")"
    case $stream in out) other=err ;; *) other=out ;; esac
    if [ "$stream" = err ]; then
        head -n 1 "$work/err" | grep -qF "$script: " || fail "$what: no line saying what is wrong"
    else
        [ ! -s "$work/$other" ] || fail "$what: wrote on std$other: $(head -n 3 "$work/$other")"
    fi
    [ ! -s "$log" ] || fail "$what: ran $(tr '\n' ';' <"$log")"
    listing | cmp -s - "$work/before" || fail "$what: changed the tree: $(listing | diff "$work/before" - | tr '\n' ' ')"
}

# taken SCRIPT ARG...: the run must get past the check of its arguments to
# its first stand-in.
taken() {
    script=$1
    shift
    run "$script" "$@"
    what="$script $*"
    [ "$status" -ne 2 ] || fail "$what: refused ($(head -n 2 "$work/err"))"
    [ -s "$log" ] || fail "$what: ran none of the stand-ins (status $status)"
}

scripts=""
for path in "$tree"/scripts/*.sh "$tree/bench/run.sh"; do
    case $(head -n 1 "$path") in "# Sourced by"*) continue ;; esac
    scripts="$scripts ${path#"$tree"/}"
done
[ -n "$scripts" ] || fail "no scripts found in $tree"

for script in $scripts; do
    refused "$script" 0 out --help
    refused "$script" 0 out -h
    refused "$script" 2 err --no-such-option
    # --help wins over what would otherwise start work or be refused.
    refused "$script" 0 out --no-such-option --help
done

# Words too many, or missing.
refused scripts/run.sh 2 err extra
refused scripts/test.sh 2 err extra
refused scripts/package-windows.sh 2 err build/a build/b
refused scripts/fetch-sqlite.sh 2 err
refused scripts/fetch-sqlite.sh 2 err dir-a dir-b
refused scripts/make-fold-table.sh 2 err --check extra
refused bench/run.sh 2 err --seed
refused bench/run.sh 2 err --quick --against

# What the scripts take.
taken scripts/run.sh
taken scripts/demo.sh
taken scripts/test.sh
taken scripts/package-linux.sh
taken scripts/package-windows.sh
taken scripts/package-windows.sh "$work/windows-build"
taken scripts/fetch-sqlite.sh "$work/sqlite"
taken scripts/make-fold-table.sh
taken scripts/make-fold-table.sh --check
taken bench/run.sh --seed 3 --rows=1000
taken bench/run.sh --quick --accept
taken bench/run.sh --quick --against=e5d966a

if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "All scripts answer --help:$scripts"
