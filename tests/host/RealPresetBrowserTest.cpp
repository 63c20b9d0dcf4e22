// The preset browser in the real editor window of each deliverable: real X clicks and typing open
// it, find a preset and load it, and the processor's parameters follow.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"

#include "framework/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
class RealBrowser : public HostDeliverable
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_FAIL() << "the editor needs an X display: run ctest under xvfb-run";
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

    TemporaryFolder temp;
    const auto stateFile = temp.getFile ("state.bin");
    RealEditorWindow tool ({ "--plugin", deliverable().getFullPathName(), "--seconds", "7", "--editor", "6",
                             "--save-state", stateFile.getFullPathName() });
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

    const auto scale = tool.getWindowSize().getWidth() / 915.0;
    const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

    // The preset box opens the browser (its panel fills 32, 42, 850 x 500 of the design space);
    // the search field narrows the table to the one preset; a click on its name loads it.
    EXPECT_TRUE (tool.click (at (445, 34)));
    juce::Thread::sleep (800);
    EXPECT_TRUE (tool.click (at (750, 63)));
    EXPECT_EQ (RealEditorWindow::xdotool ({ "type", "--delay", "30", "Loud" }), 0);
    juce::Thread::sleep (600);
    EXPECT_TRUE (tool.click (at (460, 163)));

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
