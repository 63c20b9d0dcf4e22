#pragma once

#include <juce_core/juce_core.h>

/**
    Tumbalo.so opened with nothing but dlopen and its VSTPluginMain, the way the plainest VST2 host
    does: the reference that JUCE's hosting and the CLAP deliverable are compared with.

    Threads: the test's main thread only.
*/
class RawVst2Effect
{
public:
    explicit RawVst2Effect (const juce::File& library);
    ~RawVst2Effect();

    bool isOpen() const noexcept { return effect != nullptr; }
    const juce::String& getError() const noexcept { return error; }

    int getNumParameters() const;
    int getNumPrograms() const;
    int getNumOutputs() const;
    int getUniqueId() const;
    int getVersion() const;
    bool hasFlag (int flag) const;
    int getCategory() const;
    juce::String getEffectName() const;
    juce::String getVendorName() const;
    juce::String getParameterName (int index) const;
    juce::String getParameterText (int index) const;
    float getParameter (int index) const;
    /** The answer to effCanDo: 1 yes, -1 no, 0 don't know. */
    int canDo (const char* feature) const;
    /** The host's bypass switch (effSetBypass). */
    void setBypass (bool shouldBypass) const;

    /** The answer to effGetOutputProperties for one output pin. */
    struct PinProperties
    {
        bool answered = false;
        int flags = 0;
        int arrangementType = -1;
        juce::String label;
    };
    PinProperties getOutputProperties (int pin) const;

private:
    juce::pointer_sized_int dispatch (int opcode, int index, juce::pointer_sized_int value, void* ptr) const;

    void* library = nullptr;
    struct AEffect* effect = nullptr;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (RawVst2Effect)
};
