#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "OwnDisplay.h"
#include "TestSupport.h"
#include "WindowManagerAtoms.h"

namespace
{
/** Each test starts with a data folder of its own (settings, presets, patterns), so that what one
    test leaves behind (a brightness, a preset) is never what the next one starts from, in whatever
    order or process the tests run. */
class FreshDataFolderPerTest final : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override { folder = tumbalo::test::useFreshDataFolder(); }
    void OnTestEnd (const ::testing::TestInfo&) override { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Nothing a test does may touch the real user's data folder.
    tumbalo::test::useFreshDataFolder();
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshDataFolderPerTest());

    // Asked for (TUMBALO_OWN_DISPLAY=1), the process gets an X display of its own, so that tests
    // with windows run side by side instead of taking turns on one display.
    tumbalo::test::OwnDisplay display;
    if (! display.startIfAsked())
        return 1;

    // A bare Xvfb lacks the atoms a window manager brings; JUCE's windows need them.
    tumbalo::test::internWindowManagerAtoms();

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
