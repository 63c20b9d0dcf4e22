#include "processor/MidiLearnMap.h"

#include "framework/files/UserDataFile.h"
#include "framework/files/UserDataLock.h"
#include "framework/settings/GlobalSettings.h"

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
    // What the file held stays known: a table emptied here is stored as the removal of each entry.
    known.resize (parameterToController.size(), -1);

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

std::vector<int> MidiLearnMap::currentMapping() const
{
    std::vector<int> mapping;
    mapping.reserve (parameterToController.size());

    for (const auto& entry : parameterToController)
        mapping.push_back (entry.load());

    return mapping;
}

juce::String MidiLearnMap::fileTextOf (const std::vector<int>& mapping) const
{
    juce::XmlElement root (owner->getName().removeCharacters (" ") + "_MidiLearn");

    const int count = juce::jmin (owner->getParameters().size(), (int) mapping.size());

    for (int i = 0; i < count; ++i)
    {
        const int controller = mapping[(size_t) i];

        if (controller >= 0 && owner->getParameters()[i] != nullptr)
            root.setAttribute (attributeNameFor (i), controller);
    }

    return root.toString();
}

juce::String MidiLearnMap::toFileText() const
{
    return fileTextOf (currentMapping());
}

void MidiLearnMap::adopt (const std::vector<int>& mapping, const std::vector<int>& mine)
{
    const auto count = juce::jmin (getNumParameters(), (int) mapping.size(), (int) mine.size());
    std::vector<bool> newer ((size_t) count);

    for (size_t p = 0; p < newer.size(); ++p)
        newer[p] = parameterToController[p].load() != mine[p];

    // Entry by entry, never clearing the whole table: the audio thread reads it meanwhile, and a
    // controller this map and the file agree on keeps working throughout.
    for (int p = 0; p < count; ++p)
    {
        auto controller = mapping[(size_t) p];

        if (newer[(size_t) p] || parameterToController[(size_t) p].load() == controller)
            continue;

        if (juce::isPositiveAndBelow (controller, numControllers))
            if (const int holder = controllerToParameter[(size_t) controller]; juce::isPositiveAndBelow (holder, count) && newer[(size_t) holder])
                controller = -1;

        assign (p, controller);
    }
}

juce::Result MidiLearnMap::saveToFile (const juce::File& file)
{
    auto result = juce::Result::ok();

    if (file == juce::File())
        result = juce::Result::fail ("it has no name");
    else if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
        result = juce::Result::fail ("its folder could not be made (" + made.getErrorMessage() + ")");
    else if (const UserDataLock lock (file); lock.getResult().failed())
        result = lock.getResult();
    else
    {
        const auto mine = currentMapping();
        std::vector<int> merged;

        if (! readMapping (file, merged))
        {
            merged = mine;
        }
        else
        {
            // Only what changed here since the file was last read or written goes in; a learn
            // takes its controller from whichever parameter holds it in the file.
            for (size_t p = 0; p < mine.size(); ++p)
            {
                if (mine[p] == known[p])
                    continue;

                if (mine[p] >= 0)
                    for (auto& other : merged)
                        if (other == mine[p])
                            other = -1;

                merged[p] = mine[p];
            }
        }

        result = UserDataFile::replaceWithText (file, fileTextOf (merged), "\r\n");

        if (result.wasOk())
        {
            adopt (merged, mine);
            known = merged;
            fileStamp = UserDataFile::stamp (file);
        }
    }

    if (onWritten)
        onWritten (file, result);

    return result;
}

void MidiLearnMap::takeUpFile (const juce::File& file)
{
    const auto before = fileStamp;
    fileStamp = UserDataFile::stamp (file);

    if (fileStamp == before)
        return;

    if (currentMapping() != known)
        saveToFile (file);
    else
        loadFromFile (file);
}

bool MidiLearnMap::readMapping (const juce::File& file, std::vector<int>& mapping) const
{
    mapping.assign (parameterToController.size(), -1);

    // An empty size is also what a FIFO or a device shows: nothing is read from those (it could wait forever).
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > largestReadableFile)
        return false;

    juce::MemoryBlock bytes;
    juce::String text;

    if (! file.loadFileAsData (bytes) || ! GlobalSettings::decodeText (bytes.getData(), bytes.getSize(), text))
        return false;

    const auto root = GlobalSettings::parseDocumentText (text);

    if (root == nullptr)
        return false;

    const auto& parameters = owner->getParameters();

    for (int i = 0; i < juce::jmin (parameters.size(), (int) mapping.size()); ++i)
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

        if (! juce::isPositiveAndBelow (controller, numControllers))
            continue;

        // A controller named twice stays with the later parameter.
        for (auto& earlier : mapping)
            if (earlier == controller)
                earlier = -1;

        mapping[(size_t) i] = controller;
    }

    return true;
}

void MidiLearnMap::loadFromFile (const juce::File& file)
{
    std::vector<int> mapping;
    const auto readable = readMapping (file, mapping);
    fileStamp = UserDataFile::stamp (file);

    if (! readable)
        return;

    adopt (mapping, currentMapping());
    known = mapping;
}
