#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "TestSupport.h"

namespace
{
/** Counts the processor's reports to its host that the saved state changed outside a parameter. */
struct StateChangeCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // CLAP hosts read the first flag; JUCE's VST2 wrapper turns only the second into a display update.
        if (details.nonParameterStateChanged && details.programChanged)
            ++count;
    }

    int count = 0;
};
} // namespace

TEST (ProcessorHostNotification, EditsOutsideTheParametersTellTheHostButRestoringAStateDoesNot)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    const auto patternFile = processor.getPatternFile ("Told");
    ASSERT_TRUE (processor.savePatternFile (patternFile).wasOk());
    const auto presetFile = processor.getInitPresetFile();
    ASSERT_TRUE (presetFile.existsAsFile());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto stateText = processor.createStateXml().toString();

    StateChangeCounter counter;
    processor.addListener (&counter);

    struct Case { const char* name; std::function<bool()> edit; int reports; };
    const Case cases[] = {
        { "the editor's own call", [&] { processor.notifyHostOfStateChange(); return true; }, 1 },
        { "pattern file", [&] { return processor.loadPatternFile (patternFile.getFullPathName()).wasOk(); }, 1 },
        { "preset", [&] { return processor.loadPresetFromFile (presetFile.getFullPathName()).wasOk(); }, 1 },
        { "pasted settings", [&] { return processor.applyStateText (stateText).wasOk(); }, 1 },
        { "unreadable pattern file", [&] { return ! processor.loadPatternFile (patternFile.getSiblingFile ("Missing.ptr").getFullPathName()).wasOk(); }, 0 },
        { "unreadable text", [&] { return ! processor.applyStateText ("<nothing/>").wasOk(); }, 0 },
        { "the host's own state", [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); return true; }, 0 },
    };

    for (const auto& c : cases)
    {
        counter.count = 0;
        ASSERT_TRUE (c.edit()) << c.name;
        EXPECT_EQ (counter.count, c.reports) << c.name;
    }

    processor.removeListener (&counter);
}

TEST (ProcessorHostNotification, BypassIsTheHostsBypassParameter)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    auto* bypass = processor.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, processor.getParameters()[27]);
    EXPECT_EQ (bypass->getName (50), "Bypass");

    bypass->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (processor.bypassed.load());
    bypass->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (processor.bypassed.load());
}
