#pragma once

#include "engine/BufferHelper.h"
#include "engine/ClapSynth.h"
#include "engine/LinearRamp.h"
#include "engine/PlateReverb.h"
#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/SharedData.h"
#include "framework/notifications/PluginNotifications.h"
#include "framework/settings/GlobalSettings.h"
#include "processor/Arpeggiator.h"
#include "processor/CorvelProcessor.h"
#include "processor/MessageThreadRelay.h"
#include "processor/MidiLearnMap.h"
#include "processor/ShownStateSignal.h"
#include "processor/TrackSolo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <map>
#include <memory>

/**
    The plug-in's processor: one per plug-in instance, made by createPluginFilter and deleted by the
    wrapper after the host has closed the editor.

    It owns the sound engine and the processor-side state. Its members are public because the
    editor reads and writes them directly on the message thread.

    Threads:
    - message thread: construction, destruction, createEditor, presets, pattern files, clipboard,
      settings, changeListenerCallback.
    - the host's state thread (often, not always, the message thread): getStateInformation and
      setStateInformation. Both take the callback lock while they read or write the sound and
      pattern (the wrappers hold it around each block), and reach the preset name and the locks
      only through CorvelProcessor's locked accessors.
    - audio thread: prepareToPlay (host's choice of thread), processBlock and everything below it.
    - the pattern, notes, sequencer flags and mute flags are shared by both threads without a
      lock (each one atomic); the audio thread sees an editor's change in its next block.
*/
class TumbaloAudioProcessor : public CorvelProcessor,
                              public juce::ChangeListener,
                              public juce::ChangeBroadcaster
{
public:
    static constexpr int numInstruments = 6;
    static constexpr int numParameters = 28;
    static constexpr int takesPerInstrument = 10;
    /** "Bypass", the last parameter. */
    static constexpr int bypassParameterIndex = 27;

    class CorvelParameter;

    TumbaloAudioProcessor();
    ~TumbaloAudioProcessor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool hasEditor() const override;

    /** "Bypass": hosts draw their own bypass switch from it, and JUCE's VST2 wrapper routes the
        host's bypass request into it instead of skipping processBlock. */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** Tells the host that the saved state changed outside the parameters (pattern, sequencer
        values, notes), so that it offers to save it. The editor calls it after each such edit, and
        the processor after its own (pattern files, clipboard, presets). Message thread. */
    void notifyHostOfStateChange();

    /** The AAX plug-in id for a main bus configuration; only an AAX wrapper asks for it. */
    juce::int32 getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                             const juce::AudioChannelSet& mainOutputLayout,
                                             bool idForAudioSuite) const;
    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** Clears all sound at once: every voice is silent and free, the reverb holds nothing and the
        master-gain, drive and reverb ramps stand at their targets. The sequencer clock is left
        alone. Hosts call it on seek and loop; it takes the callback lock and allocates nothing,
        so any thread that is not inside processBlock may call it. */
    void reset() override;

    /** Ends the matching hits quickly (within ClapVoice::fadeSeconds, with a short fade that does
        not click) and frees their voices: midiChannel 1 to 16 or 0 for any, key 0 to 127 or -1 for
        any; other values choke nothing. For a host's choke events between sub-blocks of one
        block; audio thread (the callback lock held, as around a block). */
    void chokeNotes (int midiChannel, int key) noexcept;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // The settings element "Tumbalo_SETTINGS": every parameter, the pattern, the random flags and
    // the sequencer values. It is the host state (with "Preset" and "ParameterLock"), the root of
    // every preset file and the clipboard text. Every value read back is range-checked.

    /** Builds the settings element under the callback lock. Any thread. */
    juce::XmlElement createStateXml();

    /** Applies a settings element with processing suspended and the callback lock held; a null
        element or another tag changes nothing. With fromPresetFile, "Bypass" and the locked
        parameters keep their values. Ends by setting patternChanged and sending a change message.
        True when the element was applied. Any thread (message thread, or the host's state thread).
        This is the user's edit (a preset, a paste): each parameter reaches the host inside a change
        gesture. The host's own state restore (setStateInformation) is not: it sets the values
        without telling the host, which knows the state it restores and reads the values back. */
    bool applyStateXml (const juce::XmlElement* xml, bool fromPresetFile);

    /** The clipboard commands; pasting applies every parameter, "Bypass" and locked ones included.
        Pasted text that is not a complete settings element fails and changes nothing. */
    void copyStateToClipboard();
    juce::Result pasteStateFromClipboard();
    /** What paste does with the clipboard's text. */
    juce::Result applyStateText (const juce::String& text);

    /** Writes the settings element as a preset file, atomically (makes missing folders). A failure
        leaves any earlier file as it was. Does not change the current preset name. */
    juce::Result savePresetToFile (const juce::File& file);

    /** Makes fullPath the current preset name, then applies the file's settings element as a
        preset. A missing, empty, damaged or foreign file changes no sound and reports why. */
    juce::Result loadPresetFromFile (const juce::String& fullPath);

    /** "<presets folder>/Factory/(Init).olp". */
    juce::File getInitPresetFile() const;

    /** At construction: applies the initial preset, whose values then become the parameters'
        defaults; when the file is missing, every parameter takes its built-in default and the
        file is written from that. A damaged file is left on disk untouched. */
    void loadInitPreset();

    //==============================================================================
    // Pattern files ("Tumbalo_PATTERN", extension ".ptr") in the presets folder's "Patterns" folder.

    /** True for a name that passes the product's one name rule (FileNameRules), the same as for
        presets, banks and categories: not empty, no leading "." or "~", no separators, characters
        other systems cannot store or control characters, at most 200 bytes. */
    static bool isValidPatternName (const juce::String& name);

    /** "<patterns folder>/<name>.ptr", or juce::File() when the name is not valid. */
    juce::File getPatternFile (const juce::String& name) const;

    /** Writes the pattern atomically; refuses a file outside the patterns folder or without the
        ".ptr" extension. A failure leaves any earlier file as it was. Message thread. */
    juce::Result savePatternFile (const juce::File& file);

    /** Reads the steps, step count, triplet flag and rate from a pattern (or preset) file; the
        random flags, the power and the parameters stay. Takes no lock and sends no message: the
        editor redraws itself afterwards. A missing, damaged or foreign file changes nothing.
        Message thread. */
    juce::Result loadPatternFile (const juce::String& fullPath);

    //==============================================================================
    // The pattern as a standard MIDI file, "<temp folder>/Tumbalo.mid", for dragging out of the editor.

    /** Where the export goes (the temp folder is made when missing). */
    juce::File getMidiExportFile() const;

    /** Switches the sequencer's power off (the host plays the exported notes instead), then writes
        the active steps at the current rate with the host's last tempo and time signature, the
        instrument notes as mapped, atomically. On failure any earlier export is deleted, so a drag
        can never pick up a stale pattern, and the result says why. Message thread. */
    juce::Result exportPatternToMidiFile();

    /** Runs the six synthesisers into a cleared two-channel buffer, then master gain, drive and reverb. */
    void renderAudio (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples) noexcept;

    /** Prepares the render chain for a sample rate and largest block (a rate of 0 or less counts as
        44100, a block below 1 as 256): sizes reverbBuffer, gives the synthesisers the rate, resets
        the master-gain, drive and reverb ramps (each jumps to its target), sets driveOutputLevel to
        0.6, prepares the reverb and re-applies "Drive" and "Reverb". prepareToPlay calls it; it
        may allocate, so never from the audio callback. */
    void prepareRenderChain (double newSampleRate, int maximumBlockSize);

    void createSynths();
    void loadSamples();
    void buildSounds();

    void loadGlobalSettings();
    /** Stores the settings this instance changed since it read or stored them, over what the file
        holds now: another open instance's choices made meanwhile stay. */
    void saveGlobalSettings();
    /** The product settings this instance stores, as text by key (the window size aside). */
    std::map<juce::String, juce::String> settingsValues() const;

    /** Gives an instrument its MIDI note: the instrument's sounds answer it and its track plays it.
        Message thread; called before processing starts or between blocks. */
    void setInstrumentNote (int instrument, int note);

    /** The MIDI-learn file: "<settings folder>/Tumbalo.oml". */
    juce::File midiLearnFile() const;

    /** Message thread: does the work the audio thread flagged (the clock's pattern-change message,
        the MIDI-learn file after a learn, another instance's learns when a controller arrived that
        this one does not know). An open editor calls it on each of its refreshes, so that
        a pattern the clock changed shows at once; tests may call it directly. */
    void handleAudioThreadRequests();

    /** True while the audio thread may still flag work that matters without an editor: a MIDI
        learn is armed, or a completed one's file is not yet written. Any thread. */
    bool isWaitingForAudioThread() const noexcept;

    /** An editor that stops refreshing (closed or hidden) calls this on the message thread: while
        the processor is waiting for its audio thread, audioThreadRelay takes over until it is not.
        Otherwise nothing runs: a pattern change matters only to an editor, and a new one shows the
        whole pattern when it opens. */
    void continueWithoutEditor();

    // The host parameters in ID order; the juce::AudioProcessor base owns them.
    std::array<CorvelParameter*, numParameters> params {};
    juce::WavAudioFormat wavFormat;
    std::array<std::unique_ptr<OrlindeCorvel::ClapSynth>, numInstruments> synths;
    // Index = instrument x 10 + take (0-based).
    std::array<std::unique_ptr<juce::AudioFormatReader>, numInstruments * takesPerInstrument> sampleReaders;
    // Targets arrive from the parameters through LinearRamp::requestTarget; renderAudio takes them over.
    LinearRamp masterGainRamp { 1.0f };

    // Shared with the audio thread without a lock: each value is atomic on its own, and the audio
    // thread picks up an editor's change in its next block.
    std::atomic<double> bpm { 120.0 };
    /** The host's last time signature, numerator << 16 | denominator in one word so that a reader
        never pairs the numerator of one signature with the denominator of another. */
    std::atomic<std::uint32_t> hostTimeSignature { (4u << 16) | 4u };
    /** Each instrument's Mute parameter as the audio thread reads it (its setValue writes it).
        What plays is isInstrumentSilenced: a solo overrules these while it lasts. */
    std::array<std::atomic<bool>, numInstruments> instrumentMuted {};
    /** The editor's solo buttons; kept through presets, state loads and the editor's closing, for
        as long as the instance lives, and never saved. */
    TrackSolo solo;
    /** Whether an instrument is silent: the solo's word while one is on, else its Mute. A block
        reads the solo once and asks with that reading for every track. */
    bool isInstrumentSilenced (size_t instrument, TrackSolo::State soloNow) const noexcept
    {
        return soloNow.silences ((int) instrument, instrumentMuted[instrument].load (std::memory_order_relaxed));
    }
    bool isInstrumentSilenced (size_t instrument) const noexcept { return isInstrumentSilenced (instrument, solo.read()); }
    // The constructor sets them from the default note map, then the user's settings.
    std::array<std::atomic<int>, numInstruments> instrumentNote {};
    std::atomic<int> startNote { 0 };
    std::atomic<int> stopNote { 0 };
    std::atomic<int> currentRate { 3 };
    std::atomic<double> stepLength { 0.25 };
    std::atomic<bool> stepperTriplet { false };
    std::atomic<bool> sequencerPower { true };
    std::atomic<bool> sequencerRunning { false };
    std::atomic<bool> freeRunning { false };
    std::atomic<bool> startedByKey { false };
    std::atomic<bool> startWithKey { false };
    std::atomic<bool> detectNoteOff { false };
    std::atomic<bool> arpReset { true };
    std::atomic<int> sequencerSteps { 32 };
    Arpeggiator arpeggiator;
    std::atomic<bool> patternChanged { false };
    /** Notified whenever something an editor shows may have changed: every parameter's setValue,
        and each block that moved the step, the sequencer's switches or what the audio thread hands
        on (a pattern the clock changed, a completed learn). An open editor sleeps between. */
    ShownStateSignal shownState;
    GlobalSettings settings;
    // The product id names this product in the notifications request address.
    corvel::PluginNotifications notifications { "tumbalo" };

    MidiLearnMap midiLearn { *this };
    /** The product settings' values as this instance last read or stored them, by key. */
    std::map<juce::String, juce::String> storedSettingsValues;
    /** This block's sequencer events; its memory is reserved by prepareToPlay, so processBlock
        never grows it. After a block it still holds that block's events (tests read them). */
    juce::MidiBuffer sequencerMidi;
    /** Set by processBlock when a learn completed; the message thread then writes the file. */
    std::atomic<bool> midiLearnFileDue { false };
    /** Set by processBlock when a controller arrived that no parameter has learned; the message
        thread then takes up the MIDI-learn file if another instance changed it. */
    std::atomic<bool> midiLearnUnknownController { false };
    /** Test seam, never set in the product: when set, receives a copy of each block's MIDI as it
        is handed to the render chain. */
    juce::MidiBuffer* renderedMidiProbe = nullptr;
    MessageThreadRelay audioThreadRelay { [this]
    {
        handleAudioThreadRequests();
        return isWaitingForAudioThread();
    } };

    // The process-wide GUI image store, shared with every other instance; released first on
    // destruction, and the last instance's release destroys it.
    std::shared_ptr<SharedData> sharedData;

    /** The look-and-feel of the editor's main window and the panels in it (the settings window and
        the file dialog draw their controls with looks of their own), made at the first call and kept
        for the editors that follow; the editor is always destroyed before it. Message thread only:
        juce::LookAndFeel's constructor sets a process-wide font hook, which processors constructed
        at once on two threads (as hosts do) would both write. */
    corvel::CorvelLookAndFeel& lookAndFeel();

    // The render chain's effects (audio thread once prepared; prepareRenderChain sizes them).
    juce::AudioBuffer<float> reverbBuffer;
    PlateReverb reverb;
    LinearRamp reverbAmountRamp { 0.0f };
    LinearRamp driveRamp { 0.0f, 1.0f };
    float driveScale = 24.0f;
    float driveOutputLevel = 0.2f;

    // Audio thread only: what the last block did, so that a change that begins now can be ended
    // cleanly (a mute or bypass fades its voices out; a silent chain takes new settings at once).
    std::array<bool, numInstruments> mutedInLastBlock {};
    bool bypassedInLastBlock = false;
    /** What the last block left that an editor shows (see shownByAudioThread). */
    std::uint64_t shownAfterLastBlock = 0;
    int bypassFadePosition = -1; // samples of the bypass fade done; -1 when none runs
    bool chainSilent = true;
    /** The reverb holds nothing (its tail fell below the voices' silence threshold and was
        cleared) and is not run while what reaches it stays silent. */
    bool reverbResting = false;
    const juce::MidiBuffer noMidi;

    BufferHelper bufferHelper;

private:
    /** The step, the sequencer's switches and the flags handed on, in one word: what the audio
        thread changes that an editor shows. */
    std::uint64_t shownByAudioThread() const noexcept;

    static bool isSilent (const float* samples, int numSamples) noexcept;

    /** The first bypassed blocks: the chain's output (with every voice already fading) fades to
        silence over ClapVoice::fadeSeconds, then the voices and the reverb are emptied. */
    void fadeOutForBypass (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Who applies a settings element: the user (the host hears of every parameter as an edit), the
        host restoring its state (it is not told of the values it set itself), or the constructor
        (nothing listens yet, so no pattern change is announced). */
    enum class SettingsSource
    {
        user,
        hostState,
        construction
    };

    /** applyStateXml's work, for each source. */
    bool applySettings (const juce::XmlElement* xml, bool fromPresetFile, SettingsSource source);
    juce::String settingsTag() const;
    juce::String patternTag() const;

    std::unique_ptr<corvel::CorvelLookAndFeel> editorLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TumbaloAudioProcessor)
};
