#include <gtest/gtest.h>

#include "editor/TumbaloProcessorEditor.h"
#include "processor/TumbaloAudioProcessor.h"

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
