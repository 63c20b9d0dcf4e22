#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/**
    A small processor standing in for Tumbalo's behind the CLAP adapter: three continuous parameters
    with the IDs "0", "1" and "2" and a switch "3", its state as binary XML, and a record of what
    reached it.

    processBlock writes an impulse of 1 on every channel at each note-on, and sets parameter "0"
    from controller 7 with setValueNotifyingHost, as a learned controller would.

    Threads: whatever the adapter uses; the record is read by the test after the calls.
*/
class ClapTestProcessor final : public juce::AudioProcessor
{
public:
    struct Record
    {
        double preparedRate = 0.0;
        int preparedBlockSize = 0;
        int prepareCalls = 0;
        int releaseCalls = 0;
        int resetCalls = 0;
        bool destroyed = false;
        std::vector<int> blockSizes;
        std::vector<int> blockChannels;
        std::vector<std::pair<int, juce::MidiMessage>> midi;     // sample position within its block
        std::vector<float> firstParameterAtBlockStart;
        juce::Optional<juce::AudioPlayHead::PositionInfo> lastPosition;
        std::vector<juce::Optional<juce::AudioPlayHead::PositionInfo>> positions;   // one per block
        struct Choke { int channel, key; size_t blocksBefore; };
        std::vector<Choke> chokes;     // from the adapter's choke call, when the test wires it
    };

    explicit ClapTestProcessor (std::shared_ptr<Record> record = std::make_shared<Record>());
    ~ClapTestProcessor() override;

    juce::AudioParameterFloat& parameter (int index) { return *parameters[(size_t) index]; }
    juce::AudioParameterBool& mute() { return *muteParameter; }
    Record& record() { return *log; }

    static juce::MemoryBlock stateWithTag (const juce::String& tag, float value);

    const juce::String getName() const override { return "ClapTestProcessor"; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    std::shared_ptr<Record> log;
    std::vector<juce::AudioParameterFloat*> parameters;
    juce::AudioParameterBool* muteParameter = nullptr;
};
