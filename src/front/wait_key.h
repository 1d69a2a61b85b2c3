// The wait for one key press at the end of a run that tried the update.
// Each platform has its own file.
#ifndef HOTFIX_FRONT_WAIT_KEY_H
#define HOTFIX_FRONT_WAIT_KEY_H

// Shows the press-a-key prompt and returns after one key press, or at once
// when standard input has ended.
void wait_for_key(void);

#endif
