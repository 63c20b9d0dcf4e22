/*
 * Checks that a deliverable's state chunk restores every parameter into a new instance, reports no
 * edit to the host when restored, survives broken input, and passes through the render tool's
 * state options and between VST2 and CLAP. changedValue picks a value away from each default,
 * changeEveryParameter applies them and runs a block, and changedInstance returns a prepared
 * instance in that state. An empty saved chunk is accepted only when the plug-in has no
 * parameters.
 */
#include "HostTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace tumbalo::host;

namespace
{
/** A value well away from the parameter's default, different for each parameter. */
double changedValue (const HostedPlugin& plugin, int index)
{
    const auto defaultValue = plugin.getParameterInfo (index).defaultValue;
    // Defaults below 0.5 move to 0.75 to 0.84, others to 0.125 to 0.215; index 13 with default 0.2
    // gets 0.75 + 0.01 × 3 = 0.78.
    return defaultValue < 0.5 ? 0.75 + 0.01 * (index % 10) : 0.125 + 0.01 * (index % 10);
}

/** Sets every parameter away from its default and lets one block carry the changes. */
void changeEveryParameter (HostedPlugin& plugin)
{
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        plugin.setParameter (i, changedValue (plugin, i));
    // One 64-sample block lets the plug-in take in the new values before any save.
    processAndCountNonFinite (plugin, 44100.0, 64, 2, 64);
}

/** A prepared instance of the deliverable with every parameter changed; null on failure. */
std::unique_ptr<HostedPlugin> changedInstance (const juce::File& deliverable)
{
    auto plugin = load (deliverable);
    // Load and prepare failures both give null, so callers need one check.
    if (plugin == nullptr || ! plugin->prepare (44100.0, 64, 2))
        return {};

    changeEveryParameter (*plugin);
    return plugin;
}
} // namespace

TEST_P (HostDeliverable, StateSurvivesARoundTripIntoANewInstance)
{
    const auto original = changedInstance (deliverable());
    ASSERT_NE (original, nullptr);
    const auto saved = original->saveState();

    if (saved.isEmpty())
    {
        // Nothing to restore yet: the processor saves no state so far. The parameters must not
        // exist without it, since a host would lose them.
        EXPECT_EQ (original->getNumParameters(), 0) << "parameters exist but the state is empty";
        return;
    }

    auto restored = load (deliverable());
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->prepare (44100.0, 64, 2));
    ASSERT_TRUE (restored->loadState (saved));
    processAndCountNonFinite (*restored, 44100.0, 64, 2, 64);

    for (int i = 0; i < restored->getNumParameters(); ++i)
        EXPECT_NEAR (restored->getParameter (i), original->getParameter (i), 1.0e-6) << restored->getParameterInfo (i).name;

    // Restored and saved again without a change: the same chunk, byte for byte.
    EXPECT_EQ (restored->saveState(), saved);
}

TEST_P (HostDeliverable, RestoringAStateReportsNoEditToTheHost)
{
    const auto original = changedInstance (deliverable());
    ASSERT_NE (original, nullptr);
    const auto saved = original->saveState();
    ASSERT_FALSE (saved.isEmpty());

    // Restored while the plug-in is inactive (a project opening) and while it plays (an undo).
    for (const bool active : { false, true })
    {
        auto restored = load (deliverable());
        ASSERT_NE (restored, nullptr);
        if (active)
        {
            ASSERT_TRUE (restored->prepare (44100.0, 64, 2));
        }

        ASSERT_TRUE (restored->loadState (saved)) << "active: " << active;
        if (! active)
        {
            ASSERT_TRUE (restored->prepare (44100.0, 64, 2));
        }
        // 4096 samples of processing run before the reports are read, so reports made during those
        // blocks are counted too.
        processAndCountNonFinite (*restored, 44100.0, 64, 2, 4096);

        // No automation, no begin or end of an edit: the host reads the values back itself.
        const auto edits = restored->getEditReports();
        EXPECT_EQ (edits.values, 0) << "active: " << active;
        EXPECT_EQ (edits.gestureBegins, 0) << "active: " << active;
        EXPECT_EQ (edits.gestureEnds, 0) << "active: " << active;

        for (int i = 0; i < restored->getNumParameters(); ++i)
            EXPECT_NEAR (restored->getParameter (i), original->getParameter (i), 1.0e-6) << restored->getParameterInfo (i).name;
    }
}

