// Every open menu repaints its items and an open notifications panel repaints its entries on the
// message thread: how long one paint takes at the editor's scales.

#include <benchmark/benchmark.h>

#include "framework/look/CorvelLookAndFeel.h"
#include "framework/notifications/NotificationWindow.h"
#include "framework/notifications/PluginNotifications.h"

namespace
{
void BM_MenuItemPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Image target (juce::Image::ARGB, (int) (220 * scale), (int) (26 * scale), true);
    bool highlighted = false;

    for (auto _ : state)
    {
        highlighted = ! highlighted;
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 220, 26 }, false, true, highlighted, true, true, "Factory Presets",
                                       "Shift", nullptr, nullptr);
        benchmark::DoNotOptimize (target.getPixelAt (10, 10));
    }
}

void BM_NotificationPanelPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (915, 585);
    corvel::NotificationWindow panel (300);
    window.addAndMakeVisible (panel);
    panel.setBounds (window.getLocalBounds());
    panel.setAnchor (828, 28);
    for (int i = 0; i < 3; ++i)
        panel.addNotification ("New Version Available: v.1.8." + juce::String (i),
                               "Log in to your account to download the new version.",
                               corvel::PluginNotifications::noticeLink(), "update");
    panel.showNotifications (1);
    panel.setAlpha (1.0f);

    juce::Image target (juce::Image::ARGB, (int) (915 * scale), (int) (585 * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (600, 80));
    }

    window.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (BM_MenuItemPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_NotificationPanelPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
