#include "framework/settings/GlobalSettings.h"

#include "framework/files/LinkFollower.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

// Where the user's data lives: the maker's data folder after the XDG convention, and the folders and
// files of its layout.

namespace
{
juce::String environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

// Only an absolute value is a usable base: a relative one would put user data wherever the host
// happens to run, and the XDG convention says relative values are to be ignored.
bool isAbsoluteBase (const juce::String& value)
{
    return value.startsWithChar ('/');
}

juce::String homeFromPasswordDatabase()
{
    if (auto* entry = ::getpwuid (::getuid()))
        if (entry->pw_dir != nullptr)
            if (auto home = juce::String::fromUTF8 (entry->pw_dir); isAbsoluteBase (home))
                return home;

    return juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
}

// A folder of the layout, where the layout follows links: the real folder its name leads to, found
// as the kernel finds it (LinkFollower, as for the files: "Orlinde -> ../orlinde" inside a linked
// share folder is beside the link's real target, not beside the name), created when missing; a
// failure to create is left for the later read or write to meet. A name whose target cannot be
// made or reached is returned itself, so that whoever meets it can say what is wrong. So is a link
// whose target is missing where makeMissingTarget is false: the presets folder linked onto a disk
// that is not mounted would otherwise be made again on the local disk, and presets saved there
// would vanish from view once the disk is back.
juce::File layoutFolder (const juce::String& path, bool followLink, bool makeMissingTarget = true)
{
    const juce::File named (path);

    if (! followLink)
    {
        if (! named.isDirectory())
            (void) named.createDirectory();

        return named;
    }

    const auto realPlace = [&path] { return LinkFollower::follow (path.toStdString()); };
    auto place = realPlace();

    if (! place.ok())
    {
        // A missing folder on the way is made where the name would lead were it there (a link's
        // target text may hold "..": only a real path without one is made); its real place is
        // known once it is made.
        const juce::String unreached = juce::String::fromUTF8 (place.unreached.c_str());

        if (! makeMissingTarget || place.error != ENOENT || unreached.isEmpty() || unreached.contains ("/..")
            || juce::File (unreached).createDirectory().failed() || ! (place = realPlace()).ok())
            return named;
    }

    const juce::File folder (juce::String::fromUTF8 (place.path.c_str()));

    if (folder.isDirectory())
        return folder;

    if (folder.exists() || (! makeMissingTarget && named.isSymbolicLink()) || folder.createDirectory().failed())
        return named;

    return folder;
}
} // namespace

juce::File GlobalSettings::getVendorFolder() const
{
    juce::String path;

    if (const auto xdg = environmentValue ("XDG_DATA_HOME"); isAbsoluteBase (xdg))
        path = xdg + "/" + vendorName;
    else if (const auto home = environmentValue ("HOME"); isAbsoluteBase (home))
        path = home + "/.local/share/" + vendorName;
    else
        path = homeFromPasswordDatabase() + "/.local/share/" + vendorName;

    return layoutFolder (path, true);
}

juce::File GlobalSettings::getPresetsFolder() const
{
    return layoutFolder (getVendorFolder().getFullPathName() + presetsSubPath + productName, true, false);
}

juce::File GlobalSettings::getPatternsFolder() const
{
    return layoutFolder (getPresetsFolder().getChildFile ("Patterns").getFullPathName(), false);
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return layoutFolder (getVendorFolder().getFullPathName() + "/Settings", true);
}

juce::File GlobalSettings::getTempFolder() const
{
    return layoutFolder (getVendorFolder().getFullPathName() + "/Temp", true);
}

juce::File GlobalSettings::getNewsFolder() const
{
    return layoutFolder (getTempFolder().getFullPathName() + "/News", true);
}

juce::String GlobalSettings::getProductSettingsFile() const
{
    return getSettingsFolder().getFullPathName() + "/" + productName + ".ols";
}

juce::String GlobalSettings::getVendorSettingsFile() const
{
    return getSettingsFolder().getFullPathName() + vendorSettingsFileName;
}

juce::String GlobalSettings::getMidiLearnFile() const
{
    return getSettingsFolder().getFullPathName() + "/" + productName + ".oml";
}

juce::String GlobalSettings::getNotificationsCacheFile() const
{
    return getNewsFolder().getFullPathName() + "/" + productName + ".oln";
}
