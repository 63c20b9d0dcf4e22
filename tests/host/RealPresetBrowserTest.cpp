// The preset browser in the real editor window of each deliverable: real X clicks and typing open
// it, find a preset and load it, and the processor's parameters follow.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "TestSupport.h"

#include "framework/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
/** An X server of this test's own for its lifetime: the keyboard input below goes to whichever
    window has the focus, so it must never share a display with other tests' windows. */
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        if (! server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset" },
                            juce::ChildProcess::wantStdOut))
            return;

        juce::String number;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tumbalo::test::giveUpMs (tumbalo::test::hangBoundMs);

        while (juce::Time::getMillisecondCounter() < end && ! number.containsChar ('\n'))
        {
            char buffer[16] = {};
            const auto read = server.readProcessOutput (buffer, sizeof (buffer) - 1);
            if (read > 0)
                number += juce::String (buffer, (size_t) read);
            else
                juce::Thread::sleep (10);
        }

        if (number.trim().containsOnly ("0123456789") && number.trim().isNotEmpty())
        {
            display = ":" + number.trim();
            ::setenv ("DISPLAY", display.toRawUTF8(), 1);
        }
    }

    ~PrivateDisplay()
    {
        if (display.isNotEmpty())
            ::setenv ("DISPLAY", previous.toRawUTF8(), 1);
        server.kill();
    }

    bool isReady() const { return display.isNotEmpty(); }

private:
    juce::ChildProcess server;
    juce::String previous, display;
};

class RealBrowser : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (! RealEditorWindow::haveXdotool())
            GTEST_FAIL() << "xdotool is missing: tools/setup/install-deps.sh installs it";
    }
};
} // namespace

TEST_P (RealBrowser, PickingAPresetWithTheMouseLoadsItIntoTheProcessor)
{
    const auto preset = GlobalSettings().getPresetsFolder().getChildFile ("User/Loud Drive.olp");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    juce::XmlElement xml ("Tumbalo_SETTINGS");
    xml.setAttribute ("Drive", 0.9);
    xml.setAttribute ("MasterGain", 0.2);
    ASSERT_TRUE (xml.writeTo (preset));

    PrivateDisplay display;
    ASSERT_TRUE (display.isReady()) << "Xvfb could not start";

    TemporaryFolder temp;
    const auto stateFile = temp.getFile ("state.bin");
    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--editor", "input", "--save-state", stateFile.getFullPathName() });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

    // A fresh process first shows the busy overlay while its pictures are decoded.
    ASSERT_TRUE (tool.waitForWholePanel()) << "the panel never showed whole";

    // The preset box opens the browser (its panel fills 32, 42, 850 x 500 of the design space);
    // the search field narrows the table to the one preset; a click on its name loads it. Each
    // step waits for the window to show the previous one's result.
    const auto panelArea = juce::Rectangle<int> (at (32, 42), at (882, 542));
    const auto tableArea = juce::Rectangle<int> (at (40, 140), at (870, 530));
    auto before = tool.capture();
    EXPECT_TRUE (tool.click (at (445, 34)));
    ASSERT_TRUE (tool.waitForChange (before, panelArea)) << "the browser did not open";
    ASSERT_TRUE (tool.waitForStill (tableArea));
    EXPECT_TRUE (tool.click (at (750, 63)));
    before = tool.capture();
    EXPECT_EQ (tool.xdotool ({ "type", "--delay", "30", "Loud" }), 0);
    ASSERT_TRUE (tool.waitForChange (before, tableArea)) << "the search did not narrow the table";
    ASSERT_TRUE (tool.waitForStill (tableArea));
    before = tool.capture();
    EXPECT_TRUE (tool.click (at (460, 163)));
    // The click has reached the browser once its row shows it.
    ASSERT_TRUE (tool.waitForChange (before, panelArea)) << "the click on the preset showed nothing";

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();

    juce::MemoryBlock chunk;
    ASSERT_TRUE (stateFile.loadFileAsData (chunk));
    const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("Preset"), preset.getFullPathName());
    EXPECT_NEAR (state->getDoubleAttribute ("Drive"), 0.9, 1.0e-4);
    EXPECT_NEAR (state->getDoubleAttribute ("MasterGain"), 0.2, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealBrowser, ::testing::ValuesIn (getDeliverables()), DeliverableName());
