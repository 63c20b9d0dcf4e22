/*
 * Tests how the CLAP adapter places note chokes and transport events inside a block, how it
 * reports latency changes to the host, and how a choke reaches a processor that has no choke hook.
 * The fixture's record collects what the test processor saw: the sizes of the parts each host
 * block was rendered in, the chokes reported through the environment's chokeNotes hook, and the
 * play-head position of each part. The record builds up across blocks, so each case clears the
 * fields it checks before processing. Two tests build their own host and instance instead of using
 * the fixture, one to swap in the product's processor and one to leave out the choke hook.
 */
#include "ClapAdapterFixture.h"

#include "ClapMemoryStreams.h"
#include "TestSupport.h"
#include "processor/TumbaloAudioProcessor.h"

namespace
{
class ClapAdapterEvents : public ClapAdapterFixture
{
protected:
    void SetUp() override
    {
        ClapAdapterFixture::SetUp();
        ASSERT_TRUE (plugin->init (plugin));
    }

    // Adds a CLAP note event with velocity 1.0 and port -1; a -1 for noteId, channel or key is how
    // the choke cases address any id, channel or key.
    static void addNote (ClapInputEventList& list, uint16_t type, uint32_t time, int32_t noteId, int channel, int key)
    {
        clapabi::EventNote note {};
        // Header fields in order: size, sample time within the block, event space, type, and no
        // flags.
        note.header = { (uint32_t) sizeof (note), time, clapabi::coreEventSpaceId, type, 0 };
        note.noteId = noteId;
        note.portIndex = -1;
        note.channel = (int16_t) channel;
        note.key = (int16_t) key;
        note.velocity = 1.0;
        list.add (note.header);
    }

