#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "HangWatch.h"
#include "OwnDisplay.h"
#include "TestSupport.h"
#include "WindowManagerAtoms.h"

namespace
{
/** Each test starts with a data folder and a home folder of its own (settings, presets, patterns,
    the chooser's Documents), so that what one test leaves behind (a brightness, a preset, an
    archive) is never what the next one starts from, in whatever order or process the tests run,
    and no test writes into the real user's folders. */
class FreshDataFolderPerTest final : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override { folder = tumbalo::test::useFreshUserFolders(); }
    void OnTestEnd (const ::testing::TestInfo&) override { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Nothing a test does may touch the real user's data or home folder.
    const auto processFolder = tumbalo::test::useFreshUserFolders();
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshDataFolderPerTest());
    // A test that hangs says where, well before CTest's time-out (twenty minutes times the same
    // scale, tools/test-timeout.sh) ends it without a word.
    ::testing::UnitTest::GetInstance()->listeners().Append (new tumbalo::test::HangWatch (tumbalo::test::giveUpMs (17 * 60 * 1000)));

    // Asked for (TUMBALO_OWN_DISPLAY=1), the process gets an X display of its own, so that tests
    // with windows run side by side instead of taking turns on one display.
    tumbalo::test::OwnDisplay display;
    if (! display.startIfAsked())
        return 1;

    // A bare Xvfb lacks the atoms a window manager brings; JUCE's windows need them.
    tumbalo::test::internWindowManagerAtoms();

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    processFolder.deleteRecursively();
    return result;
}
