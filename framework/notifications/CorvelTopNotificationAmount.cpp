/*
 * Paints the bell's count badge as a rounded box holding the count, and lets every mouse click
 * fall through to what lies beneath.
 */
#include "framework/notifications/CorvelTopNotificationAmount.h"

#include "framework/look/CorvelLookAndFeel.h"

namespace corvel
{
CorvelTopNotificationAmount::CorvelTopNotificationAmount()
{
    setInterceptsMouseClicks (false, false);
}

CorvelTopNotificationAmount::~CorvelTopNotificationAmount() = default;

void CorvelTopNotificationAmount::paint (juce::Graphics& g)
{
    // A zero or negative count leaves the badge fully transparent.
    if (count <= 0)
        return;

    g.setColour (fillColour);
    g.fillRoundedRectangle (getLocalBounds().reduced (1).toFloat(), (float) cornerSize);

    g.setColour (textColour);
    g.setFont (CorvelLookAndFeel::regularFont (12.0f));
    g.drawText (juce::String (count), getLocalBounds().reduced (2), juce::Justification::centred, true);
}
} // namespace corvel
