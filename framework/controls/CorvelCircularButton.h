#pragma once

#include "framework/controls/CorvelButton.h"

namespace corvel
{
/**
    A round, three-dimensional button drawn without images, with a small vector icon on its face:
    0 power, 1 play, 2 saturation curve, 3 dice, 4 cross; other kinds draw no icon. Clicks flip it.
    No window of the instrument uses it.

    Threads: message thread only.
*/
class CorvelCircularButton : public CorvelButton
{
public:
    CorvelCircularButton();

    void setupCircular (int x, int y, int newIconKind, juce::Button::Listener* listener, int newDiameter = 20);
    void setupCircularWithParameter (juce::AudioProcessorParameter* p, int x, int y, int newIconKind, int newDiameter = 20);
    void setDiameter (int newDiameter, bool applyNow);
    void setIconKind (int kind);
    void setCustomColour (juce::Colour colour);
    void clearCustomColour();

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    /** The diameter the button uses for a requested one: at least 18, and odd. */
    static int usableDiameter (int requested) noexcept;

    int diameter = 20;
    int iconKind = 0;
    juce::Colour customColour;
    bool useCustomColour = false;

private:
    void drawIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelCircularButton)
};
} // namespace corvel
