#include "RenderJob.h"
#include "RenderOptions.h"
#include "WorkFiles.h"
#include "X11HostSupport.h"

#include <juce_events/juce_events.h>

#include <iostream>

#include <csignal>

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

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    if (auto result = RenderOptions::parse (arguments, juce::File::getCurrentWorkingDirectory(), options); result.failed())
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
