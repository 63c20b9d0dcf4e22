#include "framework/settings/GlobalSettings.h"

#include "framework/files/AtomicFile.h"
#include "framework/files/UserDataFile.h"
#include "framework/files/UserDataLock.h"
#include "framework/files/Utf8Text.h"

#include <algorithm>
#include <mutex>
#include <vector>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace
{
juce::String withoutBlanks (const juce::String& name)
{
    return name.removeCharacters (" \t");
}

bool containsDocumentTypeDeclaration (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

// A character reference JUCE's parser reads safely and that names a character its strings can
// hold. Its hexadecimal reader steps past the end of the text when a reference is cut short there,
// and a reference to NUL, a surrogate or a code point past U+10FFFF puts bytes into the string that
// are not UTF-8. JUCE itself writes every character outside printable ASCII as a decimal reference,
// control characters included, so those must read back.
bool isAllowedCharacterReference (std::string_view reference)
{
    // reference starts after "&#" and runs to the end of the text.
    const bool hexadecimal = ! reference.empty() && (reference[0] == 'x' || reference[0] == 'X');
    const size_t first = hexadecimal ? 1 : 0;
    const size_t maximumDigits = hexadecimal ? 6 : 7;
    uint32_t code = 0;
    size_t i = first;

    for (; i < reference.size() && i - first < maximumDigits; ++i)
    {
        const auto c = reference[i];
        int digit = -1;

        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hexadecimal && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hexadecimal && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;

        if (digit < 0)
            break;

        code = code * (hexadecimal ? 16u : 10u) + (uint32_t) digit;
    }

    if (i == first || i >= reference.size() || reference[i] != ';')
        return false;

    return code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

// Every '&' must begin one of the five predefined entities (JUCE matches them ignoring case) or an
// allowed character reference. JUCE reads any other name up to the next ';' anywhere in the text
// and parses what it read as markup of its own, where a reference cut short by that ';' runs past
// the end of its buffer. Without a document type, which is refused anyway, no other entity exists.
bool containsUnreadableReference (const juce::String& text)
{
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto startsWithIgnoringCase = [] (std::string_view rest, std::string_view name)
    {
        return rest.size() >= name.size()
               && std::equal (name.begin(), name.end(), rest.begin(),
                              [] (char a, char b) { return a == (char) std::tolower ((unsigned char) b); });
    };

    for (auto at = bytes.find ('&'); at != std::string_view::npos; at = bytes.find ('&', at + 1))
    {
        const auto rest = bytes.substr (at + 1);

        if (! rest.empty() && rest[0] == '#')
        {
            if (! isAllowedCharacterReference (rest.substr (1)))
                return true;
        }
        else if (! (startsWithIgnoringCase (rest, "amp;") || startsWithIgnoringCase (rest, "lt;")
                    || startsWithIgnoringCase (rest, "gt;") || startsWithIgnoringCase (rest, "quot;")
                    || startsWithIgnoringCase (rest, "apos;")))
        {
            return true;
        }
    }

    return false;
}

// JUCE's parser never returns from a processing instruction followed by text inside an element;
// our documents hold none but the declaration at their start.
bool containsProcessingInstructionAfterDeclaration (const juce::String& text)
{
    auto rest = text.trimStart();

    if (rest.startsWith ("<?"))
    {
        const auto end = rest.indexOf ("?>");

        if (end < 0)
            return true;

        rest = rest.substring (end + 2);
    }

    return rest.contains ("<?");
}

// The root again with its attributes in case-insensitive order of their names; children and text
// are not carried over.
std::unique_ptr<juce::XmlElement> sortedCopy (const juce::XmlElement& root)
{
    juce::StringArray names;

    for (int i = 0; i < root.getNumAttributes(); ++i)
        names.addIfNotAlreadyThere (root.getAttributeName (i));

    names.sort (true);

    auto copy = std::make_unique<juce::XmlElement> (root.getTagName());

    for (const auto& name : names)
        copy->setAttribute (name, root.getStringAttribute (name));

    return copy;
}

// Reads the whole file; false when it exists with content that could not be read.
bool readWholeFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! file.existsAsFile())
        return true;

    const auto expectedSize = file.getSize();

    if (expectedSize == 0)
        return true;

    return file.loadFileAsData (bytes) && (juce::int64) bytes.getSize() == expectedSize;
}

juce::Result keepDamagedCopy (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::ok();

    auto copy = file.getSiblingFile (file.getFileName() + GlobalSettings::damagedCopySuffix);

    if (copy.exists())
        copy = copy.getNonexistentSibling (false);

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("its damaged content could not be read to keep a copy");

    if (const auto kept = AtomicFile::replace (copy, bytes.getData(), bytes.getSize()); kept.failed())
        return juce::Result::fail ("a copy of its damaged content could not be kept (" + kept.getErrorMessage() + ")");

    return juce::Result::ok();
}
} // namespace

