#pragma once

#include "HostX11Window.h"
#include "HostedPlugin.h"
#include "TransportPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/**
    Tumbalo.so hosted through JUCE's own VST2 hosting (juce::VSTPluginFormat), independent of the
    plug-in side of JUCE that the deliverable itself is built with.

    VST2 knows no parameter IDs or defaults: a parameter's ID is its index as decimal text, and its
    default is the value it has in a freshly made instance, before anything was set.
    The state is the plug-in's raw chunk (effGetChunk / effSetChunk), not JUCE's FXB wrapping of it,
    so it is the same bytes that the CLAP deliverable saves.

    The editor opens the way VST2 hosts open it (effEditGetRect, effEditOpen into a plain X window
    of the host's, effEditIdle every editorIdleIntervalMs), without JUCE's host-side editor window.
    The host's display scale goes to the plug-in as its content scale before the editor opens. The
    plug-in's audioMasterSizeWindow is answered by JUCE's hosting, which always agrees: the host
    window follows the size the plug-in then reports.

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
    EditReports getEditReports() const override;

    bool openEditor (juce::String& error) override;
    void closeEditor() override;
    juce::Rectangle<int> getEditorBounds() const override;
    juce::uint64 getEditorWindowId() const override;
    bool setEditorHost (double scale, bool acceptResize, juce::String& error) override;
    bool followEditorSize() override;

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

    // Without an open view the ticks call nothing (idleEditor), as for a baseline.
    void startHostIdle() override { idleTimer.startTimer (editorIdleIntervalMs); }
    void stopHostIdle() override { idleTimer.stopTimer(); }

    /** The view's size as the plug-in reports it (effEditGetRect); empty when it reports none. */
    juce::Rectangle<int> editorSize() const;
    void idleEditor();

    // Hosts call effEditIdle some 30 to 60 times a second; JUCE's own VST2 host every 18-22 ms.
    static constexpr int editorIdleIntervalMs = 20;

    std::unique_ptr<HostX11Window> editorWindow;
    double editorHostScale = 0.0;

    struct IdleTimer final : public juce::Timer
    {
        explicit IdleTimer (Vst2HostedPlugin& o) : owner (o) {}
        void timerCallback() override { owner.idleEditor(); }
        Vst2HostedPlugin& owner;
    };
    IdleTimer idleTimer { *this };

    /** JUCE's hosting hands the plug-in's audioMasterAutomate, audioMasterBeginEdit and
        audioMasterEndEdit on to the instance's listeners, on whichever thread the plug-in calls. */
    struct EditCounter final : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++values; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

        std::atomic<int> values { 0 }, gestureBegins { 0 }, gestureEnds { 0 };
    };
    EditCounter editCounter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst2HostedPlugin)
};
