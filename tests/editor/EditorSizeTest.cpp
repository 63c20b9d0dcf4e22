/*
 * These tests cover the editor's size, which is kept at a 915:585 ratio between 457 x 292 and 1830
 * x 1170. The size is derived from a stored window size, the height over 585, and that value is
 * written to the product's settings file. HostFrame stands in as the editor's parent and answers
 * size requests through HostWindowSizer. Vst2Host installs a VST2 host callback that answers canDo
 * and sizeWindow, and both helpers record what they were asked. Most cases start from a fresh data
 * folder and close the editor before reading the settings, so each one sees only what it stored.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "OverlaySupport.h"
#include "TestSupport.h"
#include "editor/TumbaloProcessorEditor.h"
#include "framework/host/FixedAspectSizes.h"
#include "framework/host/HostWindowSizer.h"
#include "processor/TumbaloAudioProcessor.h"

#include <functional>
#include <vector>

namespace
{
// The host's window around the editor, as a plug-in wrapper puts it there: it answers the editor's
// own size requests as told and records them.
class HostFrame final : public juce::Component,
                        public HostWindowSizer
{
public:
    // Records the request first and then answers with accepts, so a test can check both that
    // exactly one request was made and what the editor does after a refusal.
    bool askHostForEditorSize (juce::AudioProcessorEditor&, int width, int height) override
    {
        requests.push_back ({ width, height });
        return accepts;
    }

    bool accepts = true;
    std::vector<juce::Point<int>> requests;
};

std::unique_ptr<TumbaloProcessorEditor> openEditor (TumbaloAudioProcessor& processor)
{
    // createEditor returns the base type. The dynamic_cast gives null for any other editor type,
    // which the callers assert against.
    return std::unique_ptr<TumbaloProcessorEditor> (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
}

juce::Point<int> sizeOf (const juce::Component& component)
{
    return { component.getWidth(), component.getHeight() };
}

/** Chooses an item of the Window Size menu as a click would. */
void chooseWindowSize (TumbaloProcessorEditor& editor, const char* text)
{
    // The options menu has to be built before it is searched. An ASSERT in a void helper only
    // returns from the helper, so the caller carries on.
    editor.getPluginWindow().initMorePopupMenu();
    const auto* item = tumbalo::editortest::findItem (editor.getPluginWindow().optionsMenu, text);
    ASSERT_NE (item, nullptr) << text;
    item->action();
}

/** What the corner resizer does with each step of a drag to this size. */
void dragCornerTo (TumbaloProcessorEditor& editor, int width, int height)
{
    // The four flags are JUCE's isStretchingTop, Left, Bottom and Right. Only bottom and right
    // stretch, which is how a drag of the bottom-right corner moves the edges.
    editor.getConstrainer()->setBoundsForComponent (&editor, { 0, 0, width, height }, false, false, true, true);
}

/** A VST2 host's callback for the processor: whether it says it can size windows, how it answers
    audioMasterSizeWindow, and the sizes it was asked for. */
struct Vst2Host
{
    void attachTo (TumbaloAudioProcessor& processor)
    {
        processor.handleVstHostCallbackAvailable ([this] (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int value, void* ptr, float)
                                                  -> juce::pointer_sized_int
        {
            // The question string arrives through ptr. Every question is recorded, and all get the
            // same answer.
            if (opcode == 37)       // audioMasterCanDo
            {
                canDoQuestions.add (static_cast<const char*> (ptr));
                return canSizeWindows ? 1 : 0;
            }
            if (opcode == 15)       // audioMasterSizeWindow
            {
                // For sizeWindow, index carries the width and value carries the height. Any other
                // opcode gets 0.
                sizeRequests.push_back ({ (int) index, (int) value });
                return accepts ? 1 : 0;
            }
            return 0;
        });
    }

    bool canSizeWindows = true, accepts = true;
    std::vector<juce::Point<int>> sizeRequests;
    juce::StringArray canDoQuestions;
};
} // namespace

