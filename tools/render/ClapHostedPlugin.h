#pragma once

#include "ClapEditorWindow.h"
#include "ClapEventLists.h"
#include "ClapHost.h"
#include "ClapLibrary.h"
#include "HostedPlugin.h"

#include <atomic>
#include <mutex>

/**
    Tumbalo.clap loaded through its clap_entry, behind the hosted-plugin interface: one plug-in
    instance with a host of ours, activated and processed the way a CLAP host does it.

    MIDI of a block becomes CLAP note events for note-ons and note-offs and raw MIDI events for the
    rest, at the same sample positions; parameter changes become parameter value events of the next
    block, or go through params.flush while the plug-in is inactive; the transport becomes the
    block's transport event; state moves through memory streams.

    The editor is embedded in a window of the host's (ClapEditorWindow), as a desktop host does.

    Threads: made, used and destroyed on the host's main thread. process runs there or on one audio
    thread of the host's, marked as the audio thread for the call. setParameter and getParameter
    may come from any thread: changes for an active plug-in wait in a queue under a lock of the
    host's until the next block takes them.
*/
class ClapHostedPlugin final : public HostedPlugin
{
public:
    static std::unique_ptr<ClapHostedPlugin> load (const juce::File& file, juce::String& error, ClapHost::Options options = {});

    ~ClapHostedPlugin() override;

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
    juce::StringArray takeEditorResizeRequests() override;

    const clapabi::Plugin& getPlugin() const noexcept { return *plugin; }
    ClapHost& getHost() noexcept { return *host; }

    /** The block's transport event as a host fills it from a transport position. */
    static clapabi::EventTransport makeTransportEvent (const Transport& transport, double sampleRate);

private:
    bool selectOutputConfiguration (int numOutputChannels);
    /** Counts the edits among the events the plug-in just sent back. */
    void countEditReports() noexcept;
    ClapHostedPlugin (std::unique_ptr<ClapLibrary> library, std::unique_ptr<ClapHost> host, const clapabi::Plugin* plugin);

    template <typename Extension>
    const Extension* extension (const char* id) const;

    std::unique_ptr<ClapLibrary> library;
    std::unique_ptr<ClapHost> host;
    const clapabi::Plugin* plugin;

    const clapabi::PluginParams* params = nullptr;
    const clapabi::PluginState* state = nullptr;
    const clapabi::PluginAudioPortsConfig* portsConfig = nullptr;
    const clapabi::PluginGui* gui = nullptr;
    std::vector<clapabi::ParamInfo> parameterInfos;

    ClapInputEventList inputEvents;
    ClapOutputEventList outputEvents;
    // Filled by setParameter from any thread, handed to process once per block under pendingLock.
    std::mutex pendingLock;
    std::vector<std::pair<clapabi::ClapId, double>> pendingChanges, blockChanges;
    std::unique_ptr<ClapEditorWindow> editorWindow;
    double editorHostScale = 0.0;

    std::atomic<bool> active { false };
    std::atomic<int> reportedValues { 0 }, reportedGestureBegins { 0 }, reportedGestureEnds { 0 };
    double sampleRate = 44100.0;
    int64_t steadyTime = 0;
};
