#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "TestSupport.h"

namespace
{
/** Counts the processor's reports to its host that the saved state changed outside a parameter,
    and its parameter edits (values and gestures), which both wrappers pass on as the user's. */
struct StateChangeCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++values; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // CLAP hosts read the first flag; JUCE's VST2 wrapper turns only the second into a display update.
        if (details.nonParameterStateChanged && details.programChanged)
            ++count;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    int count = 0, values = 0, gestureBegins = 0, gestureEnds = 0;
};
} // namespace

TEST (ProcessorHostNotification, TheUsersEditsTellTheHostButRestoringAStateDoesNot)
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

    // A preset or a paste is the user's edit of every parameter it sets (a preset keeps Bypass);
    // the host's own state is no edit at all.
    const auto numParameters = processor.getParameters().size();
    struct Case { const char* name; std::function<bool()> edit; int reports; int parameterEdits; };
    const Case cases[] = {
        { "the editor's own call", [&] { processor.notifyHostOfStateChange(); return true; }, 1, 0 },
        { "pattern file", [&] { return processor.loadPatternFile (patternFile.getFullPathName()).wasOk(); }, 1, 0 },
        { "preset", [&] { return processor.loadPresetFromFile (presetFile.getFullPathName()).wasOk(); }, 1, numParameters - 1 },
        { "pasted settings", [&] { return processor.applyStateText (stateText).wasOk(); }, 1, numParameters },
        { "unreadable pattern file", [&] { return ! processor.loadPatternFile (patternFile.getSiblingFile ("Missing.ptr").getFullPathName()).wasOk(); }, 0, 0 },
        { "unreadable text", [&] { return ! processor.applyStateText ("<nothing/>").wasOk(); }, 0, 0 },
        { "the host's own state", [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); return true; }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        counter.count = counter.values = counter.gestureBegins = counter.gestureEnds = 0;
        ASSERT_TRUE (c.edit()) << c.name;
        EXPECT_EQ (counter.count, c.reports) << c.name;
        EXPECT_EQ (counter.values, c.parameterEdits) << c.name;
        EXPECT_EQ (counter.gestureBegins, c.parameterEdits) << c.name;
        EXPECT_EQ (counter.gestureEnds, c.parameterEdits) << c.name;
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