TEST (EditorSize, ScaleIsWidthOver915LimitedToHalfAndDouble)
{
    struct Case { int width; double scale; };
    // The scale is the width over 915, clamped to between 0.5 and 2. For example, 457 / 915 ≈
    // 0.4995 is raised to 0.5, and 4000 / 915 ≈ 4.37 is cut to 2.
    const Case cases[] = { { 915, 1.0 }, { 457, 0.5 }, { 300, 0.5 }, { 1830, 2.0 }, { 4000, 2.0 }, { 1372, 1372.0 / 915.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (TumbaloProcessorEditor::scaleForWidth (c.width), c.scale) << c.width;
}

TEST (EditorSize, StartsAtTheStoredSizeWithoutStoringIt)
{
    // The height is 585 times the stored size, rounded, and the width follows at the ratio.
    struct Case { double windowSize; int width, height; };
    // For example, 1.25 × 585 = 731.25 gives a height of 731, and 731 × 915 / 585 ≈ 1143.3 gives a
    // width of 1143. The last case, just under 1.25, gives the same size.
    const Case cases[] = { { 1.5, 1372, 877 }, { 1.25, 1143, 731 }, { 0.75, 687, 439 }, { 1.0, 915, 585 },
                           { 0.5, 457, 292 }, { 2.0, 1830, 1170 }, { 1.249180327868852, 1143, 731 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.windowSize);
        TumbaloAudioProcessor processor;
        processor.windowSize = c.windowSize;
        auto editor = openEditor (processor);
        EXPECT_EQ (sizeOf (*editor), juce::Point<int> (c.width, c.height));
        EXPECT_TRUE (editor->isResizable());
        EXPECT_FALSE (editor->isSaveScheduled()) << "opening is no choice of the user's";
        // Opening leaves the stored value exactly as it was.
        EXPECT_EQ (processor.windowSize, c.windowSize);

        // A size set from outside the editor stores the height over 585 and schedules a save.
        editor->setSize (1373, 878);
        EXPECT_DOUBLE_EQ (processor.windowSize, 878.0 / 585.0);
        EXPECT_TRUE (editor->isSaveScheduled());
    }
}

TEST (EditorSize, EverySizeTheUserCanMakeComesBackFromTheValueStoredForIt)
{
    TumbaloAudioProcessor processor;
    auto editor = openEditor (processor);
    const FixedAspectSizes sizes (*editor->getConstrainer());

    // Checks every height a user can reach. The size must keep the ratio whichever side is derived
    // from the other, and it must come back unchanged after the stored value is written as text
    // and parsed again.
    for (int height = 292; height <= 1170; ++height)
    {
        const auto size = sizes.sizeForHeight (height);
        // The ratio answers both ways, whichever side a host derives from the other.
        ASSERT_EQ (size.x, juce::roundToInt (height * 915.0 / 585.0)) << height;
        ASSERT_EQ (size.y, juce::roundToInt (size.x * 585.0 / 915.0)) << height;

        // Through the settings file's text, as a later process reads it.
        const auto stored = juce::jmax (0.5, TumbaloProcessorEditor::windowSizeForHeight (height));
        const auto text = juce::var (stored).toString();
        ASSERT_EQ (TumbaloProcessorEditor::sizeForWindowSize (text.getDoubleValue()), size) << height << " stored as " << text;
    }

    // Heights outside the range are clamped to the smallest and the largest size.
    EXPECT_EQ (sizes.sizeForHeight (0), juce::Point<int> (457, 292));
    EXPECT_EQ (sizes.sizeForHeight (5000), juce::Point<int> (1830, 1170));
}

TEST (EditorSize, MenuItemsAndCornerDragsReopenPixelForPixelInANewProcessor)
{
    using Action = std::function<void (TumbaloProcessorEditor&)>;
    struct Case { const char* how; Action action; int width, height; juce::String stored; };
    const Case cases[] {
        { "Small", [] (auto& e) { chooseWindowSize (e, "Small (75%)"); }, 687, 439, "0.75" },
        { "Large", [] (auto& e) { chooseWindowSize (e, "Large (125%)"); }, 1143, 731, "1.25" },
        { "Normal", [] (auto& e) { dragCornerTo (e, 700, 500); chooseWindowSize (e, "Normal (100%)"); }, 915, 585, "1.0" },
        { "corner to 1118 x 715", [] (auto& e) { dragCornerTo (e, 1118, 715); }, 1118, 715, {} },
        { "corner to 1118 x 714", [] (auto& e) { dragCornerTo (e, 1118, 714); }, 1118, 715, {} },
        { "corner to the smallest", [] (auto& e) { dragCornerTo (e, 100, 50); }, 457, 292, {} },
        { "corner to 1373 x 878", [] (auto& e) { dragCornerTo (e, 1373, 878); }, 1373, 878, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        tumbalo::test::useFreshDataFolder();
        {
            TumbaloAudioProcessor processor;
            HostFrame frame;
            auto editor = openEditor (processor);
            frame.addAndMakeVisible (*editor);
            c.action (*editor);
            EXPECT_EQ (sizeOf (*editor), juce::Point<int> (c.width, c.height));
        }

        const auto stored = tumbalo::editortest::productSettingsXml();
        ASSERT_NE (stored, nullptr);
        // Corner drags leave the stored text unchecked. Only the reopened size has to match.
        if (c.stored.isNotEmpty())
        {
            EXPECT_EQ (stored->getStringAttribute ("WindowSize"), c.stored);
        }

        // The size is reopened twice, to show that opening alone does not change what the next
        // instance reads.
        for (int process = 0; process < 2; ++process)
        {
            TumbaloAudioProcessor later;
            auto editor = openEditor (later);
            EXPECT_EQ (sizeOf (*editor), juce::Point<int> (c.width, c.height)) << "opening " << process + 1;
        }
    }
}

TEST (EditorSize, AnEditorThatOnlyOpensAndClosesLeavesTheSizeAnotherInstanceStored)
{
    tumbalo::test::useFreshDataFolder();
    // Both instances are made before the choice, so the second one still holds the older settings
    // in memory.
    TumbaloAudioProcessor first, second;     // both read the settings before the user's choice

    {
        HostFrame frame;
        auto editor = openEditor (first);
        frame.addAndMakeVisible (*editor);
        chooseWindowSize (*editor, "Large (125%)");
    }

    {
        auto editor = openEditor (second);
        // An editor that only opens must not schedule a save, or closing it would write its older
        // size over the first instance's choice.
        EXPECT_FALSE (editor->isSaveScheduled());
    }

    // A save of the second instance's other settings keeps the first one's choice too.
    second.brightness = 0.1f;
    second.saveGlobalSettings();

    const auto stored = tumbalo::editortest::productSettingsXml();
    ASSERT_NE (stored, nullptr);
    // The test expects the first instance's 1.25 to survive, even though the second instance last
    // read the settings before it.
    EXPECT_EQ (stored->getStringAttribute ("WindowSize"), "1.25");

    TumbaloAudioProcessor third;
    EXPECT_EQ (sizeOf (*openEditor (third)), juce::Point<int> (1143, 731));
}

TEST (EditorSize, ConstrainerKeepsTheAspectRatioWithinTheLimits)
{
    TumbaloAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 915.0 / 585.0, 1.0e-9);
    EXPECT_EQ (constrainer->getMinimumWidth(), 457);
    EXPECT_EQ (constrainer->getMinimumHeight(), 292);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1830);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1170);

    struct Case { int w, h; };
    for (auto c : { Case { 3000, 3000 }, Case { 100, 100 }, Case { 1000, 300 } })
    {
        juce::Rectangle<int> bounds (0, 0, c.w, c.h);
        // Oversized, undersized and off-ratio rectangles each end inside the width limits at the
        // 915:585 ratio, within 0.01.
        constrainer->checkBounds (bounds, editor->getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 457);
        EXPECT_LE (bounds.getWidth(), 1830);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 915.0 / 585.0, 0.01) << c.w << "x" << c.h;
    }
}

