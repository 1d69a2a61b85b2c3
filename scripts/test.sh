#!/bin/sh
# Builds everything and runs every test: the native build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the code's style
# (clang-format), the update's tests against the system's SQLite, and the
# checks in scripts/test-*.sh. Not run as root, it prints one apt-get line
# for all that is missing; a part whose packages are missing is skipped with
# a line saying so, and the others still run. The closing summary lists what was skipped and why:
# parts, and single tests that CTest skipped. Exits 1 when a part failed, 3
# when one was skipped.
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/test.sh [-h | --help]

Builds everything and runs every test: the presets native and sanitize
with CTest, the update's tests against the system's SQLite, and each
scripts/test-*.sh. Run as root, it first installs every Debian package the
tests need (and adds the i386 architecture for wine32); otherwise it
prints one apt-get line for all of them and skips the parts whose packages
are missing. Exits 1 when a part failed, 3 when
one was skipped. About 10 minutes on a large machine.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 0 "$@"
. scripts/deps.sh

# What each part needs. Some tests read Wine prefixes that Wine writes,
# some of them 32-bit, hence wine32; without Wine they are skipped.
core="$build_packages libgtest-dev"
wine="wine wine64 wine32:i386"
system_sqlite="libsqlite3-dev"
# scripts/test-reliability.sh: valgrind, the fuzzers (clang with libFuzzer,
# over the system's SQLite) and the Windows program's kill trials.
reliability="valgrind clang libclang-rt-14-dev libsqlite3-dev sqlite3"
# scripts/test-windows.sh: the MinGW-w64 cross-build, its zip, the locales
# its code page tests make, and the display its console window runs on.
windows="g++-mingw-w64-i686 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 zip locales xvfb"
# The terminal window of a double-clicked program, in a real xterm and a
# real Konsole (the Steam Deck's) under Xvfb, typed into with xdotool;
# without them CTest skips those tests.
desktop="xvfb xdotool xterm konsole"
# The shells that the printed commands are pasted into (dash and bash are
# Debian's own); without them CTest skips those shells' tests.
shells="zsh fish"
# The code's style, as .clang-format says it.
format="clang-format"
# scripts/test-release.sh: the ELF tools and the database shell it checks with.
release="binutils sqlite3"

all_packages="$core $wine $system_sqlite $reliability $windows $desktop $shells $format $release $(npm_wanted)"
if [ "$(id -u)" -eq 0 ]; then
    # All at once: one index update, and no part is skipped.
    need_packages $all_packages
else
    # One line for every part, so that one install is enough; the parts
    # that cannot run without them then say only what they lack.
    show_install_line $all_packages
fi
need_packages $core $(npm_wanted)

jobs=$(nproc)
failed=""
skipped=""
# One line per skipped part or test, with the reason, for the summary.
skip_notes=""
newline='
'

# part NAME COMMAND...: runs one part, noting whether it failed.
part() {
    name=$1
    shift
    echo "== $name"
    if ! "$@"; then
        echo "** $name failed"
        failed="$failed $name"
    fi
}

# skip NAME WHY: notes a part that cannot run here.
skip() {
    echo "== $1: skipped, $2"
    skipped="$skipped $1"
    skip_notes="$skip_notes  $1: $2$newline"
}

# skip_reason LOG TEST: the reason TEST gave for its skip in CTest's log:
# the line after GoogleTest's "Skipped", else its first line of its own.
skip_reason() {
    awk -v want="$2" '
        /^[0-9]+\/[0-9]+ Test: / { inside = substr($0, index($0, "Test: ") + 6) == want; next }
        !inside { next }
        /^Output:/ { output = 1; getline; next }
        /^<end of output>/ { exit }
        !output { next }
        after_skip { reason = $0; exit }
        /: Skipped$/ { after_skip = 1; next }
        first == "" && !/^(Running main|Note: Google Test|\[)/ { first = $0 }
        END { print (reason != "" ? reason : first != "" ? first : "no reason given") }
    ' "$1"
}

# note_skipped_tests PRESET: adds the tests CTest reported as not run.
note_skipped_tests() {
    log="build/$1/Testing/Temporary/LastTest.log"
    names=$(awk '/^The following tests did not run:/ { on = 1; next }
        on && sub(/^[[:space:]]+[0-9]+ - /, "") { sub(/ \([^)]*\)$/, ""); print; next }
        { on = 0 }' "build/$1/ctest.out")
    for test in $names; do
        skip_notes="$skip_notes  $test ($1): $(skip_reason "$log" "$test")$newline"
    done
}

# The project's own code must build without a warning (SQLite's, built
# with -w, gives none).
warnings_fail="-DCMAKE_COMPILE_WARNING_AS_ERROR=ON"

preset_tests() {
    cmake --preset "$1" -DHOTFIX_TESTS=ON "$warnings_fail" &&
        cmake --build --preset "$1" -j "$jobs" || return 1
    # Shown as it runs, and kept for the summary's skipped tests.
    { ctest --preset "$1" -j "$jobs" 2>&1; echo $? >"build/$1/ctest.status"; } |
        tee "build/$1/ctest.out"
    note_skipped_tests "$1"
    return "$(cat "build/$1/ctest.status")"
}

# The update's unit tests and one whole run of the program, linked with the
# system's SQLite as a distribution's package would be.
system_sqlite_tests() {
    cmake --preset system-sqlite -DHOTFIX_TESTS=ON "$warnings_fail" &&
        cmake --build --preset system-sqlite -j "$jobs" --target unit_tests e2e_test &&
        ctest --preset system-sqlite -j "$jobs" \
            -R '^(ApplyLootFix|CheckResult)\.|^Hotfix\.SuccessfulRunThroughTheUserKey$'
}

if ! has_packages $wine; then
    skip wine-prefixes "the tests of Wine-made prefixes need$(missing_packages $wine)"
fi

for preset in native sanitize; do
    part "$preset" preset_tests "$preset"
done

# Every C and C++ file of the project, as clang-format would write it.
format_check() {
    find src tests fuzz scripts bench -name '*.c' -o -name '*.cc' -o -name '*.h' |
        xargs clang-format --dry-run --Werror
}

if has_packages $format; then
    part format format_check
else
    skip format "it needs$(missing_packages $format)"
fi

if has_packages $system_sqlite; then
    part system-sqlite system_sqlite_tests
else
    skip system-sqlite "it needs$(missing_packages $system_sqlite)"
fi

for extra in scripts/test-*.sh; do
    [ -e "$extra" ] || continue
    echo "== $extra"
    # Shown as it runs and kept: a script that cannot run here says why in
    # its last line.
    log=build/$(basename "$extra" .sh).log
    { status=0; sh "$extra" 2>&1 || status=$?; echo "$status" >"$log.status"; } | tee "$log"
    status=$(cat "$log.status")
    if [ "$status" -eq "$missing_packages_status" ]; then
        echo "** $extra stopped"
        skipped="$skipped $extra"
        skip_notes="$skip_notes  $extra: $(tail -n 1 "$log")$newline"
    elif [ "$status" -ne 0 ]; then
        echo "** $extra failed"
        failed="$failed $extra"
    fi
done

echo "=="
if [ -n "$failed" ]; then
    echo "Failed:$failed"
elif [ -n "$skipped" ]; then
    echo "Passed, but skipped:$skipped"
else
    echo "All tests passed."
fi
if [ -n "$skip_notes" ]; then
    echo "Skipped, and why:"
    printf '%s' "$skip_notes"
fi
[ -z "$failed" ] || exit 1
[ -z "$skipped" ] || exit "$missing_packages_status"
