// The save window's boxes in the real editor window of each deliverable, without a window manager,
// under openbox and under the tiling i3, at the editor's scales 1 and 2, driven by real X input
// (xdotool) and watched as a window manager watches windows:
// - a box has the editor's scale in every frame: at scale 2 its window is twice its size at scale
//   1, and once shown it never takes another width, nor asks for one in its size hints;
// - its keys are where they are drawn: one click on the key's picture answers it;
// - it floats over the editor at its own size, and the host's window keeps its size.
// Pictures of each box go to <build>/screenshots/box-*.png for people to look at.

#include "HostTestSupport.h"
#include "RealKeyboardFixture.h"
#include "TestPaths.h"
#include "TopLevelWindowWatch.h"

#include "framework/settings/GlobalSettings.h"

#include <map>

using namespace tumbalo::host;

namespace
{
class RealBoxWindow : public RealKeyboardFixture
{
protected:
    juce::String setupName() const
    {
        return juce::String (keyboardSetupName (::testing::TestParamInfo<KeyboardSetup> (GetParam(), 0))).toLowerCase();
    }
};

void savePicture (const juce::Image& picture, const juce::String& name)
{
    const auto file = juce::File (TUMBALO_SCREENSHOT_DIR).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (picture.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out)) << name;
}
std::string sizesSeen (const TopLevelWindowWatch::Record& record)
{
    juce::StringArray shown, hinted;
    for (const auto& size : record.sizesShown)
        shown.add (size.toString());
    for (const auto& size : record.sizesHinted)
        hinted.add (size.toString());
    return ("the box's window was " + shown.joinIntoString (" then ") + "; its hints asked for " + hinted.joinIntoString (" then "))
        .toStdString();
}
} // namespace

