/*
 * Runs the bare host as a child process with the given arguments and this process's environment,
 * optionally minus DISPLAY, and reads back the counts it prints.
 */
#include "BareHostRun.h"

#include "HostTestSupport.h"
#include "TestPaths.h"

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace tumbalo::host
{
namespace
{
// Returns -1 when the marker is missing; otherwise the integer that follows its first occurrence,
// so "X connection attempts: 3" gives 3.
int numberAfter (const juce::String& text, const juce::String& marker)
{
    if (! text.contains (marker))
        return -1;

    return text.fromFirstOccurrenceOf (marker, false, false).getIntValue();
}
} // namespace

int BareHostRun::xConnectionAttempts() const
{
    return numberAfter (out, "X connection attempts: ");
}

int BareHostRun::xErrorsThatReachedTheHost() const
{
    return numberAfter (out, "Plug-in X errors that reached the host: ");
}

juce::String BareHostRun::describe() const
{
    return "exit " + juce::String (exitCode) + ", out: " + out.trim() + ", err: " + err.trim();
}

BareHostRun runBareHost (const juce::StringArray& arguments, bool withDisplay)
{
    std::vector<std::string> argv { TUMBALO_BARE_HOST_PATH };
    for (const auto& argument : arguments)
        argv.push_back (argument.toStdString());

    std::vector<char*> environment;
    // Only entries beginning "DISPLAY=" are dropped, so other variables pass through unchanged.
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (withDisplay || std::strncmp (*variable, "DISPLAY=", 8) != 0)
            environment.push_back (*variable);
    // The environment array ends with a null pointer, as environ does.
    environment.push_back (nullptr);

    const auto ran = runProgram (std::move (argv), environment.data());
    BareHostRun run;
    run.exitCode = ran.exitCode;
    run.out = ran.out;
    run.err = ran.err;
    return run;
}
} // namespace tumbalo::host