TEST (EditorSize, ASizeTheEditorWantsIsAskedOfTheHostFirstAndADeclinedOneChangesNothing)
{
    using Action = std::function<void (TumbaloProcessorEditor&)>;
    struct Case { const char* how; Action action; int width, height; double stored; };
    const Case cases[] {
        { "Small", [] (auto& e) { chooseWindowSize (e, "Small (75%)"); }, 687, 439, 0.75 },
        { "Large", [] (auto& e) { chooseWindowSize (e, "Large (125%)"); }, 1143, 731, 1.25 },
        { "corner", [] (auto& e) { dragCornerTo (e, 1240, 800); }, 1251, 800, 800.0 / 585.0 },
    };

    for (const auto& c : cases)
    {
        for (const bool accepts : { true, false })
        {
            SCOPED_TRACE (juce::String (c.how) + (accepts ? ", host accepts" : ", host declines"));
            tumbalo::test::useFreshDataFolder();

            TumbaloAudioProcessor processor;
            processor.windowSize = 1.0;
            HostFrame frame;
            frame.accepts = accepts;
            auto editor = openEditor (processor);
            ASSERT_NE (editor, nullptr);
            frame.addAndMakeVisible (*editor);

            c.action (*editor);

            // Whether the host accepts or not, the editor asks exactly once, and it asks for the
            // final constrained size.
            ASSERT_EQ (frame.requests.size(), 1u);
            EXPECT_EQ (frame.requests[0], juce::Point<int> (c.width, c.height));
            // On a refusal, both the size and the stored value stay at 915 x 585 and 1.0.
            EXPECT_EQ (sizeOf (*editor), accepts ? juce::Point<int> (c.width, c.height) : juce::Point<int> (915, 585));
            EXPECT_DOUBLE_EQ (processor.windowSize, accepts ? c.stored : 1.0);

            // Closed at once: the size chosen is what is stored, and a declined one stores nothing.
            editor.reset();
            const auto stored = tumbalo::editortest::productSettingsXml();
            if (accepts)
            {
                ASSERT_NE (stored, nullptr);
                EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("WindowSize"), c.stored);
            }
            else
            {
                EXPECT_TRUE (stored == nullptr || ! stored->hasAttribute ("WindowSize"));
            }
        }
    }
}

