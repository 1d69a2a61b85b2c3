// The run sequence; the lines it prints are in messages.cc.
#include "front/dialogue.h"

#include <ctype.h>

#include "common/console.h"
#include "front/host_notes.h"
#include "front/messages.h"
#include "front/terminal_window.h"
#include "front/wait_key.h"
#include "locate/locate.h"
#include "update/loot_fix.h"
#include "update/side_files.h"

namespace {

// How much of an answer line is thrown away after its first character.
const long discard_limit = 2147483647;

}  // namespace

bool ask_yes_no(FILE *in)
{
    // The questions end without a newline, so buffered output could stay unseen while getc waits.
    flush_output();
    int c;
    // A newline is white space too, so an empty line is no answer and the wait goes on.
    do
        c = getc(in);
    while (c != EOF && isspace(c));
    if (c == EOF)
        return false;

    // With "yes", 'y' is the answer and "es" is dropped with its newline; left unread, the 'e'
    // would answer the next question as no.
    for (long n = 0; n < discard_limit; n++) {
        int rest = getc(in);
        if (rest == EOF || rest == '\n')
            break;
    }
    return c == 'y' || c == 'Y';
}

int run_hotfix(const run_environment *env)
{
    // Started with no terminal, the dialogue moves to a window of its own.
    terminal_window_status window = open_terminal_window(env);
    if (window == terminal_window_shown)
        return 0;
    if (window == terminal_window_missing)
        return -1;
    print_line(front_text.banner);

    install_location found;
    locate_status located = locate_install_folder(&platform_registry, env, &found);
    // Comes before the check of `located`, as the notes also explain a failed search.
    print_location_notes(&found, env);
    if (located != locate_found) {
        wait_before_early_exit(env);
        free_install_location(&found);
        return -1;
    }

    print_text(front_text.found_prefix);
    print_escaped(found.folder);
    print_line(".");
    database_files files;
    name_database_files(found.database, &files);
    unsigned side_files = find_side_files(&files);
    print_database_location(&found, side_files);

    // Stays -1 through both refusals. It is set before the first goto, since C++ forbids jumping
    // over an initialisation.
    int status = -1;
    print_text(front_text.ask_folder);
    if (!ask_yes_no(stdin)) {
        print_line(front_text.refuse_folder);
        print_refusal_advice(&found);
        wait_before_early_exit(env);
        goto end;
    }
    // The match is on the whole set of bits: with both a -wal and a hot -journal only the combined
    // line prints, not all three.
    for (const auto &side : front_text.side_file_lines)
        if (side.files == side_files)
            print_line(side.line);
    print_text(front_text.ask_backup);
    if (!ask_yes_no(stdin)) {
        print_line(front_text.refuse_backup);
        wait_before_early_exit(env);
        goto end;
    }

    status = apply_loot_fix(&files);
    if (status == 0)
        print_line(front_text.done);
    // Reached after a failed update as well, where `status` is not 0 and the closing line is left
    // out.
    wait_for_key();
end:
    free_database_files(&files);
    free_install_location(&found);
    return status;
}
