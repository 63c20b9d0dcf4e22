#include "presets/PresetStore.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/UserDataFile.h"
#include "framework/files/UserDataLock.h"
#include "framework/settings/GlobalSettings.h"
#include "framework/settings/XmlDocumentFile.h"
#include "presets/PresetMetadataReader.h"

namespace corvel
{
namespace
{
juce::XmlElement* findMetadataElement (juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("OrlindePresetMetadata")
            || child->getTagName().equalsIgnoreCase ("PresetMetadata")
            || child->getTagName().equalsIgnoreCase ("Metadata"))
            return child;

    return nullptr;
}
} // namespace

juce::String PresetStore::findMetadataAttribute (const juce::XmlElement& element, const juce::String& name)
{
    if (element.hasAttribute (name))
        return element.getStringAttribute (name);

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).equalsIgnoreCase (name))
            return element.getAttributeValue (i);

    return {};
}

PresetStore::MetadataFields PresetStore::readPresetMetadata (const juce::File& presetFile)
{
    MetadataFields fields;
    const auto size = presetFile.getSize();

    if (size <= 0 || size > XmlDocumentFile::maximumBytes)
        return fields;

    juce::MemoryBlock bytes;

    if (! presetFile.loadFileAsData (bytes))
        return fields;

    PresetMetadataReader::Texts texts;

    if (PresetMetadataReader::read (static_cast<const char*> (bytes.getData()), bytes.getSize(), texts) == PresetMetadataReader::Outcome::found)
    {
        fields.rating = texts.rating.isEmpty() ? 0 : juce::jlimit (0, 5, texts.rating.getIntValue());
        fields.tags = texts.tags;
        fields.author = texts.author;
        return fields;
    }

    return readPresetMetadataFully (presetFile);
}

PresetStore::MetadataFields PresetStore::readPresetMetadataFully (const juce::File& presetFile)
{
    MetadataFields fields;
    std::unique_ptr<juce::XmlElement> root;

    if (XmlDocumentFile::read (presetFile, root).failed() || root == nullptr)
        return fields;

    juce::String ratingText;

    if (auto* metadata = findMetadataElement (*root))
    {
        ratingText = findMetadataAttribute (*metadata, "rating");
        fields.tags = findMetadataAttribute (*metadata, "tags");
        fields.author = findMetadataAttribute (*metadata, "author");
    }
    else
    {
        ratingText = findMetadataAttribute (*root, "presetRating");
        fields.tags = findMetadataAttribute (*root, "presetTags");
        fields.author = findMetadataAttribute (*root, "presetAuthor");
    }

    fields.rating = ratingText.isEmpty() ? 0 : juce::jlimit (0, 5, ratingText.getIntValue());
    return fields;
}

juce::Result PresetStore::writePresetMetadata (const juce::File& presetFile, const MetadataFields& fields)
{
    std::unique_ptr<juce::XmlElement> root;

    if (XmlDocumentFile::read (presetFile, root).failed() || root == nullptr)
        return juce::Result::fail ("Preset is not valid XML");

    auto* metadata = findMetadataElement (*root);

    if (metadata == nullptr)
        metadata = root->createNewChildElement ("PresetMetadata");

    metadata->setAttribute ("rating", juce::jlimit (0, 5, fields.rating));
    metadata->setAttribute ("tags", fields.tags);
    metadata->setAttribute ("author", fields.author);

    // Written here rather than through XmlDocumentFile::write, whose message wraps the cause in a
    // sentence of its own: the store's messages read "Could not <act>: <cause>".
    const auto text = root->toString();
    const auto utf8 = text.toUTF8();

    if (const auto written = AtomicFile::replace (presetFile, utf8.getAddress(), utf8.sizeInBytes() - 1); written.failed())
        return juce::Result::fail ("Could not write preset metadata: " + written.getErrorMessage());

    return juce::Result::ok();
}

void PresetStore::addUniqueString (juce::StringArray& list, const juce::String& text)
{
    if (text.isNotEmpty() && ! list.contains (text))
        list.add (text);
}

