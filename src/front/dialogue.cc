// The run sequence; the sentences it prints are in common/sentences.cc.
#include "front/dialogue.h"

#include <ctype.h>

#include "common/console.h"
#include "common/sentences.h"
#include "front/host_notes.h"
#include "front/terminal_window.h"
#include "front/wait_key.h"
#include "locate/locate.h"
#include "update/loot_fix.h"
#include "update/side_files.h"

namespace {

// How much of an answer line is thrown away after its first character.
const long discard_limit = 2147483647;

// The line said before the backup question for the database's side files
// (side_file_bits, update/side_files.h) that a backup of static.db4 alone
// would miss.
const struct {
    unsigned files;
    sentence_id line;
} side_file_lines[] = {
    { side_file_wal, sentence_side_wal },
    { side_file_hot_journal, sentence_side_journal },
    { side_file_wal | side_file_hot_journal, sentence_side_both },
};

}  // namespace

bool ask_yes_no(FILE *in)
{
    flush_output();
    int c;
    do
        c = getc(in);
    while (c != EOF && isspace(c));
    if (c == EOF)
        return false;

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
    print_sentence(sentence_title);
    print_line("");

    install_location found;
    locate_status located = locate_install_folder(&platform_registry, env, &found);
    print_location_notes(&found, env);
    if (located != locate_found) {
        wait_before_early_exit(env);
        free_install_location(&found);
        return -1;
    }

    print_sentence(sentence_found_at, { outside_value(found.folder) });
    database_files files;
    name_database_files(found.database, &files);
    unsigned side_files = find_side_files(&files);
    print_database_location(&found, side_files);

    int status = -1;
    print_prompt(sentence_ask_folder);
    if (!ask_yes_no(stdin)) {
        print_sentence(sentence_refuse_folder);
        print_refusal_advice(&found);
        wait_before_early_exit(env);
        goto end;
    }
    for (const auto &side : side_file_lines)
        if (side.files == side_files)
            print_sentence(side.line);
    print_prompt(sentence_ask_backup);
    if (!ask_yes_no(stdin)) {
        print_sentence(sentence_refuse_backup);
        wait_before_early_exit(env);
        goto end;
    }

    status = apply_loot_fix(&files);
    if (status == 0)
        print_sentence(sentence_done);
    wait_for_key();
end:
    free_database_files(&files);
    free_install_location(&found);
    return status;
}
