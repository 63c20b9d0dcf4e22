#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The busy overlay over the whole plug-in window while the image store re-renders: a light veil,
    a caption with animated dots and a dashed frame. The owner shows it and starts its timer (350 ms)
    when a re-render begins, and stops the timer and hides it when the re-render has finished; hiding
    it also stops the timer, so a hidden overlay never keeps repainting. It takes no input: every
    click, drag, wheel move and key reaches the controls beneath it, so nothing the user does while it
    shows is lost.

    Threads: message thread only (the editor hides it from the image store's finished callback
    under the juce::MessageManagerLock).
*/
class LoadingOverlay : public juce::Component,
                       public juce::Timer
{
public:
    static constexpr juce::uint32 veilColour = 0xffd2d2d2;
    static constexpr juce::uint32 textColour = 0xff202020;

    LoadingOverlay();
    ~LoadingOverlay() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void visibilityChanged() override;

    /** The caption in front of the dots. */
    static juce::String getCaption();

    const juce::String& getDots() const noexcept { return dots; }

private:
    juce::String dots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingOverlay)
};
} // namespace corvel
