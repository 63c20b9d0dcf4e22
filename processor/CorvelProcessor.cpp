#include "processor/CorvelProcessor.h"

CorvelProcessor::CorvelProcessor() = default;

bool CorvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    return (in == 1 && out == 1) || ((in == 1 || in == 2) && out == 2);
}

const juce::String CorvelProcessor::getName() const { return "Tumbalo"; }
bool CorvelProcessor::acceptsMidi() const { return true; }
bool CorvelProcessor::producesMidi() const { return false; }
bool CorvelProcessor::isMidiEffect() const { return false; }
double CorvelProcessor::getTailLengthSeconds() const { return 0.0; }
int CorvelProcessor::getNumPrograms() { return 1; }
int CorvelProcessor::getCurrentProgram() { return 0; }
void CorvelProcessor::setCurrentProgram (int) {}
const juce::String CorvelProcessor::getProgramName (int) { return {}; }
void CorvelProcessor::changeProgramName (int, const juce::String&) {}
bool CorvelProcessor::hasEditor() const { return true; }

void CorvelProcessor::setBypass (bool shouldBypass)
{
    bypassed = shouldBypass;
}

juce::String CorvelProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock sl (presetStateLock);
    return currentPresetName;
}

void CorvelProcessor::setCurrentPresetName (const juce::String& newName)
{
    const juce::ScopedLock sl (presetStateLock);
    currentPresetName = newName;
}

juce::StringArray CorvelProcessor::getLockedParameters() const
{
    const juce::ScopedLock sl (presetStateLock);
    return lockedParameters;
}

void CorvelProcessor::setLockedParameters (const juce::StringArray& names)
{
    const juce::ScopedLock sl (presetStateLock);
    lockedParameters = names;
}

bool CorvelProcessor::isParameterLocked (const juce::String& parameterName) const
{
    const juce::ScopedLock sl (presetStateLock);
    return lockedParameters.contains (parameterName);
}

void CorvelProcessor::setParameterLocked (const juce::String& parameterName, bool shouldBeLocked)
{
    const juce::ScopedLock sl (presetStateLock);

    if (shouldBeLocked)
        lockedParameters.addIfNotAlreadyThere (parameterName);
    else
        lockedParameters.removeString (parameterName);
}

//==============================================================================
void CorvelProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    vst2HostCallback = std::move (callback);
}

bool CorvelProcessor::Vst2WindowSizer::askHostForEditorSize (juce::AudioProcessorEditor& editor, int width, int height)
{
    // The VST2 opcodes, by number: the SDK's names are not ours to include here.
    constexpr juce::int32 audioMasterSizeWindow = 15;
    constexpr juce::int32 audioMasterCanDo = 37;

    auto& host = owner.vst2HostCallback;
    if (host == nullptr || host (audioMasterCanDo, 0, 0, const_cast<char*> ("sizeWindow"), 0.0f) != 1)
        return false;

    // The host's pixels: the editor's own size times the content scale the host gave it (JUCE's
    // wrapper puts that on the editor as its transform), as the wrapper itself reports sizes.
    const auto scale = (double) editor.getTransform().mat00 * (double) juce::Desktop::getInstance().getGlobalScaleFactor();
    return host (audioMasterSizeWindow, juce::roundToInt (width * scale), (juce::pointer_sized_int) juce::roundToInt (height * scale), nullptr, 0.0f) != 0;
}
