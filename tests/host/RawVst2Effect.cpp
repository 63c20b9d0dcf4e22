/*
 * Loads a VST2 plug-in library with dlopen alone, finds VSTPluginMain and wraps the AEffect it
 * returns. The constructor records its first failure in error and leaves effect null, so each
 * query then returns its fallback (-1, 0, false or an empty string) without calling the plug-in. A
 * successful construction sends effOpen, and the destructor sends effClose before dlclose, so the
 * library stays loaded for as long as the effect is used.
 */
#include "RawVst2Effect.h"

// A host that tests the plug-in sends the opcodes FST marks as undocumented too (effSetBypass).
#define FST_DONT_DEPRECATE_UNKNOWN 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/vst2.x/aeffectx.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

namespace
{
using MainCall = AEffect* (*) (audioMasterCallback);

// The plainest host: it knows its VST version and nothing else.
t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    // Only audioMasterVersion gets an answer (2400); every other request from the plug-in gets 0.
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

RawVst2Effect::RawVst2Effect (const juce::File& file)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text and
    // not at a later call; RTLD_LOCAL keeps the plug-in's symbols out of the test's own lookups.
    library = ::dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = "dlopen failed: " + juce::String (::dlerror());
        return;
    }

    auto entry = reinterpret_cast<MainCall> (::dlsym (library, "VSTPluginMain"));
    if (entry == nullptr)
    {
        error = "no VSTPluginMain";
        return;
    }

    effect = entry (hostCallback);
    if (effect == nullptr)
        error = "VSTPluginMain returned no effect";
    else if (effect->magic != 0x56737450)
    {
        error = "the effect has the wrong magic number";
        // Nulling effect makes isOpen false and keeps the destructor from sending effClose; the
        // library itself stays open until the destructor closes it.
        effect = nullptr;
    }
    else
        dispatch (effOpen, 0, 0, nullptr);
}

RawVst2Effect::~RawVst2Effect()
{
    if (effect != nullptr)
        dispatch (effClose, 0, 0, nullptr);
    if (library != nullptr)
        ::dlclose (library);
}

juce::pointer_sized_int RawVst2Effect::dispatch (int opcode, int index, juce::pointer_sized_int value, void* ptr) const
{
    // With no effect every opcode answers 0, which the string getters turn into an empty string.
    return effect != nullptr ? effect->dispatcher (effect, opcode, index, value, ptr, 0.0f) : 0;
}

int RawVst2Effect::getNumParameters() const { return effect != nullptr ? effect->numParams : -1; }
int RawVst2Effect::getNumPrograms() const { return effect != nullptr ? effect->numPrograms : -1; }
int RawVst2Effect::getNumOutputs() const { return effect != nullptr ? effect->numOutputs : -1; }
int RawVst2Effect::getUniqueId() const { return effect != nullptr ? effect->uniqueID : 0; }
int RawVst2Effect::getVersion() const { return effect != nullptr ? effect->version : 0; }
bool RawVst2Effect::hasFlag (int flag) const { return effect != nullptr && (effect->flags & flag) != 0; }
int RawVst2Effect::getCategory() const { return (int) dispatch (effGetPlugCategory, 0, 0, nullptr); }

juce::String RawVst2Effect::getEffectName() const
{
    // The zeroed buffer keeps the result empty, and terminated, when the plug-in writes nothing.
    char buffer[256] = {};
    dispatch (effGetEffectName, 0, 0, buffer);
    return juce::String::fromUTF8 (buffer);
}

juce::String RawVst2Effect::getVendorName() const
{
    char buffer[256] = {};
    dispatch (effGetVendorString, 0, 0, buffer);
    return juce::String::fromUTF8 (buffer);
}

juce::String RawVst2Effect::getParameterName (int index) const
{
    char buffer[256] = {};
    dispatch (effGetParamName, index, 0, buffer);
    return juce::String::fromUTF8 (buffer);
}

juce::String RawVst2Effect::getParameterText (int index) const
{
    char buffer[256] = {};
    dispatch (effGetParamDisplay, index, 0, buffer);
    return juce::String::fromUTF8 (buffer);
}

float RawVst2Effect::getParameter (int index) const
{
    return effect != nullptr ? effect->getParameter (effect, index) : -1.0f;
}

int RawVst2Effect::canDo (const char* feature) const
{
    return (int) dispatch (effCanDo, 0, 0, const_cast<char*> (feature));
}

void RawVst2Effect::setBypass (bool shouldBypass) const
{
    dispatch (effSetBypass, 0, shouldBypass ? 1 : 0, nullptr);
}

RawVst2Effect::PinProperties RawVst2Effect::getOutputProperties (int pin) const
{
    VstPinProperties properties {};
    PinProperties result;
    // A zero answer leaves the defaults: flags 0, arrangementType -1 and an empty label.
    result.answered = dispatch (effGetOutputProperties, pin, 0, &properties) != 0;
    if (result.answered)
    {
        result.flags = properties.flags;
        result.arrangementType = properties.arrangementType;
        // strnlen is bounded by the field so that a label filling it without a terminator is still
        // read safely.
        result.label = juce::String::fromUTF8 (properties.label, (int) strnlen (properties.label, sizeof (properties.label)));
    }
    return result;
}