    // Builds a transport at 120 BPM; songPosBeats is fixed point, so 4.0 beats is stored as 4 ×
    // beatTimeFactor.
    static clapabi::EventTransport transportAt (uint32_t time, bool playing, double beats)
    {
        clapabi::EventTransport t {};
        t.header = { (uint32_t) sizeof (t), time, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
        t.flags = clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline | (playing ? clapabi::transportIsPlaying : 0u);
        t.tempo = 120.0;
        t.songPosBeats = (clapabi::BeatTime) (beats * (double) clapabi::beatTimeFactor);
        return t;
    }
};
} // namespace

// A choke at sample t splits a 512-sample block at t. Time 300 gives parts 300 and 212, time 0
// needs no split, and a time past the block (9000) is clamped to the last sample, giving 511 and
// 1. blocksBefore counts the parts already rendered when the hook ran, which places the choke
// between the parts.
TEST_F (ClapAdapterEvents, ChokesCutBetweenTwoPartsOfTheBlockAtTheirSample)
{
    ASSERT_TRUE (start (48000.0, 512));

    struct Case { uint32_t time; std::vector<int> parts; };
    const Case cases[] = { { 0, { 512 } }, { 1, { 1, 511 } }, { 300, { 300, 212 } }, { 511, { 511, 1 } }, { 9000, { 511, 1 } } };

    for (const auto& c : cases)
    {
        ClapInputEventList in;
        // The note-on gives the choke something to cut; the choke itself names no channel and no
        // key.
        in.addNote (clapabi::eventNoteOn, 0, 60, 1.0);
        addNote (in, clapabi::eventNoteChoke, c.time, -1, -1, -1);

        record->blockSizes.clear();
        record->chokes.clear();
        ASSERT_EQ (processBlock (512, &in), clapabi::processContinue);
        EXPECT_EQ (record->blockSizes, c.parts) << c.time;
        ASSERT_EQ (record->chokes.size(), 1u) << c.time;
        EXPECT_EQ (record->chokes[0].channel, -1);
        EXPECT_EQ (record->chokes[0].key, -1);
        // For time 300 the parts are {300, 212}, so one part had been rendered before the choke
        // and blocksBefore is 1.
        EXPECT_EQ (record->chokes[0].blocksBefore, c.parts.size() - 1) << c.time;
    }
}

// Notes 11 and 12 both start on channel 3; a choke naming only id 12 must be resolved to key 41,
// the key that note was started on.
TEST_F (ClapAdapterEvents, AChokeByNoteIdCutsTheKeyThatNoteWasStartedOn)
{
    ASSERT_TRUE (start (48000.0, 256));

    ClapInputEventList notes;
    addNote (notes, clapabi::eventNoteOn, 0, 11, 3, 40);
    addNote (notes, clapabi::eventNoteOn, 0, 12, 3, 41);
    ASSERT_EQ (processBlock (256, &notes), clapabi::processContinue);

    ClapInputEventList choke;
    addNote (choke, clapabi::eventNoteChoke, 10, 12, -1, -1);
    ASSERT_EQ (processBlock (256, &choke), clapabi::processContinue);
    ASSERT_EQ (record->chokes.size(), 1u);
    EXPECT_EQ (record->chokes[0].channel, 3);
    EXPECT_EQ (record->chokes[0].key, 41);

    // After a reset no note is held any more: the same id addresses nothing.
    {
        // reset runs inside an AudioThreadScope so the host's thread check accepts it as
        // audio-thread work.
        const ClapHost::AudioThreadScope audioThread;
        plugin->reset (plugin);
    }
    ClapInputEventList chokeOther;
    addNote (chokeOther, clapabi::eventNoteChoke, 0, 11, -1, -1);
    ASSERT_EQ (processBlock (256, &chokeOther), clapabi::processContinue);
    // The count is still the one choke from before: id 11 no longer maps to a key, so the hook is
    // not called.
    EXPECT_EQ (record->chokes.size(), 1u);
}

// The block starts on the stopped transport passed with the process call. A playing transport
// event at sample t switches the play head from t on and splits the block there. Every part before
// the event must report stopped at beat 0, and the last part must report playing at beat 4.
TEST_F (ClapAdapterEvents, TransportEventsTakeEffectAtTheirSample)
{
    ASSERT_TRUE (start (48000.0, 512));

    struct Case { uint32_t time; std::vector<int> parts; };
    const Case cases[] = { { 0, { 512 } }, { 200, { 200, 312 } }, { 511, { 511, 1 } } };

    const auto stopped = transportAt (0, false, 0.0);

    for (const auto& c : cases)
    {
        ClapInputEventList in;
        const auto playing = transportAt (c.time, true, 4.0);
        in.add (playing.header);

        record->blockSizes.clear();
        record->positions.clear();
        ASSERT_EQ (processBlock (512, &in, &stopped), clapabi::processContinue);
        ASSERT_EQ (record->blockSizes, c.parts) << c.time;

        for (size_t part = 0; part < c.parts.size(); ++part)
        {
            // Only the last part starts at or after the event.
            const bool afterEvent = part + 1 == c.parts.size();
            ASSERT_TRUE (record->positions[part].hasValue());
            EXPECT_EQ (record->positions[part]->getIsPlaying(), afterEvent) << c.time << " part " << part;
            EXPECT_EQ (*record->positions[part]->getPpqPosition(), afterEvent ? 4.0 : 0.0) << c.time << " part " << part;
        }
    }

    // A large block split for its size still counts the transport from the event on.
    ClapInputEventList in;
    const auto playing = transportAt (100, true, 4.0);
    in.add (playing.header);
    record->positions.clear();
    ASSERT_EQ (processBlock (1200, &in, &stopped), clapabi::processContinue);
    ASSERT_EQ (record->positions.size(), 4u);   // 100, 512, 512, 76
    // positions[2] starts 512 samples after the event, at sample 612. At 120 BPM, which is 2 beats
    // a second, that is 512 × 2 / 48000 ≈ 0.0213 beats past beat 4.
    EXPECT_DOUBLE_EQ (*record->positions[2]->getPpqPosition(), 4.0 + 512.0 * 2.0 / 48000.0);
}

// A latency set before activation is reported once, during activation. A change made while active
// must go through a restart request instead of the latency-changed call. pump gives the adapter
// the host's main-thread turn, and the counts are read after it.
TEST_F (ClapAdapterEvents, LatencyChangesReachTheHostOnlyWhileItActivates)
{
    // Inactive: nothing is said until the host activates.
    processor().setLatencySamples (32);
    host.pump();
    EXPECT_EQ (host.latencyChangeCalls(), 0);
    EXPECT_EQ (host.restartRequests(), 0);

    ASSERT_TRUE (start (48000.0, 256));
    EXPECT_EQ (host.latencyChangeCalls(), 1) << "told while activating";
    host.pump();
    EXPECT_EQ (host.latencyChangeCalls(), 1);

    // Active: the host is asked to restart the plug-in, never told directly.
    processor().setLatencySamples (64);
    host.pump();
    EXPECT_EQ (host.latencyChangeCalls(), 1);
    EXPECT_EQ (host.restartRequests(), 1);
}

// The product's processor behind the adapter: its own edits outside the parameters make the host
// mark the state dirty; a state the host restores does not.
TEST (ClapAdapterWithTumbalo, EditsOutsideTheParametersMarkTheHostsStateDirty)
{
    tumbalo::test::useFreshDataFolder();
    ClapHost host;
    ClapPluginInstance::Environment environment;
    environment.createProcessor = [] { return std::make_unique<TumbaloAudioProcessor>(); };
    const auto* plugin = ClapPluginInstance::create (host.get(), ClapDescriptor::get(), environment);
    ASSERT_NE (plugin, nullptr);
    host.setPlugin (plugin);
    ASSERT_TRUE (plugin->init (plugin));
    // The processor is reached through the adapter instance, so the edits below hit the same
    // object that the state extension saves and loads.
    auto& processor = dynamic_cast<TumbaloAudioProcessor&> (*ClapPluginInstance::from (plugin)->getProcessor());

    const auto file = processor.getPatternFile ("Dirty");
    // Saving a pattern gives a file to load. The mark count taken after the save is the baseline,
    // so whatever saving did is not counted.
    ASSERT_TRUE (processor.savePatternFile (file).wasOk());
    host.pump();
    const auto before = host.dirtyMarks();

    // Loading a pattern is an edit outside the parameters: one dirty mark.
    ASSERT_TRUE (processor.loadPatternFile (file.getFullPathName()).wasOk());
    host.pump();
    EXPECT_EQ (host.dirtyMarks(), before + 1);

    processor.notifyHostOfStateChange();
    host.pump();
    EXPECT_EQ (host.dirtyMarks(), before + 2);

    // A state saved and restored through the state extension must add no mark, so the count stays
    // at before + 2.
    ClapMemoryOutputStream saved;
    const auto* state = static_cast<const clapabi::PluginState*> (plugin->getExtension (plugin, clapabi::ids::state));
    ASSERT_TRUE (state->save (plugin, saved.get()));
    ClapMemoryInputStream restored (saved.getData());
    ASSERT_TRUE (state->load (plugin, restored.get()));
    host.pump();
    EXPECT_EQ (host.dirtyMarks(), before + 2);

    plugin->destroy (plugin);
}

// A processor the adapter cannot cut voices of hears a choke as note-offs, never as controllers.
TEST (ClapAdapterWithoutChokes, AChokeReleasesTheNotesItNames)
{
    ClapHost host;
    // This environment sets no chokeNotes hook, so the adapter has to release notes with note-offs
    // instead.
    auto record = std::make_shared<ClapTestProcessor::Record>();
    ClapPluginInstance::Environment environment;
    environment.createProcessor = [record] { return std::make_unique<ClapTestProcessor> (record); };
    const auto* plugin = ClapPluginInstance::create (host.get(), ClapDescriptor::get(), environment);
    ASSERT_NE (plugin, nullptr);
    host.setPlugin (plugin);
    ASSERT_TRUE (plugin->init (plugin));
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    {
        const ClapHost::AudioThreadScope audioThread;
        ASSERT_TRUE (plugin->startProcessing (plugin));
    }

    struct Case { int channel, key; size_t noteOffs; };
    // Expected note-off counts: one channel and one key give 1; one channel with any key gives
    // 128; one key on any channel gives 16; any channel and any key give 16 × 128 = 2048.
    for (const auto& c : { Case { 2, 50, 1 }, Case { 2, -1, 128 }, Case { -1, 50, 16 }, Case { -1, -1, 2048 } })
    {
        clapabi::EventNote choke {};
        choke.header = { (uint32_t) sizeof (choke), 7, clapabi::coreEventSpaceId, clapabi::eventNoteChoke, 0 };
        choke.noteId = -1;
        choke.portIndex = -1;
        choke.channel = (int16_t) c.channel;
        choke.key = (int16_t) c.key;
        ClapInputEventList in;
        in.add (choke.header);

        record->midi.clear();
        ClapTestBlock block;
        ASSERT_EQ (block.run (plugin, 256, &in), clapabi::processContinue);
        ASSERT_EQ (record->midi.size(), c.noteOffs) << c.channel << " " << c.key;
        for (const auto& [position, message] : record->midi)
        {
            // Each note-off is expected at position 0, even though the choke is timed at sample 7.
            EXPECT_EQ (position, 0);
            EXPECT_TRUE (message.isNoteOff());
        }
    }

    plugin->destroy (plugin);
}
