// A host that tears its window down and closes the instance while one of the editor's boxes waits
// for an answer (a host quitting with "Problem saving preset" on screen), through the deliverables
// under the tests' bare host, with openbox and without. The box makes JUCE's editor close leave
// the editor's deletion for later, when the window it drew into is long gone; whatever X errors
// that brings are the plug-in's own and must never reach the host's handler, which in a toolkit
// host ends the process.

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"

using namespace tumbalo::host;

namespace
{
class RealClosingWithABox : public RealKeyboardFixture
{
};
} // namespace

TEST_P (RealClosingWithABox, TheHostGetsNoXErrorWhenItDestroysTheWindowAndClosesTheEditorAndInstance)
{
    auto host = openEditorInBareHost ("parent-gone-then-editor-close");
    ASSERT_NE (host, nullptr);

    // An empty name and Save bring the box.
    ASSERT_TRUE (openSaveWindow (*host)) << host->getOutput() << host->getErrors();
    EXPECT_TRUE (host->click (at (500, 223)));
    EXPECT_TRUE (keys (*host, { "ctrl+a", "BackSpace" }));
    EXPECT_TRUE (host->click (at (560, 396)));
    const juce::String box ("Problem saving preset");
    ASSERT_TRUE (waitUntil ([&] { return host->findShownWindow (box).first != 0; })) << "no box \"" << box << "\" showed";

    // The host's window goes, then the editor and the instance are closed, the box still up.
    ASSERT_EQ (host->finish(), 0) << host->getOutput() << host->getErrors();
    EXPECT_TRUE (host->getOutput().contains ("Plug-in X errors that reached the host: 0\n")) << host->getOutput();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealClosingWithABox, everyKeyboardSetup(), keyboardSetupName);
