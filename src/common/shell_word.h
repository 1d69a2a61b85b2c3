// Words a player pastes into a shell, a POSIX one or fish: any text quoted
// so that the shell hands it on unchanged (shell_quote.cc, on every host),
// and the path of this program's own file, which works from any folder
// (shell_word.cc, which only POSIX hosts build).
#ifndef HOTFIX_COMMON_SHELL_WORD_H
#define HOTFIX_COMMON_SHELL_WORD_H

enum shell_word_status {
    shell_word_ok,
    shell_word_unknown,  // the program's own path cannot be read
    shell_word_no_memory,
};

// Sets *word to `text` in single quotes, each ' inside written as '\''
// and each \ as '\\', in storage the caller frees: dash, bash, zsh and
// fish all read it back as `text`. Fails only when memory runs out.
shell_word_status quote_shell_word(const char *text, char **word);

// Sets *path to the program's own file as /proc/self/exe names it, in
// storage the caller frees. Fails when there is no such link (no /proc),
// or when the file it names was deleted.
shell_word_status read_own_program(char **path);

#endif
