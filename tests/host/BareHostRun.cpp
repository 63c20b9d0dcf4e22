#include "BareHostRun.h"

#include "HostTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace tumbalo::host
{
int BareHostRun::xConnectionAttempts() const
{
    const juce::String marker ("X connection attempts: ");
    if (! out.contains (marker))
        return -1;

    return out.fromFirstOccurrenceOf (marker, false, false).getIntValue();
}

juce::String BareHostRun::describe() const
{
    return "exit " + juce::String (exitCode) + ", out: " + out.trim() + ", err: " + err.trim();
}

BareHostRun runBareHost (const juce::StringArray& arguments, bool withDisplay)
{
    TemporaryFolder temp;
    const auto outFile = temp.getFile ("stdout.txt");
    const auto errFile = temp.getFile ("stderr.txt");

    std::vector<std::string> storage { TUMBALO_BARE_HOST_PATH };
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    std::vector<char*> environment;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (withDisplay || std::strncmp (*variable, "DISPLAY=", 8) != 0)
            environment.push_back (*variable);
    environment.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    BareHostRun run;
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        run.err = "cannot start " + juce::String (TUMBALO_BARE_HOST_PATH);
        return run;
    }

    int status = 0;
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}

    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    return run;
}
} // namespace tumbalo::host
