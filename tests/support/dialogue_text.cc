// The program's dialogue texts, written once for both builds' tests.
#include "support/dialogue_text.h"

const char posix_pause_line[] = "Press any key to continue . . . \n";

dialogue_text make_dialogue_text(const std::string &eol)
{
    const std::string retry = "Try running this with the same user profile as was used for "
                              "installing Morvanthel.";
    dialogue_text text;
    text.eol = eol;
    text.banner = "Morvanthel 1.11 loot hotfix" + eol + eol;
    text.not_found = "Cannot find your Morvanthel installation. " + retry + eol;
    text.ask_folder = "Is this correct? (y/n) ";
    text.ask_backup = "Did you create a backup copy of your Morvanthel\\export\\db\\static.db4? "
                      "If not, continue anyway? (y/n) ";
    text.refuse_folder = "Okay, aborting. " + retry + eol;
    text.refuse_backup = "Okay, aborting." + eol;
    text.done = "All done." + eol;
    return text;
}

std::string make_found_line(const dialogue_text &text, const std::string &folder)
{
    return "Morvanthel found at " + folder + "." + text.eol;
}

std::string make_line(const dialogue_text &text, const std::string &message)
{
    return message + text.eol;
}

std::string make_first_question(const dialogue_text &text, const std::string &folder)
{
    return text.banner + make_found_line(text, folder) + text.ask_folder;
}

std::string make_both_questions(const dialogue_text &text, const std::string &folder)
{
    return make_first_question(text, folder) + text.ask_backup;
}
