#include "PresetTestSupport.h"

#include <unistd.h>

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

namespace
{
juce::StringArray bankNames (const PresetStore& s)
{
    juce::StringArray names;

    for (const auto& row : s.bankList)
        names.add (row.name + "=" + juce::String (row.count));

    return names;
}
} // namespace

TEST (PresetScanner, FindsBanksCategoriesAndDefaultsInNaturalPathOrder)
{
    PresetWorld w;
    w.addPreset ("Loose.olp", 2, "t", "a");
    w.addPreset ("Kit 10/Zed.olp");
    w.addPreset ("Kit 2/Cat/Deep/Low.olp");
    w.addPreset ("Kit 2/Alpha.olp");
    w.root.getChildFile ("Kit 2/Empty Cat").createDirectory();
    w.scan();

    auto& s = *w.store;
    EXPECT_TRUE (s.scanComplete);
    EXPECT_TRUE (s.hasScanRecords);
    ASSERT_EQ (s.presets.size(), 4);

    juce::StringArray order;
    for (const auto& p : s.presets)
        order.add (p.bank + "|" + p.category + "|" + p.name);

    EXPECT_EQ (order, juce::StringArray ({ "Kit 2|All Presets|Alpha", "Kit 2|Cat|Low", "Kit 10|All Presets|Zed",
                                           "Factory|All Presets|Loose" }));
    EXPECT_EQ (w.find ("Loose")->rating, 2);
    EXPECT_EQ (w.find ("Loose")->key, w.root.getChildFile ("Loose.olp").getFullPathName());
    EXPECT_EQ (w.find ("Low")->key, "Kit 2/Cat/Deep/Low.olp");

    EXPECT_EQ (bankNames (s), juce::StringArray ({ "All Presets=4", "Favorites=0", "Kit 2=2", "Kit 10=1", "Factory=1" }));
    EXPECT_EQ (s.selectedBank, "All Presets");   // chosen while the lists were still empty
    EXPECT_EQ (s.statusText, "4 presets");
}

TEST (PresetScanner, SkipsExcludedWorkingAndLinkedFoldersAndLinkedFilesButNotHiddenOnes)
{
    PresetWorld w;
    w.addPreset ("Bank/In.olp");
    w.addPreset ("patterns/P.olp");
    w.addPreset (".corvel-Bank.backup/Old.olp");
    w.addPreset (".corvel-Bank.importing/New.olp");
    w.addPreset (".git/Hidden.olp");
    w.addPreset ("Bank/Caps.OLP");
    w.root.getChildFile ("Bank/x.olp.bak").replaceWithText ("<a/>");
    w.outside.getChildFile ("Linked/L.olp").create();
    ASSERT_EQ (::symlink (w.outside.getChildFile ("Linked").getFullPathName().toRawUTF8(),
                          w.root.getChildFile ("LinkBank").getFullPathName().toRawUTF8()), 0);

    // Links to preset files are not followed either: one leading outside, one dangling, one to a
    // preset inside the folder.
    w.outside.getChildFile ("Far.olp").replaceWithText ("<a/>");
    ASSERT_EQ (::symlink (w.outside.getChildFile ("Far.olp").getFullPathName().toRawUTF8(),
                          w.root.getChildFile ("Bank/Far.olp").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (w.outside.getChildFile ("Gone.olp").getFullPathName().toRawUTF8(),
                          w.root.getChildFile ("Bank/Gone.olp").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (w.root.getChildFile ("Bank/In.olp").getFullPathName().toRawUTF8(),
                          w.root.getChildFile ("Bank/Again.olp").getFullPathName().toRawUTF8()), 0);

    w.store->setExcludedFolders ({ "Patterns", "  " }, false);
    w.scan();

    juce::StringArray names;
    for (const auto& p : w.store->presets)
        names.add (p.name);

    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Caps", "Hidden", "In" }));

    for (const auto& row : w.store->bankList)
        EXPECT_FALSE (row.name.startsWith (".corvel-")) << row.name;

    EXPECT_EQ (w.store->buildRootSignature(), w.root.getFullPathName() + "||Factory|folders|editable;exclude=Patterns");
}

TEST (PresetScanner, SecondScanIsACheckUntilAFileChanges)
{
    PresetWorld w;
    const auto file = w.addPreset ("Bank/A.olp");
    w.addPreset ("Bank/B.olp");
    w.scan();
    ASSERT_EQ (w.store->presets.size(), 2);

    w.store->rescanPresets();
    EXPECT_EQ (w.store->statusText, "Checking presets...");
    EXPECT_EQ (w.store->presets.size(), 2);   // kept while checking
    w.store->finishScanNow();
    EXPECT_EQ (w.store->presets.size(), 2);
    EXPECT_EQ (w.store->statusText, "2 presets");

    file.replaceWithText (file.loadFileAsString() + "\n\n");
    w.store->rescanPresets();
    w.store->finishScanNow();
    EXPECT_EQ (w.store->presets.size(), 2);
    EXPECT_TRUE (w.store->hasScanRecords);
}

TEST (PresetScanner, MissingRootsGiveAnEmptyFinishedScan)
{
    PresetWorld w;
    w.store->roots.clearQuick();
    w.store->roots.add ({ w.world.getChildFile ("Nowhere"), {}, "Factory", false, true });
    w.scan();
    EXPECT_TRUE (w.store->scanComplete);
    EXPECT_EQ (w.store->presets.size(), 0);
    EXPECT_EQ (w.store->statusText, "0 presets");
    EXPECT_EQ (w.store->selectedBank, "All Presets");
}

TEST (PresetScanner, AReplacedScanDeliversNothingMore)
{
    PresetWorld w;

    for (int i = 0; i < 300; ++i)
        w.addPreset ("Bank/P" + juce::String (i) + ".olp");

    w.store->rescanPresets();
    w.store->rescanPresets();   // replaces the first before its results are taken
    w.store->finishScanNow();
    EXPECT_EQ (w.store->presets.size(), 300);
}

TEST (PresetScanner, StopsWhileRunningAndLeavesTheListsConsistent)
{
    PresetWorld w;

    for (int i = 0; i < 500; ++i)
        w.addPreset ("Bank " + juce::String (i % 10) + "/P" + juce::String (i) + ".olp");

    w.store->rescanPresets();
    juce::Thread::sleep (2);
    w.store->stopScan();
    EXPECT_FALSE (w.store->isScanRunning());
    w.store->takeScanResults();
    EXPECT_LE (w.store->presets.size(), 500);

    w.scan();
    EXPECT_EQ (w.store->presets.size(), 500);
}
