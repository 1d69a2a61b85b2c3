#!/bin/sh
# Builds the native program and runs the performance benchmark, which
# writes docs/performance.md: bench/bench.py (the update and the lookup),
# then bench/search.py (the prefix search), then bench/hive_memory.py (peak
# memory on hostile hives, printed only). Each option goes to the part it
# applies to, --seed to both. Generated databases and prefixes are kept
# under build/bench/.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: bench/run.sh [option ...]

Builds build/native and measures the tool against its peers, about 10
minutes; writes docs/performance.md and exits non-zero when a goal is missed.

  --seed N            seed of the generated data, for both parts (default 1)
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

bench_args='' search_args=''
# Adds `$1 $2` to the variable named by $3 (and $4), quoted for eval.
add() {
    quoted=$(printf '%s' "$2" | sed "s/'/'\\\\''/g")
    for list in $3 ${4-}; do
        eval "$list=\"\$$list '$1' '$quoted'\""
    done
}
. scripts/usage.sh
answer_help "$@"
while [ $# -gt 0 ]; do
    case $1 in
    --*=*) name=${1%%=*} value=${1#*=}; shift; set -- "$name" "$value" "$@"; continue ;;
    esac
    [ $# -ge 2 ] || refuse_arguments "$1 needs a value"
    case $1 in
    --seed) add --seed "$2" bench_args search_args ;;
    --rows | --reg-mb | --pairs) add "$1" "$2" bench_args ;;
    --prefixes) add --prefixes "$2" search_args ;;
    --search-pairs) add --pairs "$2" search_args ;;
    *) refuse_arguments "unknown option $1" ;;
    esac
    shift 2
done

. scripts/deps.sh
need_packages $build_packages sqlite3 valgrind time wine wine64 python3 $(npm_wanted)

cmake --preset native >/dev/null
# The peer: the shell of the same SQLite tarball, with the same options.
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --build --preset native --target morvanthel-hotfix sqlite3-shell -j "$jobs" >/dev/null
# The players' static program, whose instructions are counted beside.
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$jobs" >/dev/null
rc=0
eval "python3 bench/bench.py $bench_args" || rc=$?
# The prefix search adds its own section to docs/performance.md.
eval "python3 bench/search.py $search_args" || rc=$?
# Peak memory on hostile hives, printed (docs/reliability.md has the figures).
python3 bench/hive_memory.py || rc=$?
exit $rc
