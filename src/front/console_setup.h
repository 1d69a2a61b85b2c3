// Readying the console for a run. Each platform has its own file.
#ifndef HOTFIX_FRONT_CONSOLE_SETUP_H
#define HOTFIX_FRONT_CONSOLE_SETUP_H

// Makes a console show the tool's text in the encoding the tool writes it
// in, and puts the console back as it was when the process ends, however it
// ends. Output to a pipe or a file is left alone. Cannot fail: a console
// that refuses the change stays as it was.
void prepare_console(void);

#endif
