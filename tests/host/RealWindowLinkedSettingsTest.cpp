// Settings files kept elsewhere and linked into the data folder (a dotfiles folder), as many Linux
// users keep them: a brightness step and Left-Handed Mouse chosen from the options menu of each
// deliverable's real window, by real X input, are stored in the linked files, and the links stay.

#include "HostTestSupport.h"
#include "RealEditorWindow.h"
#include "RealWindowFixture.h"
#include "TestSupport.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using namespace tumbalo::host;

namespace
{
juce::String attributeIn (const juce::File& file, const juce::String& name)
{
    const auto xml = juce::parseXML (file);
    return xml != nullptr ? xml->getStringAttribute (name) : juce::String();
}

class RealWindowLinkedSettings : public RealWindowFixture
{
    KeepDataFolder dataFolder;
};

/** Chooses an options-menu item by its keys after a click on the options button, again until the
    chosen value reaches the file: a fresh process takes input only once its pictures are in place. */
bool chooseUntilStored (RealEditorWindow& tool, const juce::StringArray& menuKeys, const std::function<bool()>& stored)
{
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        if (! tool.click ({ 848, 34 }))
            return false;

        // The menu opens on the next turn of the loop; a slower machine's turn takes longer. The
        // pause decides nothing: keys the menu missed only lead to another attempt.
        const auto pause = juce::String (tumbalo::test::giveUpMs (1500) / 1000.0, 2);
        juce::StringArray keys { "sleep", pause, "key", "--delay", "60" };
        keys.addArray (menuKeys);
        tool.xdotool (keys);

        // Give-up bound only (a toggle must not be chosen twice): the value is on disk as soon as
        // the item has run; an attempt is made again only when the menu never took the keys.
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + tumbalo::test::giveUpMs (30000);
        while (juce::Time::getMillisecondCounterHiRes() < giveUpAt)
        {
            if (stored())
                return true;
            tool.waitForLine ("never printed", 100);   // reads the tool's reports meanwhile
        }

        tool.xdotool ({ "key", "Escape", "Escape", "Escape", "Escape" });
        tool.xdotool ({ "mousemove", "--window", juce::String (tool.getWindowId()), "400", "300" });
    }

    return stored();
}
} // namespace

TEST_P (RealWindowLinkedSettings, BrightnessAndLeftHandedMouseAreStoredThroughLinkedSettingsFiles)
{
    const auto data = tumbalo::test::useFreshDataFolder();
    const auto settingsFolder = data.getChildFile ("Orlinde/Settings");
    const auto dotfiles = data.getChildFile ("dotfiles");
    ASSERT_TRUE (settingsFolder.createDirectory().wasOk());
    ASSERT_TRUE (dotfiles.createDirectory().wasOk());

    // Each settings file a link to a link to the real file, which only its owner may read.
    const auto product = settingsFolder.getChildFile ("Tumbalo.ols"), vendor = settingsFolder.getChildFile ("Orlinde.ols");
    const auto productReal = dotfiles.getChildFile ("tumbalo-settings.xml"), vendorReal = dotfiles.getChildFile ("orlinde-settings.xml");
    ASSERT_TRUE (productReal.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tumbalo_GLOBAL_SETTINGS WindowSize=\"1\"/>\n"));
    ASSERT_TRUE (vendorReal.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORLINDE_GLOBAL_SETTINGS/>\n"));
    for (const auto& [name, real] : { std::pair { product, productReal }, std::pair { vendor, vendorReal } })
    {
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
        const auto middle = dotfiles.getChildFile (name.getFileName() + ".link");
        ASSERT_EQ (::symlink (real.getFileName().toRawUTF8(), middle.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink (middle.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()), 0);
    }

    RealEditorWindow tool (toolArguments ({ "--editor", "input" }));
    ASSERT_TRUE (tool.waitForLine ("Editor window:").isNotEmpty()) << tool.getOutput() << tool.getErrors();

    // Options: Settings, Copy / Paste, Show Notifications, Left-Handed Mouse, GUI Acceleration,
    // Graphics; Graphics: Brightness first; its steps run from -30% to +30%, +20% the eleventh.
    juce::StringArray brightness;
    for (int i = 0; i < 6; ++i)
        brightness.add ("Down");
    brightness.addArray ({ "Right", "Right" });
    for (int i = 0; i < 10; ++i)
        brightness.add ("Down");
    brightness.add ("Return");

    EXPECT_TRUE (chooseUntilStored (tool, brightness, [&] { return attributeIn (productReal, "Brightness").getDoubleValue() > 0.19; }))
        << productReal.loadFileAsString() << tool.getOutput() << tool.getErrors();

    EXPECT_TRUE (chooseUntilStored (tool, { "Down", "Down", "Down", "Down", "Return" }, [&] { return attributeIn (vendorReal, "OL-LHMouse") == "1"; }))
        << vendorReal.loadFileAsString() << tool.getOutput() << tool.getErrors();

    ASSERT_EQ (tool.finish(), 0) << tool.getOutput() << tool.getErrors();

    // The links are the user's and stay; the real files keep their bits and hold the values.
    for (const auto& [name, real] : { std::pair { product, productReal }, std::pair { vendor, vendorReal } })
    {
        EXPECT_EQ (tumbalo::test::kindOfFile (name), "link") << name.getFileName();
        EXPECT_EQ (tumbalo::test::kindOfFile (dotfiles.getChildFile (name.getFileName() + ".link")), "link") << name.getFileName();
        struct stat info {};
        ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, (mode_t) 0600) << real.getFileName();
    }
    EXPECT_NEAR (attributeIn (productReal, "Brightness").getDoubleValue(), 0.2, 1.0e-6);
    EXPECT_DOUBLE_EQ (attributeIn (productReal, "WindowSize").getDoubleValue(), 1.0) << "what the file held stays";
    EXPECT_EQ (attributeIn (vendorReal, "OL-LHMouse"), "1");
}

INSTANTIATE_TEST_SUITE_P (Deliverables, RealWindowLinkedSettings, ::testing::ValuesIn (getDeliverables()), DeliverableName());