GlobalSettings::GlobalSettings()
    : productName (withoutBlanks ("Tumbalo")),
      vendorName (withoutBlanks ("Orlinde"))
{
}

GlobalSettings::~GlobalSettings() = default;

//==============================================================================
bool GlobalSettings::decodeText (const void* data, size_t numBytes, juce::String& text)
{
    text.clear();

    if (numBytes == 0)
        return true;

    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    // UTF-16 never passes through the UTF-8 decoder.
    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        text = juce::String::createStringFromData (data, (int) numBytes);
        return true;
    }

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }

    const auto* chars = reinterpret_cast<const char*> (bytes);

    if (std::memchr (chars, 0, numBytes) != nullptr || ! Utf8Text::isWellFormed (chars, numBytes))
        return false;

    text = juce::String::fromUTF8 (chars, (int) numBytes);
    return true;
}

std::unique_ptr<juce::XmlElement> GlobalSettings::parseDocumentText (const juce::String& text)
{
    // JUCE's parser accepts a root element that breaks off inside its start tag, as a file cut short
    // does; such a file must count as damaged rather than as the few attributes before the cut.
    if (! text.trimEnd().endsWithChar ('>') || containsDocumentTypeDeclaration (text)
        || containsProcessingInstructionAfterDeclaration (text) || containsUnreadableReference (text))
        return {};

    // Parsed from text, with no input source, so nothing outside the text is ever read.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

GlobalSettings::DiskDocument GlobalSettings::readDisk (const juce::String& path)
{
    const juce::File file (path);
    juce::MemoryBlock bytes;
    const bool readable = readWholeFile (file, bytes);

    std::unique_ptr<juce::XmlElement> parsed;
    juce::String text;

    if (readable && ! bytes.isEmpty() && decodeText (bytes.getData(), bytes.getSize(), text))
        parsed = parseDocumentText (text);

    DiskDocument disk;
    disk.unreadable = ! readable || (! bytes.isEmpty() && parsed == nullptr);
    if (parsed != nullptr)
        disk.root = sortedCopy (*parsed);
    return disk;
}

juce::XmlElement* GlobalSettings::load (Document& document, const juce::String& path, const juce::String& rootTag)
{
    auto disk = readDisk (path);

    document.fileUnreadable = disk.unreadable;
    document.setSinceLoad = false;
    document.root = disk.root != nullptr ? std::move (disk.root) : std::make_unique<juce::XmlElement> (rootTag);
    document.changedKeys.clear();
    document.known.clear();
    for (int i = 0; i < document.root->getNumAttributes(); ++i)
        document.known[document.root->getAttributeName (i)] = document.root->getAttributeValue (i);
    return document.root.get();
}

juce::XmlElement& GlobalSettings::ensureLoaded (Document& document, const juce::String& path, const juce::String& rootTag)
{
    if (document.root == nullptr)
        load (document, path, rootTag);

    return *document.root;
}

bool GlobalSettings::save (Document& document, const juce::String& path, const juce::String& rootTag)
{
    ensureLoaded (document, path, rootTag);

    const juce::File file (path);

    const auto what = "The settings file " + file.getFileName().quoted();

    // Other owners (another instance of the product, another product of the maker) write the same
    // file: only the keys this owner changed are laid over what the file holds at this moment, so
    // that nobody's older copy of a key undoes another's newer choice. The lock keeps that moment
    // until the replacement is in place: another writer's save either is in what is read here or
    // reads what is written here.
    const UserDataLock lock (file);

    if (lock.getResult().failed())
    {
        document.lastSave = lock.getResult();
        noteWrite (file, what, document.lastSave);
        return false;
    }

    auto disk = readDisk (path);
    std::unique_ptr<juce::XmlElement> merged;

    if (disk.unreadable)
    {
        // Writing an untouched empty root would only destroy what the file held.
        if (! document.setSinceLoad)
        {
            document.fileUnreadable = true;
            return false;
        }

        if (const auto kept = keepDamagedCopy (file); kept.failed())
        {
            document.lastSave = kept;
            noteWrite (file, what, kept);
            return false;
        }

        // Nothing on disk to merge into: the file becomes what this owner holds.
        merged = std::make_unique<juce::XmlElement> (*document.root);
    }
    else if (disk.root == nullptr)
    {
        // A missing or empty file holds nobody's choices: it takes everything this owner holds,
        // and is not made at all while that is nothing (a first start stores no empty files).
        if (document.root->getNumAttributes() == 0)
        {
            document.lastSave = juce::Result::ok();
            document.changedKeys.clear();
            return true;
        }

        merged = std::make_unique<juce::XmlElement> (*document.root);
    }
    else
    {
        merged = std::move (disk.root);
        for (const auto& key : document.changedKeys)
            merged->setAttribute (key, document.known[key]);
    }

    juce::MemoryOutputStream text;
    merged->writeTo (text, juce::XmlElement::TextFormat());

    document.lastSave = UserDataFile::replaceWithData (file, text.getData(), text.getDataSize());
    noteWrite (file, what, document.lastSave);

    if (document.lastSave.failed())
        return false;

    // The getters now answer what the file holds, and so does what this owner knows of each key:
    // a later set is compared with the merged value it sees, not with one another owner replaced.
    document.root = std::move (merged);
    document.changedKeys.clear();
    document.fileUnreadable = false;
    document.known.clear();
    for (int i = 0; i < document.root->getNumAttributes(); ++i)
        document.known[document.root->getAttributeName (i)] = document.root->getAttributeValue (i);
    return true;
}

namespace
{
/** Shared by every GlobalSettings object of the process: they all write the same few files. */
struct WriteFailureRegistry
{
    std::mutex lock;
    juce::StringArray toldFiles;   // files whose last write failed, and the user has seen it said
    // Files whose failure is on its way to the user, with the notice that carries it: later
    // failures wait for it, and only its showing makes the file told.
    std::vector<std::pair<juce::String, const void*>> pending;
    std::vector<std::pair<const void*, GlobalSettings::WriteFailureListener>> listeners;

    static WriteFailureRegistry& get()
    {
        static WriteFailureRegistry registry;
        return registry;
    }

    void endPending (const juce::String& key, const void* notice, bool seen)
    {
        const std::lock_guard<std::mutex> held (lock);
        const auto found = std::find (pending.begin(), pending.end(), std::make_pair (key, notice));

        // A write that worked meanwhile ended the episode: a late box makes nothing told.
        if (found == pending.end())
            return;

        pending.erase (found);

        if (seen)
            toldFiles.addIfNotAlreadyThere (key);
    }
};

/** One failure on its way to the user. Seen when the listener says the user was shown it; a
    notice dropped unseen (the window closed before its box could open) leaves the file untold,
    so its next failure is passed on again. */
class FailureNotice
{
public:
    explicit FailureNotice (juce::String fileKey) : key (std::move (fileKey)) {}
    ~FailureNotice() { WriteFailureRegistry::get().endPending (key, this, false); }

    void seen() { WriteFailureRegistry::get().endPending (key, this, true); }

    const juce::String key;

    JUCE_DECLARE_NON_COPYABLE (FailureNotice)
};
} // namespace

void GlobalSettings::noteWrite (const juce::File& file, const juce::String& what, const juce::Result& result)
{
    auto& registry = WriteFailureRegistry::get();
    const auto key = file.getFullPathName();
    WriteFailureListener listener;
    std::shared_ptr<FailureNotice> notice;

    {
        const std::lock_guard<std::mutex> held (registry.lock);
        auto& pending = registry.pending;

        if (result.wasOk())
        {
            registry.toldFiles.removeString (key);
            pending.erase (std::remove_if (pending.begin(), pending.end(), [&key] (const auto& entry) { return entry.first == key; }),
                           pending.end());
            return;
        }

        const auto isPending = std::any_of (pending.begin(), pending.end(), [&key] (const auto& entry) { return entry.first == key; });

        if (registry.toldFiles.contains (key) || isPending || registry.listeners.empty())
            return;

        notice = std::make_shared<FailureNotice> (key);
        pending.emplace_back (key, notice.get());
        listener = registry.listeners.back().second;
    }

    listener (UserDataFile::describeFailure (what, result) + " The change is in use now but will be lost when "
                  + productName + " is opened again.",
              [notice] { notice->seen(); });
}

void GlobalSettings::addWriteFailureListener (const void* owner, WriteFailureListener listener)
{
    auto& registry = WriteFailureRegistry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    registry.listeners.emplace_back (owner, std::move (listener));
}

void GlobalSettings::removeWriteFailureListener (const void* owner)
{
    auto& registry = WriteFailureRegistry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    auto& listeners = registry.listeners;
    listeners.erase (std::remove_if (listeners.begin(), listeners.end(), [owner] (const auto& entry) { return entry.first == owner; }),
                     listeners.end());
}

void GlobalSettings::set (Document& document, const juce::String& path, const juce::String& rootTag,
                          const juce::String& key, const juce::String& value, bool saveNow)
{
    if (key.isEmpty())
        return;

    auto& root = ensureLoaded (document, path, rootTag);

    // A value this owner already holds, set for a later save, is no change of its own: the file
    // keeps whatever another owner stored there since. A value saved at once is the user's choice
    // of this moment (a folder just exported to), stored over whatever the file holds now.
    if (const auto known = document.known.find (key); saveNow || known == document.known.end() || known->second != value)
    {
        document.known[key] = value;
        document.changedKeys.addIfNotAlreadyThere (key);
        root.setAttribute (key, value);
        document.setSinceLoad = true;
    }

    if (saveNow)
        save (document, path, rootTag);
}

void GlobalSettings::markProductKeyChosen (const juce::String& key)
{
    product();

    if (productSettings.known.count (key) != 0)
    {
        productSettings.changedKeys.addIfNotAlreadyThere (key);
        productSettings.setSinceLoad = true;
    }
}

juce::String GlobalSettings::productRootTag() const
{
    return productName + "_GLOBAL_SETTINGS";
}

juce::XmlElement& GlobalSettings::product()
{
    return ensureLoaded (productSettings, getProductSettingsFile(), productRootTag());
}

juce::XmlElement& GlobalSettings::vendor()
{
    return ensureLoaded (vendorSettings, getVendorSettingsFile(), vendorRootTag);
}

//==============================================================================
juce::XmlElement* GlobalSettings::loadProductSettings()
{
    return load (productSettings, getProductSettingsFile(), productRootTag());
}

bool GlobalSettings::saveProductSettings()
{
    return save (productSettings, getProductSettingsFile(), productRootTag());
}

juce::XmlElement* GlobalSettings::loadVendorSettings()
{
    return load (vendorSettings, getVendorSettingsFile(), vendorRootTag);
}

bool GlobalSettings::saveVendorSettings()
{
    return save (vendorSettings, getVendorSettingsFile(), vendorRootTag);
}

//==============================================================================
juce::String GlobalSettings::getProductString (const juce::String& key, const juce::String& defaultValue)
{
    return product().getStringAttribute (key, defaultValue);
}

bool GlobalSettings::getProductBool (const juce::String& key, bool defaultValue)
{
    return product().getBoolAttribute (key, defaultValue);
}

int GlobalSettings::getProductInt (const juce::String& key, int defaultValue)
{
    return product().getIntAttribute (key, defaultValue);
}

double GlobalSettings::getProductDouble (const juce::String& key, double defaultValue)
{
    return product().getDoubleAttribute (key, defaultValue);
}

void GlobalSettings::setProductString (const juce::String& key, const juce::String& value, bool saveNow)
{
    set (productSettings, getProductSettingsFile(), productRootTag(), key, value, saveNow);
}

void GlobalSettings::setProductInt (const juce::String& key, int value, bool saveNow)
{
    setProductString (key, juce::String (value), saveNow);
}

void GlobalSettings::setProductDouble (const juce::String& key, double value, bool saveNow)
{
    // The same text as juce::XmlElement writes for a double: 1 becomes "1.0".
    setProductString (key, juce::var (value).toString(), saveNow);
}

juce::String GlobalSettings::getVendorString (const juce::String& key, const juce::String& defaultValue)
{
    return vendor().getStringAttribute (key, defaultValue);
}

bool GlobalSettings::getVendorBool (const juce::String& key, bool defaultValue)
{
    return vendor().getBoolAttribute (key, defaultValue);
}

int GlobalSettings::getVendorInt (const juce::String& key, int defaultValue)
{
    return vendor().getIntAttribute (key, defaultValue);
}

double GlobalSettings::getVendorDouble (const juce::String& key, double defaultValue)
{
    return vendor().getDoubleAttribute (key, defaultValue);
}

void GlobalSettings::setVendorString (const juce::String& key, const juce::String& value, bool saveNow)
{
    set (vendorSettings, getVendorSettingsFile(), vendorRootTag, key, value, saveNow);
}

void GlobalSettings::setVendorInt (const juce::String& key, int value, bool saveNow)
{
    setVendorString (key, juce::String (value), saveNow);
}

void GlobalSettings::setVendorDouble (const juce::String& key, double value, bool saveNow)
{
    setVendorString (key, juce::var (value).toString(), saveNow);
}
