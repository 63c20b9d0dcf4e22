/*
 * Builds the step-count strip: 32 number buttons and an indicator frame, none of which take mouse
 * clicks, so the strip's own mouse handlers turn a press or a drag onto a number into a new count.
 * Setting a count lights numbers 1..count through their toggle state. Only a mouse-set count also
 * broadcasts a change message; setStepCount alone stays silent. showPlayingStep moves the
 * indicator one numberPitch per step.
 */
#include "editor/StepsWindow.h"

#include "resources/ArtworkResources.h"

namespace
{
constexpr juce::uint32 litGround = 0xff424140, litDigits = 0xffffffff;
constexpr juce::uint32 unlitGround = 0xff2d2c2b, unlitDigits = 0xffadadad;

juce::Font numberFont()
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansBold_ttf,
                                                                          (size_t) BinaryData::OpenSansBold_ttfSize);
    // Open Sans digits stand about 0.52 of the font height: digits 7 design pixels high.
    return juce::Font (typeface).withHeight (13.4f);
}

/** A step number. Its pictures are the number as the artwork draws it; on screen the digits are
    drawn as text at paint time, so they stay sharp at every scale of the window. */
class NumberButton final : public juce::ImageButton
{
public:
    // The name is the number as text: paintButton draws it, and apply parses it back into the
    // count.
    explicit NumberButton (int number) : juce::ImageButton (juce::String (number)) {}

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        // The toggle state, set by setStepCount, picks the lit or unlit colours; the button's
        // images are never drawn here.
        const bool lit = getToggleState();
        g.fillAll (juce::Colour (lit ? litGround : unlitGround));
        g.setColour (juce::Colour (lit ? litDigits : unlitDigits));
        g.setFont (numberFont());
        g.drawText (getName(), getLocalBounds().toFloat().translated (0.0f, 0.5f), juce::Justification::centred, false);
    }
};
} // namespace

StepsWindow::StepsWindow()
{
    const auto& images = tumbalo::artwork::stepNumberImages();

    for (size_t i = 0; i < numberImages.size(); ++i)
        numberImages[i] = juce::ImageCache::getFromMemory (images[i].data, images[i].size);

    const auto indicatorData = tumbalo::artwork::stepIndicatorImage();
    indicatorImage = juce::ImageCache::getFromMemory (indicatorData.data, indicatorData.size);

    const juce::Colour transparent (0x00000000);

    for (int j = 0; j < numNumbers; ++j)
    {
        auto* button = numberButtons.add (new NumberButton (j + 1));
        addAndMakeVisible (button);
        // Button j sits numberPitch * j past firstNumberX, so a point maps back to its number by
        // bounds alone.
        button->setBounds (firstNumberX + numberPitch * j, 0, numberWidth, numberHeight);
        button->setClickingTogglesState (true);
        button->addListener (this);
        // Clicks fall through to the strip, so one press can drag across many numbers and reach
        // mouseDrag.
        button->setInterceptsMouseClicks (false, false);

        // Lit pictures fill slots 0..31 and unlit ones 32..63, hence the array of 2 * numNumbers.
        const auto& on = numberImages[(size_t) j];
        const auto& off = numberImages[(size_t) (numNumbers + j)];
        button->setImages (true, true, true, off, 1.0f, transparent, off, 1.0f, transparent, on, 1.0f, transparent, 0.0f);
    }

    indicator.setName ("indicator");
    addAndMakeVisible (indicator);
    indicator.setBounds (firstNumberX - 1, 0, indicatorWidth, indicatorHeight);
    indicator.setClickingTogglesState (true);
    indicator.addListener (this);
    indicator.setInterceptsMouseClicks (false, false);
    indicator.setImages (true, true, true, indicatorImage, 1.0f, transparent, indicatorImage, 1.0f, transparent,
                         indicatorImage, 1.0f, transparent, 0.0f);
}

StepsWindow::~StepsWindow()
{
    removeChildComponent (&indicator);

    // Removing from the back lets the OwnedArray delete each button.
    for (int j = numberButtons.size(); --j >= 0;)
        numberButtons.remove (j);
}

void StepsWindow::setStepCount (int count)
{
    // A count of 40 becomes 32, and 0 becomes 1.
    stepCount = juce::jlimit (1, numNumbers, count);

    for (int j = 0; j < numNumbers; ++j)
        numberButtons[j]->setToggleState (j < stepCount, juce::dontSendNotification);
}

bool StepsWindow::showPlayingStep (int step)
{
    // indicatorStep starts at noIndicatorStep, so the first valid step always moves the frame; a
    // repeated step returns false.
    if (step < 0 || step >= stepCount || step == indicatorStep)
        return false;

    // Step 3 lands at firstNumberX - 1 + 3 * numberPitch, the same offset used for the buttons.
    indicator.setBounds (firstNumberX - 1 + numberPitch * step, 0, indicatorWidth, indicatorHeight);
    indicatorStep = step;
    return true;
}

juce::Button* StepsWindow::findNumberButtonAt (juce::Point<int> position) const noexcept
{
    for (auto* button : numberButtons)
        if (button->getBounds().contains (position))
            return button;

    return nullptr;
}

void StepsWindow::apply (juce::Button& button)
{
    // A button named "5" sets the count to 5.
    setStepCount (button.getName().getIntValue());
    sendChangeMessage();
}

void StepsWindow::mouseDown (const juce::MouseEvent& event)
{
    lastNumberButton = findNumberButtonAt (event.getPosition());

    if (lastNumberButton != nullptr)
        apply (*lastNumberButton);
}

void StepsWindow::mouseDrag (const juce::MouseEvent& event)
{
    auto* button = findNumberButtonAt (event.getPosition());

    // Staying on one number sends nothing more; crossing a gap clears lastNumberButton, so coming
    // back to the same number applies it again.
    if (button != nullptr && button != lastNumberButton)
        apply (*button);

    lastNumberButton = button;
}

void StepsWindow::mouseUp (const juce::MouseEvent&)
{
    lastNumberButton = nullptr;
}

void StepsWindow::buttonClicked (juce::Button*)
{
    sendChangeMessage();
}
