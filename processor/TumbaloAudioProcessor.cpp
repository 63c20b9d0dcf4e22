#include "processor/TumbaloAudioProcessor.h"

#include "editor/TumbaloProcessorEditor.h"
#include "processor/CorvelParameter.h"
#include "processor/NoteMap.h"

namespace
{
constexpr juce::int32 fourCharCode (const char (&code)[5]) noexcept
{
    return (juce::int32) (((juce::uint32) (unsigned char) code[0] << 24)
                          | ((juce::uint32) (unsigned char) code[1] << 16)
                          | ((juce::uint32) (unsigned char) code[2] << 8)
                          | (juce::uint32) (unsigned char) code[3]);
}

void writeDefaultPattern (Arpeggiator& arpeggiator)
{
    using Steps = std::initializer_list<int>;
    const Steps bassDrum { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30 };
    const Steps congaLow { 4, 12, 20, 28 };
    const Steps congaHigh { 0, 8, 11, 16, 24, 27 };
    const Steps bongo {};
    const Steps claves { 0, 3, 6, 10, 12, 16, 19, 22, 26, 28 };
    const Steps* const tracks[] = { &bassDrum, &congaLow, &congaHigh, &bongo, &claves };

    for (size_t t = 0; t < (size_t) Arpeggiator::numTracks; ++t)
        for (auto& step : arpeggiator.steps[t])
            step = (t == 5) ? 1 : 0; // maracas on every step

    for (size_t t = 0; t < std::size (tracks); ++t)
        for (auto step : *tracks[t])
            arpeggiator.steps[t][(size_t) step] = 1;
}
} // namespace

TumbaloAudioProcessor::TumbaloAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      sharedData (SharedData::acquire())
{
    setCurrentPresetName ("(Init)");
    setBypass (false);
    sequencerMidi.ensureSize (Arpeggiator::midiBytesForBlock (blockSize));

    createSynths();
    loadSamples();

    static_assert (numInstruments == NoteMap::numInstruments);
    for (int i = 0; i < numInstruments; ++i)
        setInstrumentNote (i, NoteMap::defaults[(size_t) i]);

    startNote = NoteMap::defaults[NoteMap::startSlot];
    stopNote = NoteMap::defaults[NoteMap::stopSlot];
    startWithKey = false;
    detectNoteOff = false;
    arpReset = true;

    loadGlobalSettings();

    // The sequencer starts the same way whatever the settings say; only the key settings and the
    // notes come from them.
    currentRate = 3;
    stepLength = 0.25;
    stepperTriplet = false;
    sequencerPower = true;
    sequencerRunning = false;
    freeRunning = false;
    startedByKey = false;
    sequencerSteps = 32;
    for (auto& muted : instrumentMuted)
        muted = false;
    patternChanged = false;

    arpeggiator.addChangeListener (this);
    writeDefaultPattern (arpeggiator);

    // The reverb's fixed settings, at the sample rate known so far.
    reverb.setUpForInstrument ((float) sampleRate);

    for (int index = 0; index < numParameters; ++index)
    {
        auto* parameter = new CorvelParameter (this, index);
        params[(size_t) index] = parameter;
        addParameter (parameter);
    }

    // Every engine value a parameter drives starts from that parameter's default, also when no
    // initial preset is applied later.
    for (auto* parameter : params)
        parameter->setValue (parameter->getDefaultValue());

    // The learn map is sized to the parameters just added.
    midiLearn.setNumParameters (getParameters().size());
    midiLearn.onWritten = [this] (const juce::File& file, const juce::Result& result)
    {
        settings.noteWrite (file, "The MIDI-learn file " + file.getFileName().quoted(), result);
    };
    midiLearn.loadFromFile (midiLearnFile());

    // May change parameters, pattern and sequencer values again, and makes its values the defaults.
    loadInitPreset();

    // Last, once everything else is in place: the notifications check may start its download thread.
    notifications.checkNotifications();
}

TumbaloAudioProcessor::~TumbaloAudioProcessor() = default;

bool TumbaloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && layouts.getMainInputChannels() != 0)
        return false;

    if (layouts.outputBuses.isEmpty())
        return false;

    const auto out = layouts.getMainOutputChannels();
    return out == 1 || out == 2;
}

bool TumbaloAudioProcessor::hasEditor() const
{
    return true;
}

juce::int32 TumbaloAudioProcessor::getPluginIDForMainBusConfig (const juce::AudioChannelSet&,
                                                                const juce::AudioChannelSet& mainOutputLayout,
                                                                bool idForAudioSuite) const
{
    if (mainOutputLayout == juce::AudioChannelSet::mono())
        return idForAudioSuite ? fourCharCode ("jyab") : fourCharCode ("jcab");

    if (mainOutputLayout == juce::AudioChannelSet::stereo())
        return idForAudioSuite ? fourCharCode ("jyaa") : fourCharCode ("jcaa");

    return idForAudioSuite ? fourCharCode ("jyac") : fourCharCode ("jcac");
}

juce::int32 TumbaloAudioProcessor::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                                   const juce::AudioChannelSet& mainOutputLayout,
                                                                   bool idForAudioSuite) const
{
    return getPluginIDForMainBusConfig (mainInputLayout, mainOutputLayout, idForAudioSuite);
}

juce::AudioProcessorParameter* TumbaloAudioProcessor::getBypassParameter() const
{
    return params[(size_t) bypassParameterIndex];
}

void TumbaloAudioProcessor::notifyHostOfStateChange()
{
    // A CLAP host hears of it as a state change; JUCE's VST2 wrapper passes on only a program
    // change, as the display update that makes hosts mark the project as modified.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true)
                                                                     .withProgramChanged (true));
}

void TumbaloAudioProcessor::releaseResources() {}

void TumbaloAudioProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &arpeggiator)
        return;

    patternChanged = true;
    sendChangeMessage();
}

void TumbaloAudioProcessor::handleAudioThreadRequests()
{
    arpeggiator.dispatchPendingChange();

    if (midiLearnFileDue.exchange (false))
        midiLearn.saveToFile (midiLearnFile());

    // Read only when the file changed since: a controller nobody learned may stream all the time.
    if (midiLearnUnknownController.exchange (false))
        midiLearn.takeUpFile (midiLearnFile());
}

bool TumbaloAudioProcessor::isWaitingForAudioThread() const noexcept
{
    return midiLearn.learningIndex.load() >= 0 || midiLearnFileDue.load();
}

void TumbaloAudioProcessor::continueWithoutEditor()
{
    if (isWaitingForAudioThread())
        audioThreadRelay.start();
}

juce::File TumbaloAudioProcessor::midiLearnFile() const
{
    return juce::File (settings.getMidiLearnFile());
}

corvel::CorvelLookAndFeel& TumbaloAudioProcessor::lookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (editorLookAndFeel == nullptr)
        editorLookAndFeel = std::make_unique<corvel::CorvelLookAndFeel>();
    return *editorLookAndFeel;
}

juce::AudioProcessorEditor* TumbaloAudioProcessor::createEditor()
{
    // The editor reads the shared images as it builds its controls; they are baked into the plug-in,
    // so that read is immediate (a pass for a stored brightness or contrast runs on every core).
    return new TumbaloProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TumbaloAudioProcessor();
}
