#pragma once

// framework/settings: the maker's data folders and the two global settings documents, and the XML
// documents (presets, patterns, favourites) read with the same careful decoding (XmlDocumentFile).
// Built on framework/files only.

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

/**
    Where the maker's user data lives, and the two global settings documents.

    The maker folder is "$XDG_DATA_HOME/Orlinde" when XDG_DATA_HOME holds an absolute path, else
    "$HOME/.local/share/Orlinde" when HOME holds an absolute path, else ".local/share/Orlinde" under
    the account's home folder from the password database. A relative value is ignored, as the XDG
    convention asks, so that user data never lands in the host's working folder. Every folder getter
    rebuilds its path, resolves it to its real folder where the layout follows links (every link on
    the way, as LinkFollower follows the files' names), and creates the folder when it is missing
    (a failure to create is ignored: later reads see empty documents and later writes fail). The presets folder is the exception: when it is a link whose target is
    missing (a disk that is not mounted), the link itself is returned and nothing is made, so the
    preset store can say so instead of filling a stand-in on the local disk.

    Two settings documents: the product's ("<product>_GLOBAL_SETTINGS" in "Settings/<product>.ols") and
    the maker-wide one ("ORLINDE_GLOBAL_SETTINGS" in "Settings/Orlinde.ols"). Each is loaded on first
    use; a caller that wants the state on disk calls the load operation first. Several owners (the
    instances of the product in a host, the maker's other products) share the files, so a save writes
    only the keys this object set to a value other than the one it last read, merged or set (and
    every key set with saveNow, the user's choice of that moment), laid over what the file holds at
    that moment; every other key keeps the file's value, whatever this object still holds for it.
    The read, the merge and the replacement happen under the folder's lock (UserDataLock), so two
    writers in any processes never undo each other's keys; a writer that cannot have the lock in
    time writes nothing and reports why. After a save the getters answer the file's merged content.
    A writer sets its keys with saveNow false and saves once. A missing file reads as an empty
    document, and no file is made while there is nothing to store in it.
    Every setting is one attribute of the root; after each load the attributes stand in
    case-insensitive alphabetical order and later keys follow in the order they were first set.

    Unreadable files. A file that cannot be read or parsed yields an empty root of the expected tag, so
    every getter answers its default. Its content is kept on disk: a save of a document that nobody has
    set since that load writes nothing (and reports failure), so merely opening and closing the product
    never replaces a damaged file with an empty one. Once a caller has set a value and saves, the
    damaged file is first copied to "<name>.ols.damaged" beside it (a new name when that exists), and
    only when that copy succeeded is the file replaced.

    Writes are atomic and follow links (UserDataFile): a settings file kept elsewhere and linked in is
    replaced where it lies, and the link stays. A failed save reports false and leaves the previous
    file in place; its cause goes to noteWrite, which tells the user once.

    Telling the user. A value that could not be stored is still applied on screen, and would be lost
    at the next opening without a word. Every write of the user's settings-like files (both settings
    documents, the MIDI-learn map), through whichever GlobalSettings object, reports its outcome to
    noteWrite. The first failure of a file after a success is passed to the newest write-failure
    listener (the plug-in window that is open; with none open, nobody is told and the next failure
    tries again). The file counts as told only when the listener reports that the user has seen the
    message (its box is up): a message dropped unseen, as when the window closes before its box can
    open, leaves the next failure of that file to be passed on again. Failures of a file whose
    message is on its way, or has been seen, say nothing more until it has been written again, so a
    knob moved twenty times over a read-only file gives one message, not twenty.

    Threads: the two documents have no lock; one owner uses them on one thread at a time (the message
    thread, or the notifications thread for its own object while it is the only user). The folder and
    file getters read only the two name strings and the file system, and may run on any thread.
*/
class GlobalSettings
{
public:
    GlobalSettings();
    ~GlobalSettings();

    /** Fixed parts of the layout. */
    static constexpr const char* presetsSubPath = "/Presets/";
    static constexpr const char* vendorSettingsFileName = "/Orlinde.ols";
    static constexpr const char* vendorRootTag = "ORLINDE_GLOBAL_SETTINGS";
    static constexpr const char* damagedCopySuffix = ".damaged";

    //==============================================================================
    juce::File getVendorFolder() const;
    juce::File getPresetsFolder() const;
    juce::File getPatternsFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;

    juce::String getProductSettingsFile() const;
    juce::String getVendorSettingsFile() const;
    juce::String getMidiLearnFile() const;
    juce::String getNotificationsCacheFile() const;

