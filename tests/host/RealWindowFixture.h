#pragma once

#include "HostTestSupport.h"
#include "RealEditorWindow.h"

namespace tumbalo::host
{
/** The fixture of the tests that drive a deliverable's editor in a real window of tumbalo-render:
    they need Xvfb and xdotool, and start the tool on the deliverable. The window stays open until
    the test ends it: toolArguments ({ "--editor", "input", ... }), then RealEditorWindow::finish()
    once what the test waited for has shown (see RealEditorWindow). */
class RealWindowFixture : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (! juce::File ("/usr/bin/Xvfb").existsAsFile())
            GTEST_FAIL() << "Xvfb is missing: tools/setup/install-deps.sh installs it";
        if (! RealEditorWindow::haveXdotool())
            GTEST_FAIL() << "xdotool is missing: tools/setup/install-deps.sh installs it";
    }

    /** The tool's arguments for this deliverable, followed by more. */
    juce::StringArray toolArguments (const juce::StringArray& more) const
    {
        juce::StringArray arguments { "--plugin", deliverable().getFullPathName() };
        arguments.addArray (more);
        return arguments;
    }
};
} // namespace tumbalo::host