TEST (EditorSize, ASizeSetByTheHostJustBeforeTheEditorClosesIsStored)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // A size the host sets just before closing is still stored, as 877 / 585.
    editor->setSize (1372, 877);
    editor.reset();

    const auto stored = tumbalo::editortest::productSettingsXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("WindowSize"), 877.0 / 585.0);
}

TEST (EditorSize, InAVst2HostTheSizeIsAskedThroughSizeWindowInTheWrappersPixels)
{
    struct Case { const char* name; bool canSizeWindows, accepts; float hostScale; bool resized; juce::Point<int> asked; };
    const Case cases[] {
        { "accepts", true, true, 1.0f, true, { 1143, 731 } },
        { "accepts at content scale 2", true, true, 2.0f, true, { 2286, 1462 } },
        // JUCE's wrapper holds the editor in the whole pixels around its picture: 1714.5 x 1096.5.
        { "accepts at content scale 1.5", true, true, 1.5f, true, { 1715, 1097 } },
        { "declines", true, false, 1.0f, false, { 1143, 731 } },
        { "cannot size windows", false, true, 1.0f, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tumbalo::test::useFreshDataFolder();

        TumbaloAudioProcessor processor;
        processor.windowSize = 1.0;
        Vst2Host host;
        host.canSizeWindows = c.canSizeWindows;
        host.accepts = c.accepts;
        host.attachTo (processor);
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        editor->setScaleFactor (c.hostScale);     // as JUCE's VST2 wrapper gives the content scale

        // Opening the editor may already have asked questions, so the list is emptied to count
        // only the ones requestSize asks.
        host.canDoQuestions.clear();
        // requestSize asks canDo "sizeWindow" exactly once. When the host says no, it sends no
        // sizeWindow request and returns false.
        EXPECT_EQ (editor->requestSize (1143, 731), c.resized);
        EXPECT_EQ (host.canDoQuestions, juce::StringArray ("sizeWindow"));
        if (c.canSizeWindows)
        {
            ASSERT_EQ (host.sizeRequests.size(), 1u);
            EXPECT_EQ (host.sizeRequests[0], c.asked);
        }
        else
        {
            EXPECT_TRUE (host.sizeRequests.empty());
        }

        EXPECT_EQ (editor->getWidth(), c.resized ? 1143 : 915);
        // Only a resize the host carried out changes the stored value, to 731 / 585.
        EXPECT_DOUBLE_EQ (processor.windowSize, c.resized ? 731 / 585.0 : 1.0);
    }
}

TEST (EditorSize, AVst2HostThatCannotSizeItsWindowGetsNoCornerAndDisabledWindowSizeItems)
{
    for (const bool canSizeWindows : { true, false })
    {
        SCOPED_TRACE (canSizeWindows ? "sizeWindow" : "no sizeWindow");
        TumbaloAudioProcessor processor;
        Vst2Host host;
        host.canSizeWindows = canSizeWindows;
        host.attachTo (processor);
        auto editor = openEditor (processor);

        // Without sizeWindow the editor offers no way to resize: it is not resizable, it has no
        // corner component, and its three Window Size items are disabled.
        EXPECT_EQ (editor->isResizable(), canSizeWindows);
        EXPECT_EQ (editor->canChangeSize(), canSizeWindows);
        bool hasCorner = false;
        for (auto* child : editor->getChildren())
            hasCorner = hasCorner || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;
        EXPECT_EQ (hasCorner, canSizeWindows);

        editor->getPluginWindow().initMorePopupMenu();
        for (const auto* text : { "Small (75%)", "Normal (100%)", "Large (125%)" })
        {
            const auto* item = tumbalo::editortest::findItem (editor->getPluginWindow().optionsMenu, text);
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->isEnabled, canSizeWindows) << text;
        }
    }
}