    //==============================================================================
    /** (Re)reads the product file (empty when missing). Never returns null. */
    juce::XmlElement* loadProductSettings();
    /** Writes the product document (loading it first when nothing is loaded); true when written. */
    bool saveProductSettings();

    juce::XmlElement* loadVendorSettings();
    bool saveVendorSettings();

    //==============================================================================
    juce::String getProductString (const juce::String& key, const juce::String& defaultValue);
    bool getProductBool (const juce::String& key, bool defaultValue);
    int getProductInt (const juce::String& key, int defaultValue);
    double getProductDouble (const juce::String& key, double defaultValue);

    void setProductString (const juce::String& key, const juce::String& value, bool saveNow);
    void setProductInt (const juce::String& key, int value, bool saveNow);
    void setProductDouble (const juce::String& key, double value, bool saveNow);

    /** The key is written at the next save even when its value is the one this object holds
        already: the user chose it again, over whatever another owner stored since. */
    void markProductKeyChosen (const juce::String& key);

    juce::String getVendorString (const juce::String& key, const juce::String& defaultValue);
    bool getVendorBool (const juce::String& key, bool defaultValue);
    int getVendorInt (const juce::String& key, int defaultValue);
    double getVendorDouble (const juce::String& key, double defaultValue);

    void setVendorString (const juce::String& key, const juce::String& value, bool saveNow);
    void setVendorInt (const juce::String& key, int value, bool saveNow);
    void setVendorDouble (const juce::String& key, double value, bool saveNow);

    //==============================================================================
    /** The outcome of a write of one of the user's settings-like files; what names the file for the
        user ("The settings file \"Tumbalo.ols\""). Message thread. */
    void noteWrite (const juce::File& file, const juce::String& what, const juce::Result& result);

    /** Receives the message of a new failure and a function to call once the user has seen it
        (from any thread, at most once; dropping it uncalled means the user was not told). */
    using WriteFailureListener = std::function<void (const juce::String& message, std::function<void()> seen)>;

    /** The newest listener receives the message for each new failure (see above), on the thread
        that wrote; owner identifies it for removal. Any thread. */
    static void addWriteFailureListener (const void* owner, WriteFailureListener listener);
    static void removeWriteFailureListener (const void* owner);

    /** The cause of the last failed save of each document, or ok. */
    juce::Result getLastProductSaveResult() const { return productSettings.lastSave; }
    juce::Result getLastVendorSaveResult() const { return vendorSettings.lastSave; }

    //==============================================================================
    /** Parses settings text; null for empty, non-XML or cut-off text, for any text with a DTD
        (entities are never expanded, so a file cannot pull in other files or blow up in memory) and
        for any processing instruction after the declaration (JUCE's parser can loop on one forever).
        Every document read from outside goes through here. */
    static std::unique_ptr<juce::XmlElement> parseDocumentText (const juce::String& text);

    /** The text of bytes read from outside (a file, a host's state): UTF-16 after its byte-order
        mark, otherwise UTF-8 with or without its mark. False (text left empty) for UTF-8 that is
        malformed or holds a zero byte: JUCE's strings and XML parser step past the end of a cut-off
        UTF-8 sequence, so such bytes must never become a juce::String. Any thread. */
    static bool decodeText (const void* data, size_t numBytes, juce::String& text);

    const juce::String productName;
    const juce::String vendorName;

private:
    struct Document
    {
        std::unique_ptr<juce::XmlElement> root;
        bool fileUnreadable = false;   // the file holds content that root does not represent
        bool setSinceLoad = false;
        juce::Result lastSave = juce::Result::ok();
        // What this owner last read, wrote or set for each key, and the keys it set to a new value
        // since its last save: a save writes those over the file as it is then.
        std::map<juce::String, juce::String> known;
        juce::StringArray changedKeys;
    };

    struct DiskDocument
    {
        std::unique_ptr<juce::XmlElement> root;   // null when the file is empty or unreadable
        bool unreadable = false;
    };

    static DiskDocument readDisk (const juce::String& path);

    juce::XmlElement& ensureLoaded (Document&, const juce::String& path, const juce::String& rootTag);
    juce::XmlElement* load (Document&, const juce::String& path, const juce::String& rootTag);
    bool save (Document&, const juce::String& path, const juce::String& rootTag);
    void set (Document&, const juce::String& path, const juce::String& rootTag,
              const juce::String& key, const juce::String& value, bool saveNow);

    juce::XmlElement& product();
    juce::XmlElement& vendor();
    juce::String productRootTag() const;

    // Declared in this order so that the maker-wide document is deleted first.
    Document productSettings;
    Document vendorSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettings)
};
