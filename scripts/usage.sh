# Sourced by every script in this folder before it does anything else: its
# answer to -h and --help, and to arguments it does not take. The script
# defines usage(), which prints its usage, before it sources this file.
#
#   answer_help ARG...                   with -h or --help among ARG prints
#       the usage and exits 0
#   check_arguments OPTIONS MAX ARG...   OPTIONS: the options the script
#       takes (space-separated, may be empty); MAX: how many other words it
#       takes. Answers -h and --help as answer_help does; with another
#       option, or more than MAX words, prints the usage on standard error
#       and exits 2.
#   refuse_arguments MESSAGE             prints MESSAGE and the usage on
#       standard error and exits 2

refuse_arguments() {
    printf '%s: %s\n\n' "$0" "$1" >&2
    usage >&2
    exit 2
}

# --help wins wherever it stands, so that with it nothing ever starts.
answer_help() {
    for arg in "$@"; do
        case $arg in
        -h | --help) usage; exit 0 ;;
        esac
    done
}

check_arguments() {
    options=" $1 " max=$2
    shift 2
    answer_help "$@"
    words=0
    for arg in "$@"; do
        case $arg in
        -*) case $options in
            *" $arg "*) ;;
            *) refuse_arguments "unknown option $arg" ;;
            esac ;;
        *) words=$((words + 1)) ;;
        esac
    done
    [ "$words" -le "$max" ] || refuse_arguments "too many arguments"
}
