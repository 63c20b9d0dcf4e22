#pragma once

#include "wrappers/clap/ClapEventTranslator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    The processor's parameters seen as CLAP parameters, and the road of value changes both ways.

    Each parameter keeps its index order; its CLAP id is the hash of its parameter ID (the index as
    text for parameters without one); its range is the normalised 0..1 (stepped for two-state
    parameters) and its texts are the parameter's own. Host values are applied with setValue only: they never come back to the host
    as output events. The plug-in's own changes (editor, presets, learned controllers) are collected
    as per-parameter flags and sent by drainTo as value events inside gesture begin/end; changes
    made while the processor renders (learned controllers) are marked "don't record".

    Threads:
    - main thread: construction, destruction, count, getInfo, getValue, valueToText, textToValue,
      setReportingSuspended, hostMissesValues, noteHostKnowsEveryValue.
    - the thread running process or params.flush (never both at once): applyParamValue, drainTo.
    - any thread: the processor's listener callbacks only set atomic flags; outside process they
      tell the owner that the host should flush (Owner::parametersNeedFlush).
*/
class ClapParameterBridge final : public ClapParamEventSink,
                                  private juce::AudioProcessorListener
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        /** Called from any thread except the one inside process. */
        virtual void parametersNeedFlush() = 0;
        /** Called from whichever thread the processor reports a change on. */
        virtual void processorChanged (const juce::AudioProcessorListener::ChangeDetails& details) = 0;
    };

    ClapParameterBridge (juce::AudioProcessor& processor, Owner& owner);
    ~ClapParameterBridge() override;

    uint32_t count() const noexcept { return (uint32_t) entries.size(); }
    bool getInfo (uint32_t index, clapabi::ParamInfo& info) const;
    bool getValue (clapabi::ClapId id, double& value) const noexcept;
    bool valueToText (clapabi::ClapId id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clapabi::ClapId id, const char* text, double& value) const;

    void applyParamValue (const clapabi::EventParamValue& event) noexcept override;

    /** Sends the plug-in's own changes since the last call; what the list refuses stays queued. */
    void drainTo (const clapabi::OutputEvents* out) noexcept;
    bool hasPendingChanges() const noexcept { return anyPending.load(); }

    /** While suspended, changes are not reported (the host is restoring a state it already knows). */
    void setReportingSuspended (bool shouldBeSuspended) noexcept { reportingSuspended = shouldBeSuspended; }

    /** Whether some value may be news to the host: one it has neither sent, nor been sent, nor read
        (get_value) since it last scanned the values, such as a value of a restored state. */
    bool hostMissesValues() const noexcept;
    /** The host has just been asked to re-read every value (a value rescan). */
    void noteHostKnowsEveryValue() noexcept;

    /** Marks the calling thread as the one rendering a block, for as long as it lives. */
    class ScopedRendering
    {
    public:
        explicit ScopedRendering (const ClapParameterBridge& bridge) noexcept;
        ~ScopedRendering();

    private:
        const ClapParameterBridge* previous;
    };

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        clapabi::ClapId id = clapabi::invalidId;
    };

    enum PendingBits : uint32_t
    {
        valueChanged = 1u << 0,
        gestureBegan = 1u << 1,
        gestureEnded = 1u << 2,
        madeWhileRendering = 1u << 3,
    };

    const Entry* find (clapabi::ClapId id) const noexcept;
    const Entry* fromCookie (void* cookie, clapabi::ClapId id) const noexcept;
    bool isRenderingOnThisThread() const noexcept;
    void markPending (int index, uint32_t bits);
    bool drainOne (size_t index, const clapabi::OutputEvents* out) noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    juce::AudioProcessor& processor;
    Owner& owner;
    std::vector<Entry> entries;
    std::vector<std::pair<clapabi::ClapId, size_t>> indexById;   // sorted by id
    std::unique_ptr<std::atomic<uint32_t>[]> pending;
    // The value the host last had for each parameter: read, sent or received.
    std::unique_ptr<std::atomic<float>[]> hostKnown;
    std::vector<uint8_t> hostGestureOpen;   // touched only by the draining thread
    std::atomic<bool> anyPending { false };
    std::atomic<bool> reportingSuspended { false };

    JUCE_DECLARE_NON_COPYABLE (ClapParameterBridge)
};
