#pragma once

#include "wrappers/clap/ClapAbi.h"
#include "wrappers/clap/ClapEditorHost.h"
#include "wrappers/clap/ClapEventTranslator.h"
#include "wrappers/clap/ClapMessageLoop.h"
#include "wrappers/clap/ClapParameterBridge.h"
#include "wrappers/clap/ClapTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/**
    One CLAP plug-in instance around one JUCE processor: the clap_plugin handed to the host, its
    lifecycle, its block processing and the extensions it offers.

    The adapter relies only on juce::AudioProcessor: parameters through getParameters, state through
    get/setStateInformation, the editor through createEditorIfNeeded, the bus layout, prepareToPlay,
    processBlock and the callback lock, which it holds around every block so that applying a state
    and rendering exclude each other.

    Every call is checked against the state the CLAP contract gives it, and main-thread calls also
    against the thread; a call in the wrong state or a main-thread call elsewhere is refused (false,
    an error status or nothing done), logged to the host when it offers a log, and changes nothing.
    The one exception is destroy without deactivate, which stops and deactivates first, because
    refusing it would leak the instance. Audio work (start/stop_processing, reset, process, an
    active flush) is never refused for the thread it comes on: hosts render offline exports on
    threads their thread-check does not call audio threads. Such a host is told once, through its
    log; the callback lock keeps that work apart from activation and state either way.

    A block is rendered in parts: at most largestPreparedBlock samples each, and split at every choke
    and every transport event, so that each takes effect at its own sample. reset reaches the
    processor's reset (which silences its voices and clears its effects) and forgets the notes the
    host holds.

    Threads:
    - host's main thread: init, destroy, activate, deactivate, onMainThread and every extension
      marked main-thread. Work that must run on JUCE's message thread (creating and deleting the
      processor, state, the editor) is handed to it through callFunctionOnMessageThread.
    - audio thread: startProcessing, stopProcessing, reset, process, and params.flush while active.
    - any thread: getExtension; the parameter bridge's callbacks, which only set atomics and ask
      the host for a flush or a main-thread callback.
*/
class ClapPluginInstance final : private ClapParameterBridge::Owner
{
public:
    struct Environment
    {
        std::function<std::unique_ptr<juce::AudioProcessor>()> createProcessor;

        /** Empty when the calling thread already is JUCE's running message thread (in-process use). */
        std::function<std::shared_ptr<ClapMessageLoop>()> acquireMessageLoop;

        /** Cuts the matching voices at once with a short fade (channel 0..15, key 0..127, either
            -1 for "any"); called on the audio thread with the callback lock held, between two
            parts of a block. Empty: a choke releases the matching notes like a note-off. */
        std::function<void (juce::AudioProcessor&, int channel, int key)> chokeNotes;
    };

    /** Blocks larger than this are rendered in parts; hosts rarely come near it. */
    static constexpr int largestPreparedBlock = 8192;

    /** Makes an uninitialised instance; the host owns it until it calls destroy. */
    static const clapabi::Plugin* create (const clapabi::Host* host, const clapabi::PluginDescriptor& descriptor, Environment environment);

    /** The instance behind a plug-in pointer the host passes back, or null. */
    static ClapPluginInstance* from (const clapabi::Plugin* plugin) noexcept;

    // Plug-in
    bool init();
    void destroy();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    int32_t process (const clapabi::Process* process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    // Audio and note ports
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clapabi::AudioPortInfo* info) const;
    uint32_t audioPortsConfigCount() const;
    bool audioPortsConfig (uint32_t index, clapabi::AudioPortsConfig* config) const;
    bool selectAudioPortsConfig (clapabi::ClapId configId);
    uint32_t notePortCount (bool isInput) const;
    bool notePortInfo (uint32_t index, bool isInput, clapabi::NotePortInfo* info) const;

    // Parameters
    uint32_t paramCount() const;
    bool paramInfo (uint32_t index, clapabi::ParamInfo* info) const;
    bool paramValue (clapabi::ClapId id, double* value) const;
    bool paramValueToText (clapabi::ClapId id, double value, char* buffer, uint32_t capacity) const;
    bool paramTextToValue (clapabi::ClapId id, const char* text, double* value) const;
    void flushParams (const clapabi::InputEvents* in, const clapabi::OutputEvents* out);

    // State, latency, tail
    bool saveState (const clapabi::OStream* stream);
    bool loadState (const clapabi::IStream* stream);
    uint32_t latency() const;
    uint32_t tail() const;

