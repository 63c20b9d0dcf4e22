#include "processor/MidiLearnMap.h"

#include "framework/GlobalSettings.h"
#include "framework/UserDataFile.h"

namespace
{
// The real file is well below a kilobyte; anything far larger is not ours and is not parsed.
constexpr juce::int64 largestReadableFile = 1024 * 1024;

juce::String nameWithoutBlanks (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (64).removeCharacters (" ");
}
} // namespace

MidiLearnMap::MidiLearnMap (juce::AudioProcessor& ownerToUse)
    : owner (&ownerToUse)
{
    for (auto& entry : controllerToParameter)
        entry = -1;

    setNumParameters (owner->getParameters().size());
}

void MidiLearnMap::setNumParameters (int numParameters)
{
    parameterToController = std::vector<std::atomic<int>> ((size_t) juce::jmax (0, numParameters));

    for (auto& entry : parameterToController)
        entry = -1;

    for (auto& entry : controllerToParameter)
        entry = -1;
}

void MidiLearnMap::assign (int parameterIndex, int controller) noexcept
{
    if (! juce::isPositiveAndBelow (parameterIndex, getNumParameters()))
        return;

    auto& slot = parameterToController[(size_t) parameterIndex];
    const int old = slot;

    if (juce::isPositiveAndBelow (old, numControllers))
        controllerToParameter[(size_t) old] = -1;

    if (juce::isPositiveAndBelow (controller, numControllers))
    {
        const int previous = controllerToParameter[(size_t) controller];

        if (juce::isPositiveAndBelow (previous, getNumParameters()))
            parameterToController[(size_t) previous] = -1;

        slot = controller;
        controllerToParameter[(size_t) controller] = parameterIndex;
    }
    else
    {
        slot = -1;
    }
}

bool MidiLearnMap::captureController (int controller) noexcept
{
    if (learningIndex.load() < 0)
        return false;

    const int parameterIndex = learningIndex.exchange (-1);

    if (! juce::isPositiveAndBelow (parameterIndex, getNumParameters()))
        return false;

    assign (parameterIndex, controller);
    return true;
}

int MidiLearnMap::parameterForController (int controller) const noexcept
{
    return juce::isPositiveAndBelow (controller, numControllers) ? controllerToParameter[(size_t) controller].load()
                                                                 : -1;
}

int MidiLearnMap::getLearnableParameterCount() const
{
    return getNumParameters();
}

int MidiLearnMap::getLearningParameter() const
{
    return learningIndex.load();
}

void MidiLearnMap::startLearning (int parameterIndex)
{
    learningIndex.store (parameterIndex);
}

void MidiLearnMap::cancelLearning (int parameterIndex)
{
    learningIndex.compare_exchange_strong (parameterIndex, -1);
}

int MidiLearnMap::getLearnedController (int parameterIndex) const
{
    return juce::isPositiveAndBelow (parameterIndex, getNumParameters()) ? parameterToController[(size_t) parameterIndex].load()
                                                                         : -1;
}

void MidiLearnMap::forgetController (int parameterIndex)
{
    assign (parameterIndex, numControllers);
}

juce::String MidiLearnMap::attributeNameFor (int parameterIndex) const
{
    auto* parameter = owner->getParameters()[parameterIndex];

    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        return withId->getParameterID();

    return nameWithoutBlanks (*parameter);
}

juce::String MidiLearnMap::toFileText() const
{
    juce::XmlElement root (owner->getName().removeCharacters (" ") + "_MidiLearn");

    const int count = juce::jmin (owner->getParameters().size(), getNumParameters());

    for (int i = 0; i < count; ++i)
    {
        const int controller = parameterToController[(size_t) i];

        if (controller >= 0 && owner->getParameters()[i] != nullptr)
            root.setAttribute (attributeNameFor (i), controller);
    }

    return root.toString();
}

juce::Result MidiLearnMap::saveToFile (const juce::File& file) const
{
    auto result = juce::Result::ok();

    if (file == juce::File())
        result = juce::Result::fail ("it has no name");
    else if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
        result = juce::Result::fail ("its folder could not be made (" + made.getErrorMessage() + ")");
    else
        result = UserDataFile::replaceWithText (file, toFileText(), "\r\n");

    if (onWritten)
        onWritten (file, result);

    return result;
}

void MidiLearnMap::loadFromFile (const juce::File& file)
{
    // An empty size is also what a FIFO or a device shows: nothing is read from those (it could wait forever).
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > largestReadableFile)
        return;

    juce::MemoryBlock bytes;
    juce::String text;

    if (! file.loadFileAsData (bytes) || ! GlobalSettings::decodeText (bytes.getData(), bytes.getSize(), text))
        return;

    const auto root = GlobalSettings::parseDocumentText (text);

    if (root == nullptr)
        return;

    for (auto& entry : parameterToController)
        entry = -1;

    for (auto& entry : controllerToParameter)
        entry = -1;

    const auto& parameters = owner->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];

        if (parameter == nullptr)
            continue;

        const auto idKey = attributeNameFor (i);
        const auto nameKey = nameWithoutBlanks (*parameter);
        const auto* key = root->hasAttribute (idKey) ? &idKey
                        : root->hasAttribute (nameKey) ? &nameKey
                                                       : nullptr;

        if (key == nullptr)
            continue;

        const int controller = root->getIntAttribute (*key, -1);

        if (controller >= 0 && i < getNumParameters())
        {
            assign (i, controller);
        }
    }
}
