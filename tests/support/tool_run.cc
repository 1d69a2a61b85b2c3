// Running the built program, and the registry text the tests give it.
#include "support/tool_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/temp_dir.h"

pid_t start_program(const std::vector<std::string> &argv, const std::string &prefix,
                    const std::string &input_file, const std::string &output_file,
                    const std::string &error_file, bool unprivileged,
                    long file_size_limit)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    int in = open(input_file.c_str(), O_RDONLY);
    int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    int err = error_file.empty() ? out : open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (in < 0 || out < 0 || err < 0)
        _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!prefix.empty())
        setenv("WINEPREFIX", prefix.c_str(), 1);
    if (file_size_limit >= 0) {
        struct rlimit limit = { (rlim_t)file_size_limit, (rlim_t)file_size_limit };
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(124);
    }
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(125);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

int wait_program(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 1000 + WTERMSIG(status);
}

tool_run run_tool(const tool_options &options, const std::string &program)
{
    temp_dir io;
    std::string in = io.path + "/in", out = io.path + "/out", err = io.path + "/err";
    write_file(in, options.input);
    write_file(out, "");
    write_file(err, "");
    if (options.unprivileged) {
        open_up(io.path, in);
        chmod(out.c_str(), 0666);
        chmod(err.c_str(), 0666);
    }
    std::vector<std::string> argv = options.wrapper;
    argv.push_back(program);
    int status = wait_program(start_program(argv, options.prefix, in, out, err, options.unprivileged,
                                            options.file_size_limit));
    return { status, read_file(out), read_file(err) };
}

void open_up(const std::string &top, const std::string &path)
{
    std::filesystem::path p = path;
    for (;;) {
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
            chmod(p.c_str(), (st.st_mode & 07777) | (S_ISDIR(st.st_mode) ? 0555 : 0444));
        if (p.string().size() <= top.size() || !p.has_parent_path())
            break;
        p = p.parent_path();
    }
}

std::string copy_program_for_anyone(const std::string &folder)
{
    std::string copy = folder + "/morvanthel-hotfix";
    std::error_code error;
    if (!std::filesystem::copy_file(HOTFIX_BINARY, copy, error) || chmod(copy.c_str(), 0755) != 0)
        return "";
    open_up(folder, copy);
    return copy;
}

std::string wine_registry(const std::string &sections, const std::string &arch)
{
    return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\n\n#arch=" + arch +
           "\n\n" + sections;
}

std::string user_section(const std::string &value_line)
{
    return "[Software\\\\VXN\\\\Morvanthel] 1797936535\n#time=1dd92020a6cb402\n" + value_line +
           "\n\n";
}

std::string uninstall_section(const std::string &value_line, const std::string &view)
{
    return "[Software\\\\" + view +
           "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
           "Morvanthel_is1] 1797936535\n#time=1dd92020a5c20ec\n" + value_line + "\n\n";
}

game_install::game_install()
{
    write_file(prefix.path + "/user.reg",
               wine_registry(user_section("\"target_folder\"=\"C:\\\\Games\\\\Morvanthel\"")));
}

tool_run game_install::run(const std::string &input, bool unprivileged) const
{
    tool_options options;
    options.prefix = prefix.path;
    options.input = input;
    options.unprivileged = unprivileged;
    if (unprivileged)
        open_up(prefix.path, db_dir);
    return run_tool(options);
}

std::string outcome(const tool_run &run)
{
    static const char asked[] = "continue anyway? (y/n) ", pause[] = "Press any key";
    size_t at = run.out.find(asked);
    if (at == std::string::npos)
        return "";
    at += sizeof asked - 1;
    size_t end = run.out.find(pause, at);
    std::string line = run.out.substr(at, end == std::string::npos ? end : end - at);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

const char *const loot_cycle[] = { "loot_goblin", "LOOT_RAEUBER_GROSS", "loot_raeuber_grosz",
                                   "loot_wolf" };

std::string loot_rows_sql(long count)
{
    std::string names;
    for (long i = 0; i < loot_cycle_length; i++)
        names += std::string(" WHEN ") + std::to_string(i) + " THEN '" + loot_cycle[i] + "'";
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
           std::to_string(count) +
           ") INSERT INTO _QKT_LootTables (LootTableName, Weight) "
           "SELECT CASE i % " + std::to_string(loot_cycle_length) + names + " END, 1 FROM n;";
}