TEST (EditorSize, AVst2ContentScaleTheHostDeclinesToFollowFitsTheEditorInsideWithoutStoringIt)
{
    struct Case { double stored; float from, to; bool accepts; };
    // Each case gives the stored size, a content scale that changes from one value to another, and
    // whether the host accepts the resize.
    const Case cases[] { { 1.0, 1.0f, 2.0f, false }, { 1.0, 1.0f, 1.5f, false }, { 1.25, 2.0f, 1.25f, false },
                         { 1.0, 1.0f, 2.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to) + (c.accepts ? ", accepted" : ", declined"));
        tumbalo::test::useFreshDataFolder();
        TumbaloAudioProcessor processor;
        processor.windowSize = c.stored;
        Vst2Host host;
        host.accepts = c.accepts;
        host.attachTo (processor);

        // As JUCE's wrapper does: the scale first, then the editor into a window of its picture's size.
        auto editor = openEditor (processor);
        editor->setScaleFactor (c.from);
        juce::Component wrapper;
        wrapper.addAndMakeVisible (*editor);
        const auto hostWindow = editor->getBoundsInParent();
        // The host window is fixed at the editor's picture under the first scale, and later checks
        // compare against it.
        wrapper.setSize (hostWindow.getWidth(), hostWindow.getHeight());
        const auto usersSize = sizeOf (*editor);

        // The new scale, then the wrapper puts the editor's size back, as it does.
        editor->setScaleFactor (c.to);
        editor->setSize (usersSize.x, usersSize.y);
        // Restoring the user's size under the new scale has to make the editor ask the host for a
        // new window.
        ASSERT_FALSE (host.sizeRequests.empty());

        const auto fits = [&] (juce::Point<int> size)
        {
            // Scales the size by the editor's transform to get the picture's extent in the host
            // window's pixels.
            const auto picture = juce::Rectangle<int> (size.x, size.y).transformedBy (editor->getTransform());
            return picture.getWidth() <= hostWindow.getWidth() && picture.getHeight() <= hostWindow.getHeight();
        };
        if (c.accepts)
        {
            tumbalo::editortest::pumpPendingMessages();
            EXPECT_EQ (sizeOf (*editor), usersSize);
            // When accepted, the editor keeps the user's size, and its last request equals its
            // scaled bounds.
            EXPECT_EQ (host.sizeRequests.back(), juce::Point<int> (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight()));
        }
        else
        {
            // The largest size whose picture fits: one size more would not.
            const FixedAspectSizes sizes (*editor->getConstrainer());
            // When declined, the editor shrinks to the largest ratio-keeping size whose picture
            // still fits. The size one height step larger must not fit.
            const auto isLargestFit = [&] { return fits (sizeOf (*editor)) && ! fits (sizes.sizeForHeight (editor->getHeight() + 1)); };
            EXPECT_TRUE (tumbalo::editortest::pumpMessagesUntil (isLargestFit)) << sizeOf (*editor).toString();
        }

        // Neither path stores the size or schedules a save, so the settings file is never written.
        EXPECT_EQ (processor.windowSize, c.stored);
        EXPECT_FALSE (editor->isSaveScheduled());
        editor.reset();
        EXPECT_TRUE (tumbalo::editortest::productSettingsXml() == nullptr) << "nothing is stored";
    }
}

TEST (EditorSize, InAVst2HostASizeTheWrapperRoundsUpIsPutBack)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    Vst2Host host;
    host.attachTo (processor);
    auto editor = openEditor (processor);
    editor->setScaleFactor (1.5f);

    // JUCE's wrapper maps its 1373 x 878 window back into the editor: 915.33 x 585.33, rounded up.
    editor->setSize (916, 586);
    EXPECT_EQ (sizeOf (*editor), juce::Point<int> (915, 585));
    EXPECT_FALSE (editor->isSaveScheduled());
    EXPECT_EQ (processor.windowSize, 1.0);
}
