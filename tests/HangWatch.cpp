#include "HangWatch.h"

#include "TestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tumbalo::test
{
namespace
{
std::string readWhole (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProcessState
{
    pid_t parent = 0;
    char state = '?';
};

// What /proc/<pid>/stat says of a process: its parent and its state. The command name between
// the brackets can hold anything, so the fields are read after the last ')'.
ProcessState stateOf (pid_t pid)
{
    const auto stat = readWhole ("/proc/" + std::to_string (pid) + "/stat");
    const auto close = stat.rfind (')');
    ProcessState result;
    if (close == std::string::npos)
        return result;
    std::istringstream fields (stat.substr (close + 1));
    fields >> result.state >> result.parent;
    return result;
}

// Every process started by this one, its children's children included, parents before children.
std::vector<pid_t> descendants()
{
    std::multimap<pid_t, pid_t> children;
    if (auto* folder = ::opendir ("/proc"))
    {
        while (const auto* entry = ::readdir (folder))
            if (const auto pid = (pid_t) std::atoi (entry->d_name); pid > 0)
                children.emplace (stateOf (pid).parent, pid);
        ::closedir (folder);
    }

    std::vector<pid_t> found;
    std::vector<pid_t> parents { ::getpid() };
    for (size_t i = 0; i < parents.size(); ++i)
        for (auto [child, end] = children.equal_range (parents[i]); child != end; ++child)
        {
            found.push_back (child->second);
            parents.push_back (child->second);
        }
    return found;
}

std::string commandOf (pid_t pid)
{
    auto command = readWhole ("/proc/" + std::to_string (pid) + "/cmdline");
    for (auto& c : command)
        if (c == '\0')
            c = ' ';
    return command;
}

void describe (pid_t pid)
{
    const auto folder = "/proc/" + std::to_string (pid);
    std::fprintf (stderr, "hang watch: process %d (%s): state %c, waiting in %s\n", (int) pid, commandOf (pid).c_str(),
                  stateOf (pid).state, readWhole (folder + "/wchan").c_str());

    if (auto* tasks = ::opendir ((folder + "/task").c_str()))
    {
        while (const auto* entry = ::readdir (tasks))
            if (entry->d_name[0] != '.')
            {
                const auto task = folder + "/task/" + entry->d_name;
                auto name = readWhole (task + "/comm");
                if (! name.empty() && name.back() == '\n')
                    name.pop_back();
                std::fprintf (stderr, "hang watch:   thread %s (%s) waiting in %s\n", entry->d_name, name.c_str(),
                              readWhole (task + "/wchan").c_str());
            }
        ::closedir (tasks);
    }
}

// The stacks of every thread of a process, from gdb when it is installed; given up after a minute.
void printStacks (pid_t pid)
{
    static const char* const gdb = "/usr/bin/gdb";
    if (::access (gdb, X_OK) != 0)
        return;

    const auto target = std::to_string (pid);
    std::vector<std::string> storage { gdb, "-nx", "-batch", "-p", target, "-ex", "set pagination off", "-ex", "thread apply all bt 25" };
    auto argv = pointersTo (storage);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, 2, 1);
    pid_t child = 0;
    const auto spawned = posix_spawn (&child, gdb, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned == 0)
        waitForChild (child, 60 * 1000);
}
} // namespace

HangWatch::HangWatch (int bound) : boundMs (bound), watcher ([this] { watch(); })
{
    // gdb, our child, may then read this process's stacks where the kernel only lets a parent trace.
    ::prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
}

HangWatch::~HangWatch()
{
    {
        std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }
    changed.notify_all();
    watcher.join();
}

void HangWatch::OnTestStart (const ::testing::TestInfo& info)
{
    {
        std::lock_guard<std::mutex> hold (lock);
        running = std::string (info.test_suite_name()) + "." + info.name();
        started = std::chrono::steady_clock::now();
        ++changes;
    }
    changed.notify_all();
}

void HangWatch::OnTestEnd (const ::testing::TestInfo&)
{
    {
        std::lock_guard<std::mutex> hold (lock);
        running.clear();
        ++changes;
    }
    changed.notify_all();
}

void HangWatch::watch()
{
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        if (stopping)
            return;
        if (running.empty())
        {
            changed.wait (hold);
            continue;
        }

        const auto seen = changes;
        const auto deadline = started + std::chrono::milliseconds (boundMs);
        if (changed.wait_until (hold, deadline, [&] { return stopping || changes != seen; }))
            continue;

        const auto test = running;

        hold.unlock();
        std::fprintf (stderr, "\nhang watch: %s has not ended after %d s; where it waits:\n", test.c_str(), boundMs / 1000);
        const auto children = descendants();
        describe (::getpid());
        for (const auto pid : children)
            describe (pid);
        printStacks (::getpid());
        for (const auto pid : children)
            printStacks (pid);

        // What the test started would otherwise outlive it and hold CTest's output open.
        for (auto pid = children.rbegin(); pid != children.rend(); ++pid)
            ::kill (*pid, SIGKILL);
        std::fprintf (stderr, "hang watch: %s failed: it hung\n", test.c_str());
        std::fflush (stdout);
        std::_Exit (EXIT_FAILURE);
    }
}
} // namespace tumbalo::test
