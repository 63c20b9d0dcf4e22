#pragma once

#include "HostedPlugin.h"
#include "TransportPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/**
    Tumbalo.so hosted through JUCE's own VST2 hosting (juce::VSTPluginFormat), independent of the
    plug-in side of JUCE that the deliverable itself is built with.

    VST2 knows no parameter IDs or defaults: a parameter's ID is its index as decimal text, and its
    default is the value it has in a freshly made instance, before anything was set.
    The state is the plug-in's raw chunk (effGetChunk / effSetChunk), not JUCE's FXB wrapping of it,
    so it is the same bytes that the CLAP deliverable saves.

    Threads: as HostedPlugin. process runs on whichever thread renders; setParameter and
    getParameter go through JUCE's hosted parameters, which serialise them with their own lock.
*/
class Vst2HostedPlugin final : public HostedPlugin
{
public:
    static std::unique_ptr<Vst2HostedPlugin> load (const juce::File& file, juce::String& error);
    ~Vst2HostedPlugin() override;

    Identity getIdentity() const override;
    int getNumParameters() const override;
    ParameterInfo getParameterInfo (int index) const override;
    void setParameter (int index, double normalisedValue) override;
    double getParameter (int index) const override;

    bool prepare (double sampleRate, int maximumBlockSize, int numOutputChannels) override;
    void process (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const Transport& transport) override;
    void release() override;

    juce::MemoryBlock saveState() override;
    bool loadState (const juce::MemoryBlock& state) override;

    bool openEditor (juce::String& error) override;
    void closeEditor() override;
    juce::Rectangle<int> getEditorBounds() const override;
    juce::uint64 getEditorWindowId() const override;
    bool setEditorScale (double scale, juce::String& error) override;

private:
    Vst2HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description);

    juce::AudioProcessorParameter* findParameter (int index) const;
    bool setOutputArrangement (int numOutputChannels);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    Identity identity;
    std::vector<ParameterInfo> parameterInfos;
    TransportPlayHead playHead;
    juce::MidiBuffer blockMidi;
    double sampleRate = 44100.0;
    bool prepared = false;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst2HostedPlugin)
};
