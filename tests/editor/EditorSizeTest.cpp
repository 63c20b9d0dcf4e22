#include <gtest/gtest.h>

#include "OverlaySupport.h"
#include "TestSupport.h"
#include "editor/TumbaloProcessorEditor.h"
#include "framework/HostWindowSizer.h"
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
    bool askHostForEditorSize (juce::AudioProcessorEditor&, int width, int height) override
    {
        requests.push_back ({ width, height });
        return accepts;
    }

    bool accepts = true;
    std::vector<juce::Point<int>> requests;
};
} // namespace

TEST (EditorSize, ScaleIsWidthOver915LimitedToHalfAndDouble)
{
    struct Case { int width; double scale; };
    const Case cases[] = { { 915, 1.0 }, { 457, 0.5 }, { 300, 0.5 }, { 1830, 2.0 }, { 4000, 2.0 }, { 1372, 1372.0 / 915.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (TumbaloProcessorEditor::scaleForWidth (c.width), c.scale) << c.width;
}

TEST (EditorSize, StartsAtTheSavedScaleTruncatedAndWritesTheScaleBack)
{
    struct Case { double windowSize; int width, height; };
    const Case cases[] = { { 1.5, 1372, 877 }, { 1.25, 1143, 731 }, { 0.75, 686, 438 }, { 1.0, 915, 585 } };

    for (const auto& c : cases)
    {
        TumbaloAudioProcessor processor;
        processor.windowSize = c.windowSize;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_EQ (editor->getWidth(), c.width) << c.windowSize;
        EXPECT_EQ (editor->getHeight(), c.height) << c.windowSize;
        EXPECT_TRUE (editor->isResizable());

        editor->setSize (457, 292);
        EXPECT_NEAR (processor.windowSize, 0.5, 1.0e-3);
    }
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
        constrainer->checkBounds (bounds, editor->getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 457);
        EXPECT_LE (bounds.getWidth(), 1830);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 915.0 / 585.0, 0.01) << c.w << "x" << c.h;
    }
}

TEST (EditorSize, ASizeTheEditorWantsIsAskedOfTheHostFirstAndADeclinedOneChangesNothing)
{
    using Action = std::function<void (TumbaloProcessorEditor&)>;
    const auto chooseSize = [] (const char* text) -> Action
    {
        return [text] (TumbaloProcessorEditor& editor)
        {
            editor.getPluginWindow().initMorePopupMenu();
            const auto* item = tumbalo::editortest::findItem (editor.getPluginWindow().optionsMenu, text);
            ASSERT_NE (item, nullptr) << text;
            item->action();
        };
    };
    // What the corner resizer does with each step of a drag.
    const Action dragCorner = [] (TumbaloProcessorEditor& editor)
    {
        editor.getConstrainer()->setBoundsForComponent (&editor, { 0, 0, 1240, 800 }, false, false, true, true);
    };

    struct Case { const char* how; Action action; int width, height; };
    const Case cases[] {
        { "Small", chooseSize ("Small (75%)"), 686, 438 },
        { "Large", chooseSize ("Large (125%)"), 1143, 731 },
        { "corner", dragCorner, 1251, 800 },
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
            std::unique_ptr<TumbaloProcessorEditor> editor (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
            frame.addAndMakeVisible (*editor);

            c.action (*editor);

            ASSERT_EQ (frame.requests.size(), 1u);
            EXPECT_EQ (frame.requests[0], juce::Point<int> (c.width, c.height));

            const auto expectedWidth = accepts ? c.width : 915;
            EXPECT_EQ (editor->getWidth(), expectedWidth);
            EXPECT_EQ (editor->getHeight(), accepts ? c.height : 585);
            EXPECT_DOUBLE_EQ (processor.windowSize, expectedWidth / 915.0);

            // Closed at once: the size it has is what is stored.
            editor.reset();
            const auto stored = tumbalo::editortest::productSettingsXml();
            ASSERT_NE (stored, nullptr);
            EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("WindowSize"), expectedWidth / 915.0);
        }
    }
}

TEST (EditorSize, ASizeSetByTheHostJustBeforeTheEditorClosesIsStored)
{
    tumbalo::test::useFreshDataFolder();
    TumbaloAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (1372, 877);
    editor.reset();

    const auto stored = tumbalo::editortest::productSettingsXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("WindowSize"), 1372.0 / 915.0);
}

TEST (EditorSize, InAVst2HostTheSizeIsAskedThroughSizeWindowInTheHostsPixels)
{
    struct Case { const char* name; bool canSizeWindows, accepts; float hostScale; bool resized; };
    const Case cases[] {
        { "accepts", true, true, 1.0f, true },
        { "accepts at content scale 2", true, true, 2.0f, true },
        { "declines", true, false, 1.0f, false },
        { "cannot size windows", false, true, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tumbalo::test::useFreshDataFolder();

        TumbaloAudioProcessor processor;
        processor.windowSize = 1.0;
        std::unique_ptr<TumbaloProcessorEditor> editor (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setScaleFactor (c.hostScale);     // as JUCE's VST2 wrapper gives the content scale

        std::vector<juce::Point<int>> sizeRequests;
        juce::StringArray canDoQuestions;
        processor.handleVstHostCallbackAvailable ([&] (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int value, void* ptr, float)
                                                  -> juce::pointer_sized_int
        {
            if (opcode == 37)       // audioMasterCanDo
            {
                canDoQuestions.add (static_cast<const char*> (ptr));
                return c.canSizeWindows ? 1 : 0;
            }
            if (opcode == 15)       // audioMasterSizeWindow
            {
                sizeRequests.push_back ({ (int) index, (int) value });
                return c.accepts ? 1 : 0;
            }
            return 0;
        });

        EXPECT_EQ (editor->requestSize (1143, 731), c.resized);
        EXPECT_EQ (canDoQuestions, juce::StringArray ("sizeWindow"));
        if (c.canSizeWindows)
        {
            ASSERT_EQ (sizeRequests.size(), 1u);
            EXPECT_EQ (sizeRequests[0], juce::Point<int> (juce::roundToInt (1143 * c.hostScale), juce::roundToInt (731 * c.hostScale)));
        }
        else
        {
            EXPECT_TRUE (sizeRequests.empty());
        }

        EXPECT_EQ (editor->getWidth(), c.resized ? 1143 : 915);
        EXPECT_DOUBLE_EQ (processor.windowSize, c.resized ? 1143 / 915.0 : 1.0);
    }
}
