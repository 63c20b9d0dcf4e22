#pragma once

#include <juce_core/juce_core.h>

namespace tumbalo::host
{
/** What one run of tumbalo-bare-host (tests/host/barehost) did. */
struct BareHostRun
{
    int exitCode = -1;      // 128 + the signal when it crashed, as a shell reports it
    juce::String out;
    juce::String err;

    /** The number it printed after "X connection attempts: ", or -1 when it printed none. */
    int xConnectionAttempts() const;

    /** The number it printed after "Plug-in X errors that reached the host: ", or -1 when none. */
    int xErrorsThatReachedTheHost() const;

    /** One line for a failure message: the exit code and what it wrote. */
    juce::String describe() const;
};

/** Runs the bare host with these arguments and waits for it to end; withDisplay false runs it with
    DISPLAY removed from its environment. */
BareHostRun runBareHost (const juce::StringArray& arguments, bool withDisplay = true);
} // namespace tumbalo::host
