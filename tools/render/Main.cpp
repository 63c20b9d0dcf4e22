#include "RenderJob.h"
#include "RenderOptions.h"
#include "WorkFiles.h"
#include "X11HostSupport.h"

#include <juce_events/juce_events.h>

#include <iostream>

#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// JUCE's VST2 host narrates every load ("Attempting to load VST: ..."); the tool's output is only
// its own results and errors.
struct SilentLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

int main (int argc, char** argv)
{
    // First, while this is the only thread: every thread started later inherits the block.
    WorkFiles::takeOverStopSignals();

    // As the bytes they are: a file name need not be UTF-8, and juce::String would change one that is not.
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    std::string workingFolder (PATH_MAX, '\0');
    workingFolder.resize (::getcwd (workingFolder.data(), workingFolder.size()) != nullptr ? std::strlen (workingFolder.c_str()) : 0);

    RenderOptions options;
    if (auto result = RenderOptions::parse (arguments, workingFolder, options); result.failed())
    {
        std::cerr << "tumbalo-render: " << result.getErrorMessage() << "\n(tumbalo-render --help lists the options)\n";
        return RenderJob::badArguments;
    }

    if (options.helpOnly)
    {
        std::cout << RenderOptions::getUsage();
        return RenderJob::succeeded;
    }

    // A FIFO whose reader went away fails the write with a message instead of ending the tool.
    std::signal (SIGPIPE, SIG_IGN);

    // The hosted plug-in expects a host with JUCE's message thread: this one.
    X11HostSupport::prepareProcess();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    const auto status = RenderJob (options, std::cout, std::cerr).run();
    juce::Logger::setCurrentLogger (nullptr);
    return status;
}
