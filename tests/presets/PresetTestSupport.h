#pragma once

#include "TestSupport.h"
#include "framework/settings/GlobalSettings.h"
#include "presets/PresetStore.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace juce
{
inline void PrintTo (const String& s, std::ostream* os) { *os << s.quoted(); }
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{" << a.joinIntoString (", ") << "}"; }
} // namespace juce

namespace tumbalo::test
{
/** A presets root of its own inside a "world" folder that also holds an outside folder, so a test can
    prove that nothing beyond the root was touched. The store's only root is that folder. */
struct PresetWorld
{
    PresetWorld()
    {
        useFreshDataFolder();
        world = createUniqueTemporaryFolder ("tumbalo-presets");
        root = world.getChildFile ("Presets");
        outside = world.getChildFile ("Outside");
        root.createDirectory();
        outside.createDirectory();
        outside.getChildFile ("keep.txt").replaceWithText ("outside");
        store = std::make_unique<corvel::PresetStore> (settings);
        store->roots.add ({ root, {}, "Factory", false, true });
        store->defaultPresetFolder = root.getFullPathName();
    }

    ~PresetWorld()
    {
        store.reset();
        world.deleteRecursively();
    }

    /** Writes a preset with optional metadata; returns the file. */
    juce::File addPreset (const juce::String& relativePath, int rating = 0, const juce::String& tags = {},
                          const juce::String& author = {}) const
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        juce::XmlElement xml ("Tumbalo_SETTINGS");
        xml.setAttribute ("Version", 1);
        auto* meta = xml.createNewChildElement ("PresetMetadata");
        meta->setAttribute ("rating", rating);
        meta->setAttribute ("tags", tags);
        meta->setAttribute ("author", author);
        file.replaceWithText (xml.toString());
        return file;
    }

    void scan() const
    {
        store->rescanPresets();
        store->finishScanNow();
    }

    const corvel::PresetStore::PresetEntry* find (const juce::String& name) const
    {
        for (auto& p : store->presets)
            if (p.name == name)
                return &p;

        return nullptr;
    }

    juce::StringArray visibleNames() const
    {
        juce::StringArray names;

        for (auto index : store->visibleRows)
            names.add (store->presets[index].name);

        return names;
    }

    int rowOf (const juce::String& name) const
    {
        for (int row = 0; row < store->visibleRows.size(); ++row)
            if (store->presets[store->visibleRows[row]].name == name)
                return row;

        return -1;
    }

    /** Every path below the world folder with its size and content hash. */
    std::map<juce::String, juce::String> snapshot() const
    {
        std::map<juce::String, juce::String> result;

        for (const auto& entry : juce::RangedDirectoryIterator (world, true, "*", juce::File::findFilesAndDirectories))
        {
            const auto& file = entry.getFile();
            const auto relative = file.getRelativePathFrom (world);
            juce::String fingerprint = entry.isDirectory() ? "dir" : juce::String (file.getSize());

            if (! entry.isDirectory())
            {
                juce::MemoryBlock data;
                file.loadFileAsData (data);
                fingerprint << ":" << data.toBase64Encoding();
            }

            result[relative] = fingerprint;
        }

        return result;
    }

    GlobalSettings settings;
    juce::File world, root, outside;
    std::unique_ptr<corvel::PresetStore> store;
};

/** Runs python3 with the script; true when it exits with 0. */
inline bool runPython (const juce::String& script)
{
    auto file = juce::File::createTempFile (".py");
    file.replaceWithText (script);
    juce::ChildProcess process;

    if (! process.start (juce::StringArray { "python3", file.getFullPathName() }))
        return false;

    process.readAllProcessOutput();
    const auto code = process.getExitCode();
    file.deleteFile();
    return code == 0;
}

/** Makes a folder refuse new, renamed and deleted entries for as long as it lives: by permissions, or,
    for an account that permissions do not stop, by the immutable attribute. */
struct UnwritableFolder
{
    explicit UnwritableFolder (const juce::File& f)  : folder (f)
    {
        folder.setReadOnly (true);

        if (! refusesWrites())
        {
            run ("+i");
            usedAttribute = true;
        }

        works = refusesWrites();
    }

    ~UnwritableFolder() { release(); }

    void release()
    {
        if (usedAttribute)
            run ("-i");

        usedAttribute = false;
        folder.setReadOnly (false);
    }

    bool refusesWrites() const
    {
        const auto probe = folder.getChildFile ("probe");
        const auto created = probe.create().wasOk();
        probe.deleteFile();
        return ! created;
    }

    void run (const char* flag) const
    {
        juce::ChildProcess process;

        if (process.start (juce::StringArray { "chattr", flag, folder.getFullPathName() }))
            process.waitForProcessToFinish (giveUpMs (hangBoundMs));
    }

    juce::File folder;
    bool usedAttribute = false;
    bool works = false;
};

inline juce::String pythonString (const juce::String& text)
{
    return "'" + text.replace ("\\", "\\\\").replace ("'", "\\'") + "'";
}

/** Python that writes a zip with zipfile: each entry's name with small preset text as its content. */
inline juce::String zipScript (const juce::File& archive, const juce::StringArray& names)
{
    juce::String script = "z = zipfile.ZipFile(" + pythonString (archive.getFullPathName()) + ", 'w', zipfile.ZIP_DEFLATED)\n";

    for (const auto& name : names)
        script << "z.writestr(" << pythonString (name) << ", '<Tumbalo_SETTINGS Version=\"1\"/>')\n";

    return script + "z.close()\n";
}

inline bool writeZip (const juce::File& archive, const juce::StringArray& names)
{
    return runPython ("import zipfile\n" + zipScript (archive, names));
}
} // namespace tumbalo::test
