/*
 * Runs the game and the level-making programs as child processes for the tests and picks apart
 * what they leave behind. Each run goes through one spawning helper, which merges the environment,
 * redirects the output, waits for the child and reduces its end to one number. RunGame then reads
 * the error stream and the log back from the level's folder, so that folder must already exist.
 * The remaining functions work on those texts alone.
 */
#include "GameRun.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace test {

namespace {

// Runs the program with its arguments in folder; stderr into errorFile.
int Spawn(const std::string& folder, const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const std::string& errorFile)
{
    // The given entries replace the test's own of the same name.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        std::string entry(*e);
        bool replaced = false;
        // The '=' is part of the comparison, so an extra "HOME=x" compares five characters and
        // leaves "HOMEPAGE=y" in place. An entry must hold a '=', or the length wraps to 0 and
        // matches everything.
        for (const std::string& extra : extraEnv)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These point into the strings of argv and env, so neither may change until the spawn is done.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child opens this after the chdir below, so a relative path would be taken from folder.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts in the level's folder: the kernel reads its data
    // sources' list from the working folder before main.
    char cwd[4096];
    std::string old = getcwd(cwd, sizeof cwd) ? cwd : ".";
    int status = -1;
    pid_t pid = 0;
    // The working folder belongs to the whole process: no other thread may rely on it until it is
    // restored.
    if (chdir(folder.c_str()) == 0)
    {
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0)
        {
            int raw = 0;
            // A child ended by a signal has no exit code and leaves -1.
            if (waitpid(pid, &raw, 0) == pid && WIFEXITED(raw))
                status = WEXITSTATUS(raw);
        }
        if (chdir(old.c_str()) != 0)
            status = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

}  // namespace

bool MakeTinyLevel(const std::string& folder, const std::vector<std::string>& options)
{
    // Beside the folder, not in it: "/tmp/a" gives "/tmp/a.make.err".
    std::string errors = folder + ".make.err";
    std::vector<std::string> argv = {PV_MAKE_TINY_LEVEL, folder};
    argv.insert(argv.end(), options.begin(), options.end());
    int status = Spawn(".", argv, {}, errors);
    std::remove(errors.c_str());
    return status == 0;
}

bool MakeDemoLevel(const std::string& folder)
{
    std::string errors = folder + ".make.err";
    int status = Spawn(".", {PV_MAKE_DEMO_LEVEL, folder}, {}, errors);
    std::remove(errors.c_str());
    return status == 0;
}

GameRun RunGame(const std::string& folder, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment)
{
    std::vector<std::string> argv = {PV_GAME_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    GameRun run;
    const std::string errorFile = folder + "/game.err";
    run.status = Spawn(folder, argv, environment, errorFile);
    run.errors = ReadFile(errorFile);
    run.log = ReadFile(folder + "/game.log");
    return run;
}

std::vector<std::string> LogMessages(const std::string& log)
{
    // "L " (the level's tag), the file 20 wide, "[nnnn]", "dd/mm hh:mm:ss ",
    // then the message.
    std::vector<std::string> out;
    for (const std::string& line : SplitLines(log))
    {
        // The search starts past the tag and file columns, 2 + 20. With "[0042]" the bracket is at
        // 27 and the message starts at 43, after 15 characters of time.
        size_t bracket = line.size() > 22 ? line.find(']', 22) : std::string::npos;
        if (line[1] == ' ' && bracket != std::string::npos && line.size() >= bracket + 16)
            out.push_back(line.substr(bracket + 16));
    }
    return out;
}

bool HasSanitizerReport(const std::string& errors)
{
    // Undefined behaviour reports may carry only "runtime error:", without a sanitizer's name.
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"})
        if (errors.find(mark) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> ErrorLines(const std::string& log)
{
    std::vector<std::string> out;
    for (const std::string& line : SplitLines(log))
        if (line.size() > 2 && line[0] == 'E' && line[1] == ' ')
            out.push_back(line);
    return out;
}

}  // namespace test
