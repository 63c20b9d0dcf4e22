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
juce::pointer_sized_int CorvelProcessor::handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void*, float)
{
    if (index != stateQueryIndex() || value != stateQueryValue())
        return 0;
    return lastHostStateRefused.load() ? stateRefusedAnswer : stateTakenAnswer;
}

void CorvelProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    vst2HostCallback = std::move (callback);
}

namespace
{
// The VST2 opcodes, by number: the SDK's names are not ours to include here.
constexpr juce::int32 audioMasterSizeWindow = 15;
constexpr juce::int32 audioMasterCanDo = 37;
} // namespace

bool CorvelProcessor::Vst2WindowSizer::canAskHost() const
{
    auto& host = owner.vst2HostCallback;
    return host != nullptr && host (audioMasterCanDo, 0, 0, const_cast<char*> ("sizeWindow"), 0.0f) == 1;
}

bool CorvelProcessor::Vst2WindowSizer::askHostForEditorSize (juce::AudioProcessorEditor& editor, int width, int height)
{
    if (! canAskHost())
        return false;

    // The host's pixels as JUCE's wrapper sizes its own window around the editor: the smallest
    // whole pixels around the editor under the content scale the host gave it (the editor's
    // transform), then the desktop's scale, so that the host's window and ours are the same.
    const auto picture = juce::Rectangle<int> (width, height).transformedBy (editor.getTransform());
    const auto desktopScale = juce::Desktop::getInstance().getGlobalScaleFactor();
    const auto hostWidth = juce::approximatelyEqual (desktopScale, 1.0f) ? picture.getWidth() : juce::roundToInt ((float) picture.getWidth() * desktopScale);
    const auto hostHeight = juce::approximatelyEqual (desktopScale, 1.0f) ? picture.getHeight() : juce::roundToInt ((float) picture.getHeight() * desktopScale);
    return owner.vst2HostCallback (audioMasterSizeWindow, hostWidth, (juce::pointer_sized_int) hostHeight, nullptr, 0.0f) != 0;
}
