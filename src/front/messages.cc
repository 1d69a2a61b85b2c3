// The table of the front's messages, the dialogue's and the Wine host's, in
// the order of front_messages.
#include "front/messages.h"

#include "update/side_files.h"

const front_messages front_text = {
    // The dialogue.
    "Morvanthel 1.11 loot hotfix\n",
    "Morvanthel found at ",
    "Is this correct? (y/n) ",
    "Okay, aborting. Try running this with the same user profile as was used "
    "for installing Morvanthel.",
    "Did you create a backup copy of your Morvanthel\\export\\db\\static.db4? "
    "If not, continue anyway? (y/n) ",
    "Okay, aborting.",
    "All done.",
    {
        { side_file_wal, "static.db4-wal beside the database holds changes not yet in it: "
                         "back up both files, or start and quit the game first." },
        { side_file_hot_journal, "static.db4-journal beside the database holds a change cut "
                                 "short: back up both files, or start and quit the game first." },
        { side_file_wal | side_file_hot_journal,
          "static.db4-wal and static.db4-journal beside the database hold data not yet in it: "
          "back up all three files, or start and quit the game first." },
    },

    // The prefix chosen and the other holders.
    "Found in the Wine prefix ",
    "1 other Wine prefix holds Morvanthel too; to fix that one, run:",
    "%zu other Wine prefixes hold Morvanthel too; to fix another, run its line:",
    "  and %zu more",
    // A search in vain, none made, and the advice after "n".
    "Looked in 1 Wine prefix; if the game is in another one, run this with its folder in "
    "place of <prefix>:",
    "Looked in %zu Wine prefixes; if the game is in another one, run this with its folder in "
    "place of <prefix>:",
    "HOME is not set, so no Wine prefix was looked in; set WINEPREFIX to the game's prefix.",
    // Wine refuses such a HOME too.
    "HOME is ",
    ", but it must be an absolute path (one starting with /), so no Wine prefix was looked in.",
    "To fix the game in another Wine prefix, run this with its folder in place of <prefix>:",

    // The command for a prefix.
    "  WINEPREFIX=",
    "<prefix>",
    "./morvanthel-hotfix",
    ": no command is given for it, as the terminal cannot show its path as typed.",
    "  No command is given, as the terminal cannot show this program's path as typed; move the "
    "program to a folder with a plain name.",

    // What is wrong with WINEPREFIX. Wine refuses a value that is not an
    // absolute path, the empty one too.
    "WINEPREFIX is ",
    ", which does not exist.",
    "WINEPREFIX is set but empty; it must be an absolute path (one starting with /).",
    ", but it must be an absolute path (one starting with /).",
    ", but it must be an absolute path (one starting with /); set it without quotes, so that "
    "the shell expands the ~.",
    ", which holds no user.reg or system.reg, so it is not a Wine prefix",
    "; did you mean ",
    ", a Wine prefix that Morvanthel is not installed in.",

    // The database on the host and its backup.
    "On this computer the database is ",
    "Looked for the database on this computer at ",
    ", but there is no file there.",
    "On this computer Wine cannot look up that folder's path, so there is no database to open.",
    "To back it up, run: ",
    " && ",
    "To undo the fix later, run: ",
    "An earlier backup, last written ",
    ", is there and is kept: ",
    "%Y-%m-%d %H:%M",
    "The terminal cannot show this path as typed, so no command is given to paste: copy the "
    "files with the file manager.",
    "static.db4-wal or static.db4-journal beside it is not a regular file (a pipe, a device or "
    "a folder), so the hotfix will not open the database: move it away, then run the hotfix "
    "again.",

    // A double click with /proc not mounted: /proc/self/exe names the file.
    "The Morvanthel 1.11 loot hotfix cannot open a terminal window, as it cannot find its own "
    "file (/proc is not mounted, or the file was deleted): open a terminal in its folder and run "
    "./morvanthel-hotfix there.",
};
