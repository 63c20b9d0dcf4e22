#pragma once

#include "framework/host/HostWindowSizer.h"
#include "framework/learn/LockedParameterList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    The framework's base for plug-in processors: the host's fixed answers and the values that the
    processor, its saved state and the editor share.

    juce::AudioProcessor is a virtual base; the most-derived processor constructs it and chooses the
    buses.

    Threads: everything here is written on the message thread (settings, state, editor), except
    sampleRate, blockSize and monoBuffer, which prepareToPlay writes, and bypassed, which the
    "Bypass" parameter writes from whichever thread sets it (message thread, or the audio thread
    just before a block in the CLAP build). processBlock reads bypassed on the audio thread.
    The preset name and the locked-parameter list travel in the host state, which a host may save
    or restore on a thread of its own while the editor changes them: they are reached only through
    the accessors below, which hold a lock of their own (never the callback lock) while they copy.
    A VST2 host's callback is handed over once, while the plug-in is made and before any editor
    exists; the editor then uses it on the message thread.
*/
class CorvelProcessor : public virtual juce::AudioProcessor,
                        public corvel::LockedParameterList,
                        public juce::VSTCallbackHandler
{
public:
    CorvelProcessor();
    ~CorvelProcessor() override = default;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    bool hasEditor() const override;

    virtual void setBypass (bool shouldBypass);

    /** The current preset: the full path of its file, or "(Init)". Any thread. */
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& newName);

    /** The names (blanks included, as getName (50) gives them) of the parameters that presets leave
        alone. Any thread. */
    juce::StringArray getLockedParameters() const override;
    void setLockedParameters (const juce::StringArray& names) override;
    bool isParameterLocked (const juce::String& parameterName) const;
    void setParameterLocked (const juce::String& parameterName, bool shouldBeLocked);

    /** In a VST2 host: asks it for the editor window's size (audioMasterSizeWindow), when it says
        it can size windows; nothing elsewhere. */
    HostWindowSizer* getVst2WindowSizer() noexcept { return vst2HostCallback != nullptr ? &vst2WindowSizer : nullptr; }

    /** A VST2 host's question whether the last state chunk it gave (effSetChunk, which has no
        answer of its own) was refused: effVendorSpecific with these as index and value returns
        stateRefusedAnswer or stateTakenAnswer. Any other vendor-specific call returns 0. */
    static juce::int32 stateQueryIndex() noexcept { return (juce::int32) juce::ByteOrder::bigEndianInt ("Tmbl"); }
    static juce::int32 stateQueryValue() noexcept { return (juce::int32) juce::ByteOrder::bigEndianInt ("StRf"); }
    static constexpr juce::pointer_sized_int stateTakenAnswer = 1;
    static constexpr juce::pointer_sized_int stateRefusedAnswer = 2;

    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void*, float) override;
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;

    // Read by processBlock on the audio thread; a change takes effect at the next block.
    std::atomic<bool> bypassed { false };
    // Whether the last state a host gave was refused whole (cut short, not XML, another product's);
    // written by setStateInformation on whichever thread the host restores state.
    std::atomic<bool> lastHostStateRefused { false };
    double windowSize = 1.0;
    // True from the user's window size choice until it is saved; until then a save keeps the size
    // that other instances stored rather than writing back the one this instance read.
    bool windowSizeChosen = false;
    float brightness = 0.0f;
    float contrast = 0.0f;
    double sampleRate = 44100.0;
    int blockSize = 256;
    juce::AudioBuffer<float> monoBuffer;
    int guiRefreshInterval = 55;
    bool leftHandedMouse = false;
    bool accelerateGui = false;

private:
    struct Vst2WindowSizer final : public HostWindowSizer
    {
        explicit Vst2WindowSizer (CorvelProcessor& o) : owner (o) {}
        bool askHostForEditorSize (juce::AudioProcessorEditor& editor, int width, int height) override;
        bool canAskHost() const override;
        CorvelProcessor& owner;
    };

    std::function<VstHostCallbackType> vst2HostCallback;
    Vst2WindowSizer vst2WindowSizer { *this };

    juce::CriticalSection presetStateLock;
    juce::String currentPresetName;
    juce::StringArray lockedParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelProcessor)
};
