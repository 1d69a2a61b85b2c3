# Sourced by the other scripts: makes sure the Debian packages they need are
# installed. As root it installs what is missing; otherwise it prints the
# apt-get line to run and stops.

# need_packages PACKAGE...
need_packages() {
    missing=""
    for pkg in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
        [ "$status" = installed ] || missing="$missing $pkg"
    done
    [ -z "$missing" ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:"
        case "$missing" in *:i386*) echo "  dpkg --add-architecture i386 && apt-get update" ;; esac
        echo "  apt-get install -y$missing"
        exit 1
    fi
    case "$missing" in
        *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
    esac
    echo "Installing:$missing"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}
