#!/bin/sh
# Builds the native and the static program and runs the performance
# benchmark, which writes docs/performance.md: bench/bench.py (the update
# and the lookup), then bench/search.py (the prefix search), then
# bench/figures.py (the quick figures, set beside the accepted ones in
# bench/accepted.json and, with --against, beside another commit's builds),
# then bench/hive_memory.py (peak memory on hostile hives, printed only).
# With --quick only bench/figures.py runs. Each option goes to the part it
# applies to, --seed to all. Generated databases and prefixes are kept
# under build/bench/. It reports: a missed goal or a moved figure fails
# nothing, only a measurement that could not be made does.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: bench/run.sh [option ...]

Builds build/native and build/linux-release and measures the tool against
its peers, about 10 minutes; writes docs/performance.md. Every figure is
printed beside its peer and beside the accepted figures of
bench/accepted.json, naming those that moved by more than 2%; nothing fails
on a figure.

  --quick             only the quick figures: start-up, the lookup, the
                      static download's size and the libraries, for both
                      builds (about a minute once the prefix is made)
  --against REV       also build commit REV (native and static) in a git
                      worktree outside the tree, $TMPDIR/hotfix-bench-REV
                      (default /tmp), and set its quick figures beside
  --accept            make this run's figures the accepted ones
  --seed N            seed of the generated data, for all parts (default 1)
  --rows LIST         loot table sizes of the update, comma-separated
                      (default 10000,100000,1000000)
  --reg-mb N          size of the lookup's grown system.reg in MB (default 30)
  --pairs N           timed pairs per update and lookup case, at least 5
                      (default 21)
  --prefixes LIST     home sizes of the prefix search, comma-separated; the
                      last is profiled (default 10,40,80)
  --search-pairs N    timed pairs per home of the prefix search (default 7)
  -h, --help          print this and exit
USAGE
}

bench_args='' search_args='' figures_args='' quick=0 against=''
# Adds `$1 $2` to the variables named by $3 and after, quoted for eval.
add() {
    quoted=$(printf '%s' "$2" | sed "s/'/'\\\\''/g")
    option=$1 value=$quoted
    shift 2
    for list in "$@"; do
        eval "$list=\"\$$list '$option' '$value'\""
    done
}
. scripts/usage.sh
answer_help "$@"
while [ $# -gt 0 ]; do
    case $1 in
    --*=*) name=${1%%=*} value=${1#*=}; shift; set -- "$name" "$value" "$@"; continue ;;
    --quick) quick=1; shift; continue ;;
    --accept) figures_args="$figures_args --accept"; shift; continue ;;
    esac
    [ $# -ge 2 ] || refuse_arguments "$1 needs a value"
    case $1 in
    --seed) add --seed "$2" bench_args search_args figures_args ;;
    --reg-mb) add --reg-mb "$2" bench_args figures_args ;;
    --rows | --pairs) add "$1" "$2" bench_args ;;
    --prefixes) add --prefixes "$2" search_args ;;
    --search-pairs) add --pairs "$2" search_args ;;
    --against) against=$2 ;;
    *) refuse_arguments "unknown option $1" ;;
    esac
    shift 2
done

. scripts/deps.sh
need_packages $build_packages sqlite3 valgrind time wine wine64 python3 $(npm_wanted)

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
# build_both TREE: the native program (and the peer shell) and the players'
# static program of the source tree TREE, in its own build folders.
build_both() {
    (cd "$1" && cmake --preset native >/dev/null &&
        cmake --build --preset native --target morvanthel-hotfix sqlite3-shell -j "$jobs" >/dev/null &&
        cmake --preset linux-release >/dev/null &&
        cmake --build --preset linux-release -j "$jobs" >/dev/null)
}
build_both .
if [ -n "$against" ]; then
    # The other commit is built where this tree's builds and files do not
    # see it, and kept for the next run.
    other=${TMPDIR:-/tmp}/hotfix-bench-$against
    if [ ! -d "$other" ]; then
        git worktree add --detach "$other" "$against" >/dev/null
    fi
    build_both "$other"
    add --against-dir "$other" figures_args
    add --against-rev "$against" figures_args
fi
rc=0
if [ "$quick" -eq 0 ]; then
    eval "python3 bench/bench.py $bench_args" || rc=$?
    # The prefix search adds its own section to docs/performance.md.
    eval "python3 bench/search.py $search_args" || rc=$?
    figures_args="$figures_args --full"
fi
eval "python3 bench/figures.py $figures_args" || rc=$?
if [ "$quick" -eq 0 ]; then
    # Peak memory on hostile hives, printed (docs/reliability.md has the figures).
    python3 bench/hive_memory.py || rc=$?
fi
exit $rc
