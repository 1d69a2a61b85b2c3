# Sourced by the other scripts: makes sure the Debian packages they need are
# installed. As root they install what is missing; otherwise they print the
# apt-get line to run.
#
#   need_packages PACKAGE...   what the script cannot do without: stops the
#                              script (status 3) when it is missing
#   want_packages PACKAGE...   what only a part needs: returns 1 when it is
#                              missing, so the caller skips that part
#   need_npm                   npm, for the configure step that fetches SQLite
#   npm_wanted                 prints npm when no npm is on PATH, for the
#                              package lists above, so that npm comes in
#                              the same install as the rest
#   has_packages PACKAGE...    whether they are all installed; installs none
#   show_install_line PACKAGE...  prints, once for a run of scripts/test.sh
#                              and the scripts it starts, the one command
#                              that installs those missing
#   set_source_date_epoch      the date that packed files carry

# What building the program needs: the compiler, and the parsers of the
# launchers' files (libyaml, RapidJSON, inih).
build_packages="cmake make g++ libyaml-dev rapidjson-dev libinih-dev"

# Exit status of a script stopped by need_packages, so that scripts/test.sh
# can tell missing packages from failing tests.
missing_packages_status=3

# missing_packages PACKAGE...: prints those not installed, each once and
# in the order given, space-separated after a leading space.
missing_packages() {
    missing=""
    for pkg in "$@"; do
        case "$missing " in *" $pkg "*) continue ;; esac
        status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
        [ "$status" = installed ] || missing="$missing $pkg"
    done
    echo "$missing"
}

has_packages() {
    [ -z "$(missing_packages "$@")" ]
}

# install_command PACKAGE...: prints one command line that installs them,
# run as root: a package of the i386 architecture needs that architecture
# added, and the index read again, first.
install_command() {
    case " $* " in
        *:i386\ *)
            if ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
                printf 'dpkg --add-architecture i386 && apt-get update && '
            fi
            ;;
    esac
    echo "apt-get install -y --no-install-recommends $*"
}

# show_install_line PACKAGE...: prints the command that installs those of
# them that are missing, and marks it shown (HOTFIX_INSTALL_SHOWN, also for
# the scripts that this one starts), which turns the further lines of
# install_packages into a one-line note. Prints nothing when none is
# missing.
show_install_line() {
    missing=$(missing_packages "$@")
    [ -n "$missing" ] || return 0
    echo "Missing Debian packages:$missing. Install them all, as root, with:"
    echo "  $(install_command $missing)"
    HOTFIX_INSTALL_SHOWN=1
    export HOTFIX_INSTALL_SHOWN
}

# install_packages PACKAGE...: as root installs those missing; otherwise
# prints how to. Returns 1 when something is still missing.
install_packages() {
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        if [ -n "${HOTFIX_INSTALL_SHOWN:-}" ]; then
            echo "This part needs:$missing (in the install line above)."
        else
            show_install_line "$@"
        fi
        return 1
    fi
    case "$missing" in
        *:i386*)
            if ! dpkg --print-foreign-architectures | grep -qx i386; then
                dpkg --add-architecture i386
                packages_updated=""
            fi
            ;;
    esac
    echo "Installing:$missing"
    # One index update per run of a script is enough, unless a new
    # architecture came in since.
    if [ -z "${packages_updated:-}" ]; then
        apt-get update -q || return 1
        packages_updated=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing || return 1
    [ -z "$(missing_packages "$@")" ]
}

need_packages() {
    install_packages "$@" || exit "$missing_packages_status"
}

want_packages() {
    install_packages "$@"
}

# need_npm: any npm on PATH will do to fetch SQLite; otherwise Debian's.
need_npm() {
    need_packages $(npm_wanted)
}

npm_wanted() {
    command -v npm >/dev/null || echo npm
}

# set_source_date_epoch: sets SOURCE_DATE_EPOCH, unless it is set already,
# to the time of the last commit, so that every build of one commit packs
# its files with the same date. A checkout without git (an unpacked git
# archive) still has files dated at the commit. Run from the top folder.
set_source_date_epoch() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)
    fi
}
