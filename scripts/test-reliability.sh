#!/bin/sh
# Reliability checks beyond the ordinary tests: each fuzz target under
# libFuzzer for a bounded time, the whole program under valgrind, and the
# kill trials of the Windows program under Wine. The ordinary tests (ctest)
# hold the rest: the native program's kill trials, locks, rights, broken
# input, and the replay of every input a fuzzer ever failed on.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/test-reliability.sh [-h | --help]

Runs the program under valgrind, each fuzz target for HOTFIX_FUZZ_SECONDS
(default 60) seconds, printing its executions, and the kill trials of the
Windows program under Wine. Keeps an input that failed in fuzz/regressions/.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 0 "$@"
. scripts/deps.sh
need_packages $build_packages libsqlite3-dev libgtest-dev sqlite3 wine wine64 \
    clang libclang-rt-14-dev valgrind

jobs=$(nproc)
fuzz_seconds=${HOTFIX_FUZZ_SECONDS:-60}
tests=build/native/tests/reliability

cmake --preset native -DHOTFIX_TESTS=ON >/dev/null
cmake --build --preset native -j "$jobs" --target reliability_test kill_test >/dev/null

echo "== valgrind"
HOTFIX_REQUIRE_VALGRIND=1 "$tests/reliability_test" --gtest_filter='Valgrind.*'

echo "== fuzzing, $fuzz_seconds s for each target"
cmake -S fuzz -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/fuzz -j "$jobs" >/dev/null

# fuzz NAME ARG...: runs fuzz/NAME's target on its seeds and on what earlier
# runs found, in the background; a crash, a leak or an input that takes
# longer than 10 s is a failure.
fuzz() {
    name=$1
    shift
    mkdir -p "build/fuzz/corpus/$name" "build/fuzz/crashes/$name"
    "build/fuzz/${name}_fuzz" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/crashes/$name/" "$@" \
        "build/fuzz/corpus/$name" "fuzz/seeds/$name" >"build/fuzz/$name.log" 2>&1 &
}

# report NAME STATUS: prints the run's figures; after a failure also the
# end of its log, and keeps what made it fail as a regression input.
report() {
    log=build/fuzz/$1.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    crashes=$(find "build/fuzz/crashes/$1" -type f | wc -l)
    echo "$1: ${runs:-?} executions in ${secs:-?} s, crashes $crashes"
    if [ "$2" -ne 0 ] || [ "$crashes" -ne 0 ]; then
        tail -n 40 "$log"
        mkdir -p "fuzz/regressions/$1"
        find "build/fuzz/crashes/$1" -type f -exec cp {} "fuzz/regressions/$1/" \;
        echo "The failing inputs are now in fuzz/regressions/$1/."
        return 1
    fi
}

rm -rf build/fuzz/crashes
fuzz registry -dict=fuzz/registry.dict -max_len=16384
registry_pid=$!
fuzz answers -max_len=65536
answers_pid=$!
fuzz launchers -max_len=65536
launchers_pid=$!
failed=0
for name in registry answers launchers; do
    eval "pid=\$${name}_pid"
    status=0
    wait "$pid" || status=$?
    report "$name" "$status" || failed=1
done
[ "$failed" -eq 0 ]

# The Windows program's kill trials, once it is built; the Windows build
# needs the packages scripts/test-windows.sh installs.
exe=build/windows/morvanthel-hotfix.exe
if [ ! -f "$exe" ] && cmake --list-presets 2>/dev/null | grep -q '"windows"'; then
    echo "== building the Windows program"
    need_packages g++-mingw-w64-i686 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine32:i386 \
        $(npm_wanted)
    if ! { cmake --preset windows >/dev/null && cmake --build --preset windows -j "$jobs" >/dev/null; }; then
        echo "note: the Windows program did not build; scripts/test-windows.sh reports why"
    fi
fi
if [ -f "$exe" ]; then
    echo "== kill trials of the Windows program under Wine"
    need_packages wine32:i386
    "$tests/kill_test" --gtest_filter='KilledUpdate.Windows*'
else
    echo "note: $exe is not built, so the Windows program's kill trials are skipped"
fi
