// The preset drop-down lists the whole presets tree synchronously on the message thread whenever its
// menu is rebuilt, and a knob copies one filmstrip frame per paint: how long each takes.

#include <benchmark/benchmark.h>

#include "framework/controls/ComboboxSubmenu.h"
#include "framework/controls/CorvelKnob.h"
#include "framework/look/SharedData.h"

namespace
{
// A presets tree of banks, each with categories of presets.
juce::File makePresetTree (int banks, int categories, int presetsPerCategory)
{
    auto root = juce::File::createTempFile ("tumbalo-bench-presets");
    for (int b = 0; b < banks; ++b)
        for (int c = 0; c < categories; ++c)
        {
            auto folder = root.getChildFile ("Bank " + juce::String (b)).getChildFile ("Category " + juce::String (c));
            folder.createDirectory();
            for (int p = 0; p < presetsPerCategory; ++p)
                folder.getChildFile ("Preset " + juce::String (p) + ".olp").create();
        }
    return root;
}

void BM_DropDownRebuild (benchmark::State& state)
{
    const auto banks = (int) state.range (0);
    const auto root = makePresetTree (banks, 5, 20);
    corvel::ComboboxSubmenu box;
    box.setRootFolder (root.getFullPathName());

    for (auto _ : state)
        box.refreshMenu (false);

    state.SetLabel (juce::String (box.itemPaths.size()).toStdString() + " presets in " + std::to_string (banks * 6) + " folders");
    root.deleteRecursively();
}

void BM_KnobPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    SharedData store;
    corvel::CorvelKnob knob;
    knob.setup (nullptr, store.getImage (1), 65, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    juce::Image target (juce::Image::ARGB, (int) ((float) knob.getWidth() * scale), (int) ((float) knob.getHeight() * scale), true);
    double value = 0.0;

    for (auto _ : state)
    {
        value = value >= 1.0 ? 0.0 : value + 0.0157;
        knob.setValue (value, juce::dontSendNotification);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        knob.paint (g);
        benchmark::DoNotOptimize (target.getPixelAt (10, 10));
    }
}
} // namespace

BENCHMARK (BM_DropDownRebuild)->Arg (1)->Arg (10)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KnobPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