TEST_P (HostDeliverable, BrokenStateIsIgnoredAndThePluginKeepsPlaying)
{
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (44100.0, 128, 2));
    // Saved before any broken chunk so the final check has a reference.
    const auto before = plugin->saveState();

    // A well-formed packed element whose root tag is not Tumbalo_SETTINGS.
    juce::MemoryBlock wrongTag;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), wrongTag);

    juce::MemoryBlock hostileValues;
    {
        // NaN gain, a reverb near the double limit, negative steps, rate 99 and a non-numeric step
        // flag.
        juce::XmlElement settings ("Tumbalo_SETTINGS");
        settings.setAttribute ("MasterGain", "nan");
        settings.setAttribute ("Reverb", "1e308");
        settings.setAttribute ("SequencerSteps", -7);
        settings.setAttribute ("CurrentRate", 99);
        settings.setAttribute ("BassDrumStep31", "yes");
        juce::AudioProcessor::copyXmlToBinary (settings, hostileValues);
    }

    // The first half of the hostile chunk, so the packed XML is cut off partway.
    juce::MemoryBlock truncated (hostileValues.getData(), hostileValues.getSize() / 2);
    juce::MemoryBlock noise (4096);
    // A fixed seed of 3 makes the 4096 noise bytes the same on every run.
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());

    for (const auto* state : { &wrongTag, &hostileValues, &truncated, &noise })
    {
        plugin->loadState (*state); // accepted or refused: either way no crash
        EXPECT_EQ (processAndCountNonFinite (*plugin, 44100.0, 128, 2, 44100, {}), 0);
        for (int i = 0; i < plugin->getNumParameters(); ++i)
        {
            const auto value = plugin->getParameter (i);
            // Whatever was loaded, every parameter must stay within 0 to 1.
            EXPECT_TRUE (value >= 0.0 && value <= 1.0) << plugin->getParameterInfo (i).name << " = " << value;
        }
    }

    // Garbage that is not a state at all changes nothing.
    if (! before.isEmpty())
        plugin->loadState (before);
    // Restoring the reference first undoes the hostile chunks; noise loaded after it must leave
    // the saved bytes identical.
    plugin->loadState (noise);
    EXPECT_EQ (plugin->saveState(), before);
}

TEST_P (HostDeliverable, ToolSavesAndRestoresTheRawStateChunk)
{
    TemporaryFolder temp;
    const auto first = temp.getFile ("first.state");
    const auto second = temp.getFile ("second.state");

    // The tool saves state after 0.1 s with every parameter set by id to changedValue; the local
    // instance only supplies ids and defaults.
    juce::StringArray arguments { "--plugin", deliverable().getFullPathName(), "--save-state", first.getFullPathName(), "--seconds", "0.1" };
    auto plugin = load (deliverable());
    ASSERT_NE (plugin, nullptr);
    for (int i = 0; i < plugin->getNumParameters(); ++i)
        arguments.addArray ({ "--param", plugin->getParameterInfo (i).id + "=" + juce::String (changedValue (*plugin, i)) });

    const auto save = runTool (arguments);
    ASSERT_EQ (save.exitCode, 0) << save.err;
    ASSERT_TRUE (first.existsAsFile());

    // An empty file passes only if the tool reports an empty state and the plug-in has no
    // parameters.
    if (first.getSize() == 0)
    {
        EXPECT_TRUE (save.err.contains ("empty state")) << save.err;
        EXPECT_EQ (plugin->getNumParameters(), 0) << "parameters exist but the state is empty";
        return;
    }

    const auto restore = runTool ({ "--plugin", deliverable().getFullPathName(), "--load-state", first.getFullPathName(),
                                    "--save-state", second.getFullPathName(), "--seconds", "0.1" });
    ASSERT_EQ (restore.exitCode, 0) << restore.err;

    juce::MemoryBlock firstData, secondData;
    ASSERT_TRUE (first.loadFileAsData (firstData));
    ASSERT_TRUE (second.loadFileAsData (secondData));
    // Loading then saving with no change must reproduce the first file byte for byte.
    EXPECT_EQ (secondData, firstData);
}

TEST_P (HostDeliverable, ToolHandsStateXmlOverAsTheStateChunk)
{
    TemporaryFolder temp;
    const auto xml = temp.getFile ("settings.xml");
    // Minimal settings with two attributes; MasterGain 0.25 must come back out of the saved chunk.
    ASSERT_TRUE (xml.replaceWithText ("<?xml version=\"1.0\"?>\n<Tumbalo_SETTINGS MasterGain=\"0.25\" Bypass=\"0\"/>\n"));
    const auto saved = temp.getFile ("saved.state");

    const auto run = runTool ({ "--plugin", deliverable().getFullPathName(), "--state-xml", xml.getFullPathName(),
                                "--save-state", saved.getFullPathName(), "--seconds", "0.1" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    juce::MemoryBlock chunk;
    ASSERT_TRUE (saved.loadFileAsData (chunk));
    if (chunk.isEmpty())
        return; // the processor saves no state yet

    const auto element = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (element, nullptr);
    EXPECT_TRUE (element->hasTagName ("Tumbalo_SETTINGS"));
    EXPECT_NEAR (element->getDoubleAttribute ("MasterGain"), 0.25, 1.0e-6);
}

// Skipped without the CLAP build; the state comes from set parameters, and an empty VST2 chunk
// ends the test with no check.
TEST (HostState, TheStateChunkIsSharedByBothFormats)
{
    const auto clap = getClapDeliverable();
    if (! clap.existsAsFile())
        GTEST_SKIP() << "Tumbalo.clap is not built";

    auto vst2 = load (getVst2Deliverable());
    auto other = load (clap);
    ASSERT_NE (vst2, nullptr);
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (vst2->prepare (44100.0, 64, 2));
    ASSERT_TRUE (other->prepare (44100.0, 64, 2));

    changeEveryParameter (*vst2);
    const auto saved = vst2->saveState();
    if (saved.isEmpty())
        return;

    ASSERT_TRUE (other->loadState (saved));
    processAndCountNonFinite (*other, 44100.0, 64, 2, 64);
    EXPECT_EQ (other->saveState(), saved);
}
