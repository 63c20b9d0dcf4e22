// A brightness or contrast change re-renders the image store's pictures and rebuilds the controls
// with them: how long the user waits from the change until the whole editor has been drawn again,
// at scale 1 and 2 (the pass itself does not depend on the scale; drawing does).

#include <benchmark/benchmark.h>

#include "editor/TumbaloProcessorEditor.h"
#include "processor/TumbaloAudioProcessor.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void BM_BrightnessChangeUntilRedrawn (benchmark::State& state)
{
    const auto scale = (int) state.range (0);
    TumbaloAudioProcessor processor;
    std::unique_ptr<TumbaloProcessorEditor> editor (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
    editor->setSize (915 * scale, 585 * scale);
    auto& window = editor->getPluginWindow();
    juce::Image screen (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
    int round = 0;

    for (auto _ : state)
    {
        processor.brightness = (++round % 2 == 0) ? 0.2f : -0.2f;
        window.updateGraphics();
        while (window.graphicsPending)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);

        juce::Graphics g (screen);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (screen.getPixelAt (10, 10));
    }

    processor.brightness = 0.0f;
    window.updateGraphics();
    while (window.graphicsPending)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace

BENCHMARK (BM_BrightnessChangeUntilRedrawn)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime();