juce::File PresetStore::getFavoritesFile() const
{
    return settings.getSettingsFolder().getChildFile (settings.productName.removeCharacters (" ") + ".fav");
}

namespace
{
/** The stores of every open browser in the process, so that a star one of them stores shows in
    the others at once. Message thread only. */
juce::Array<PresetStore*>& storesSharingFavourites()
{
    static juce::Array<PresetStore*> stores;
    return stores;
}

/** The favourites file's list; false (none) when it is missing, empty or not a list. */
bool readFavouritesFile (const juce::File& file, juce::StringArray& keys)
{
    keys.clear();
    std::unique_ptr<juce::XmlElement> root;

    if (XmlDocumentFile::read (file, root).failed() || root == nullptr)
        return false;

    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Preset"))
            if (const auto key = child->getStringAttribute ("path"); key.isNotEmpty() && ! keys.contains (key))
                keys.add (key);

    return true;
}
} // namespace

void PresetStore::joinFavouritesSharing()
{
    storesSharingFavourites().addIfNotAlreadyThere (this);
}

void PresetStore::leaveFavouritesSharing()
{
    storesSharingFavourites().removeAllInstancesOf (this);
}

void PresetStore::loadFavorites()
{
    favouritesStamp = UserDataFile::stamp (getFavoritesFile());
    readFavouritesFile (getFavoritesFile(), favorites);
    favoritesAsStored = favorites;
    applyFavouriteFlags();
}

juce::Result PresetStore::saveFavorites()
{
    // Another browser (another instance, another process) may have stored stars since this one
    // read the file: only what changed here since then is applied to the file as it is now.
    juce::StringArray merged;
    const auto file = getFavoritesFile();

    // Held until the new file is in place: another writer's stars are in what is read here, or
    // are laid over what is written here.
    const UserDataLock lock (file);

    if (lock.getResult().failed())
        return lock.getResult();

    if (readFavouritesFile (file, merged))
    {
        for (const auto& key : favoritesAsStored)
            if (! favorites.contains (key))
                merged.removeString (key, false);

        for (const auto& key : favorites)
            if (! favoritesAsStored.contains (key))
                addUniqueString (merged, key);
    }
    else
    {
        // A missing file, or one that is not a favourites list, holds no stars to keep.
        merged = favorites;
    }

    juce::XmlElement root ("OrlindePresetFavorites");

    for (const auto& key : merged)
        root.createNewChildElement ("Preset")->setAttribute ("path", key);

    // The file is the user's: a link there (into a dotfiles folder, say) is written through.
    if (const auto written = XmlDocumentFile::write (file, root, XmlDocumentFile::Links::follow); written.failed())
        return written;

    favorites = merged;
    favoritesAsStored = merged;
    favouritesStamp = UserDataFile::stamp (file);
    applyFavouriteFlags();

    for (auto* other : storesSharingFavourites())
        if (other != this && other->getFavoritesFile() == file)
            other->favouritesStoredElsewhere();

    return juce::Result::ok();
}

void PresetStore::favouritesStoredElsewhere()
{
    loadFavorites();
    updateLists();
}

bool PresetStore::takeUpStoredFavourites()
{
    if (UserDataFile::stamp (getFavoritesFile()) == favouritesStamp)
        return false;

    favouritesStoredElsewhere();
    return true;
}

juce::Result PresetStore::storeFavouritesAfter (const juce::String& done)
{
    const auto saved = saveFavorites();

    if (saved.wasOk())
        return saved;

    loadFavorites();
    return juce::Result::fail (done + ", but the favourites could not be stored. " + saved.getErrorMessage());
}

void PresetStore::applyFavouriteFlags()
{
    for (auto& preset : presets)
        preset.favourite = favorites.contains (preset.key);
}

void PresetStore::dropFavouriteKeys (const juce::StringArray& keys)
{
    for (const auto& key : keys)
        favorites.removeString (key, false);
}
} // namespace corvel