    // GUI
    bool guiIsApiSupported (const char* api, bool isFloating) const;
    bool guiPreferredApi (const char** api, bool* isFloating) const;
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiSetScale (double scale);
    bool guiGetSize (uint32_t* width, uint32_t* height);
    bool guiCanResize();
    bool guiResizeHints (clapabi::GuiResizeHints* hints);
    bool guiAdjustSize (uint32_t* width, uint32_t* height);
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clapabi::Window* window);
    bool guiSetVisible (bool shouldBeVisible);

    // Host event loop
    void onTimer (clapabi::ClapId timerId);
    void onFd (int fd, uint32_t flags);

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

private:
    ClapPluginInstance (const clapabi::Host* host, const clapabi::PluginDescriptor& descriptor, Environment environment);
    ~ClapPluginInstance() override;

    template <typename Extension>
    const Extension* hostExtension (const char* id) const;

    bool isMainThread() const;
    /** Notes (to report once) a host whose thread-check says the calling thread is no audio thread. */
    void checkAudioThread() noexcept;
    bool readyOnMainThread (const char* call) const;
    /** Logs a call the host should not have made, in that state or on that thread; gives false. */
    bool refuse (const char* call, const char* reason) const;
    /** Logs a refusal with the given severity (a clapabi log severity); gives false. */
    bool report (int32_t severity, const char* call, const char* reason) const;

    static void runOnMessageThread (std::function<void()> work);
    void renderRange (const clapabi::Process& process, uint32_t start, int numSamples) noexcept;
    void renderInto (juce::AudioBuffer<float>& buffer) noexcept;

    void parametersNeedFlush() override;
    void processorChanged (const juce::AudioProcessorListener::ChangeDetails& details) override;

    enum MainThreadWork : uint32_t
    {
        rescanParameterInfo = 1u << 0,
        markStateDirty = 1u << 1,
        latencyChanged = 1u << 2,
        reportForeignAudioThread = 1u << 3,
        rescanRestoredValues = 1u << 4,
        reportEditorLost = 1u << 5,
    };

    clapabi::Plugin plugin {};
    const clapabi::Host* host;
    Environment environment;

    const clapabi::HostThreadCheck* hostThreadCheck = nullptr;
    const clapabi::HostParams* hostParams = nullptr;
    const clapabi::HostState* hostState = nullptr;
    const clapabi::HostLatency* hostLatency = nullptr;
    const clapabi::HostGui* hostGui = nullptr;
    const clapabi::HostLog* hostLog = nullptr;
    const clapabi::HostTimerSupport* hostTimers = nullptr;
    const clapabi::HostPosixFdSupport* hostFds = nullptr;

    std::thread::id mainThreadId;
    std::shared_ptr<ClapMessageLoop> messageLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameterBridge> parameters;
    std::unique_ptr<ClapEditorHost> editor;

    /** The events of the block being processed, as the translator hands them over. */
    class BlockEvents final : public ClapEventTranslator::Sink
    {
    public:
        explicit BlockEvents (ClapPluginInstance& owner) noexcept : instance (owner) {}

        void startBlock (const clapabi::EventTransport* blockTransport) noexcept;
        void startRange (uint32_t startSample) noexcept { rangeStart = startSample; }

        void applyParamValue (const clapabi::EventParamValue& event) noexcept override;
        void chokeNotes (int channel, int key) noexcept override;
        void transportChanged (const clapabi::EventTransport& event) noexcept override;

        /** The transport at the range's start, and how many samples ago it was given. */
        const clapabi::EventTransport* transport = nullptr;
        uint32_t transportAge (uint32_t startSample) const noexcept { return startSample - transportSince; }

    private:
        ClapPluginInstance& instance;
        clapabi::EventTransport latest {};
        uint32_t transportSince = 0;
        uint32_t rangeStart = 0;
    };

    ClapTransport transport;
    ClapEventTranslator translator;
    BlockEvents blockEvents { *this };
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> hostView;  // refers to the host's channels, owns nothing
    juce::AudioBuffer<float> scratch;   // for host buffers that do not match the processor's layout
    int preparedBlockSize = 0;
    double preparedSampleRate = 0.0;

    std::atomic<bool> initialised { false };
    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };
    std::atomic<bool> flushRequested { false };
    std::atomic<bool> foreignAudioThreadNoted { false };
    std::atomic<uint32_t> pendingMainThreadWork { 0 };

    JUCE_DECLARE_NON_COPYABLE (ClapPluginInstance)
};