TEST_P (RealBoxWindow, EachBoxHasTheEditorsScaleFloatsAtItsOwnSizeAndAnswersAClickOnItsDrawnKey)
{
    const auto user = GlobalSettings().getPresetsFolder().getChildFile ("User");
    ASSERT_TRUE (user.createDirectory());
    ASSERT_TRUE (user.getChildFile ("Alpha.olp").replaceWithText ("<Tumbalo_SETTINGS Version=\"1\"/>"));

    struct Box
    {
        const char* title;
        const char* name;   // typed into the name field before Save: "" brings the refusal
        int keyOffset;      // the answering key's centre right of the box's middle, in the box's pixels
    };
    const Box boxes[] { { "Problem saving preset", "", 0 }, { "Overwrite Preset", "Alpha", 48 } };

    std::map<juce::String, juce::Point<int>> sizeAtScale1;
    for (const int editorScale : { 1, 2 })
    {
        SCOPED_TRACE ("editor scale " + juce::String (editorScale));
        auto tool = openEditor ({ "--editor-scale", juce::String (editorScale) });
        ASSERT_NE (tool, nullptr);
        TopLevelWindowWatch watch (tool->getDisplay());
        ASSERT_TRUE (watch.isWatching());
        ASSERT_TRUE (openSaveWindow (*tool)) << tool->getOutput() << tool->getErrors();

        const auto host = watch.topLevelOf (tool->getWindowId());
        const auto hostSize = watch.sizeOf (host);
        ASSERT_GT (hostSize.x, 0);

        for (const auto& b : boxes)
        {
            SCOPED_TRACE (b.title);
            // The name field takes the keyboard from the host's window as it is clicked; keys sent
            // before a loaded editor has handled the click would still go to the host.
            EXPECT_TRUE (tool->click (at (495, 223)));
            const auto hostHasKeys = [&] { return tool->xdotoolOutput ({ "getwindowfocus", "-f" }).trim() == juce::String (tool->getWindowId()); };
            ASSERT_TRUE (waitUntil ([&] { return ! hostHasKeys(); })) << "the name field did not take the keyboard";
            EXPECT_TRUE (keys (*tool, { "ctrl+a", "BackSpace" }));
            if (juce::String (b.name).isNotEmpty())
            {
                EXPECT_TRUE (type (*tool, b.name));
            }
            EXPECT_TRUE (tool->click (at (560, 396)));

            // Shown, with the keyboard: the box a user would answer.
            std::pair<juce::uint64, juce::Rectangle<int>> box;
            ASSERT_TRUE (waitUntil ([&] { box = tool->findShownWindow (b.title); return box.first != 0; })) << "no box showed";
            const auto boxWindow = juce::String (box.first);
            ASSERT_TRUE (waitUntil ([&] { return tool->xdotoolOutput ({ "getwindowfocus" }).trim() == boxWindow; }))
                << "the box showed without the keyboard; the X focus is on " << tool->xdotoolOutput ({ "getwindowfocus" });
            // At the size it asked for: a window manager that answers late can show it at a size
            // asked for earlier for a moment, until the box asks again.
            const auto settled = waitUntil ([&]
            {
                const auto hinted = watch.hintedSizeOf (box.first);
                return hinted.x > 0 && watch.sizeOf (box.first) == hinted;
            });
            EXPECT_TRUE (settled) << "the box's window never took the size it asked for; " << sizesSeen (watch.recordOf (box.first));
            box = tool->findShownWindow (b.title);
            const auto size = juce::Point<int> (box.second.getWidth(), box.second.getHeight());

            const auto picture = tool->capture (box.first);
            savePicture (picture, "box-" + setupName() + "-" + juce::String (b.title).toLowerCase().replaceCharacter (' ', '-')
                                      + "-x" + juce::String (editorScale));

            // Its own size, at the editor's scale: no tile, nothing JUCE's layout or the window
            // manager left it at.
            EXPECT_GE (size.x, 350 * editorScale) << "the box is narrower than any box at this scale";
            EXPECT_LE (size.x, 620 * editorScale) << "the box is wider than any box at this scale: a tile?";
            EXPECT_LE (size.y, 400 * editorScale) << "the box is taller than its text and keys: a tile?";
            if (editorScale == 1)
                sizeAtScale1[b.title] = size;
            else if (sizeAtScale1.count (b.title) != 0)
            {
                EXPECT_NEAR (size.x, 2 * sizeAtScale1[b.title].x, 2) << "not twice its size at scale 1";
                EXPECT_NEAR (size.y, 2 * sizeAtScale1[b.title].y, 2) << "not twice its size at scale 1";
            }
            EXPECT_EQ (watch.sizeOf (host), hostSize) << "the host's window changed its size for the box";

            // One click on the key where it is drawn answers the box.
            const juce::Point<int> key (size.x / 2 + b.keyOffset * editorScale, size.y - 30 * editorScale);
            EXPECT_EQ (tool->xdotool ({ "mousemove", "--sync", "--window", boxWindow, juce::String (key.x), juce::String (key.y), "click", "1" }), 0);
            const auto answered = waitUntil ([&] { return tool->findShownWindow (b.title).first == 0; });
            EXPECT_TRUE (answered) << "a click on the key's picture at " << key.toString().toStdString() << " did not answer the box; "
                                   << sizesSeen (watch.recordOf (box.first));
            if (! answered)
            {
                EXPECT_EQ (tool->xdotool ({ "key", "Escape" }), 0);
                ASSERT_TRUE (waitUntil ([&] { return tool->findShownWindow (b.title).first == 0; })) << "the box did not close";
            }

            // Once shown it never took another width, nor asked for one.
            const auto record = watch.recordOf (box.first);
            EXPECT_TRUE (record.mapped) << "the watch missed the box";
            for (const auto& shown : record.sizesShown)
            {
                EXPECT_EQ (shown.x, size.x) << "the box's window was " << shown.toString().toStdString() << " while shown";
            }
            for (const auto& hinted : record.sizesHinted)
            {
                EXPECT_EQ (hinted.x, size.x) << "the box's size hints asked for " << hinted.toString().toStdString() << " while shown";
            }
        }

        ASSERT_EQ (tool->finish(), 0) << tool->getOutput() << tool->getErrors();
    }
}

// Under i3 too: a tiling window manager floats a window only for its hints, so a box that gives
// them too late, or not at all, becomes a tile.
INSTANTIATE_TEST_SUITE_P (Deliverables, RealBoxWindow,
                          ::testing::Combine (::testing::ValuesIn (getDeliverables()),
                                              ::testing::Values (RealEditorWindow::WindowManager::none, RealEditorWindow::WindowManager::openbox,
                                                                 RealEditorWindow::WindowManager::i3)),
                          keyboardSetupName);
