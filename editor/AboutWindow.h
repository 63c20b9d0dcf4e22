#pragma once

#include "framework/controls/CorvelBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/**
    The About overlay: a light rounded 240 x 300 panel in the middle of the main window with the
    maker's logo, the product name, version and build, and the credits. It does not dim the window.
    A click outside the logo closes it; clicks on the logo are counted, and from the fourth on a
    speech bubble answers the curious.

    Labels let clicks through, so a click on any text counts as a click on the window.

    Threads: message thread only.
*/
class AboutWindow : public juce::Component
{
public:
    static constexpr juce::uint32 panelColour = 0xf2d2d2d2;
    static constexpr int fadeMs = 300;
    static constexpr int openMs = 35;

    AboutWindow();
    ~AboutWindow() override;

    /** Opens the window with fresh counters; it closes after clicksToClose clicks outside the logo. */
    void show (int clicksToClose);

    /** "Version 1.7.0 (build ...)". */
    static juce::String versionText();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<juce::Drawable> logo;
    juce::Label productLabel, versionLabel;
    std::array<juce::Label, 7> creditLabels;
    corvel::CorvelBubble bubble;
    juce::ComponentAnimator animator;
    int panelWidth = 240, panelHeight = 300;
    int panelX = 1, panelY = 1;
    int closeClicks = 0;
    int clicksToClose = 1;
    int logoClicks = 0;

private:
    void updateLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
