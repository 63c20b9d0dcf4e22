#include "editor/StepsWindow.h"

#include "resources/ArtworkResources.h"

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
        auto* button = numberButtons.add (new juce::ImageButton (juce::String (j + 1)));
        addAndMakeVisible (button);
        button->setBounds (firstNumberX + numberPitch * j, 0, numberWidth, numberHeight);
        button->setClickingTogglesState (true);
        button->addListener (this);
        button->setInterceptsMouseClicks (false, false);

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

    for (int j = numberButtons.size(); --j >= 0;)
        numberButtons.remove (j);
}

void StepsWindow::setStepCount (int count)
{
    stepCount = juce::jlimit (1, numNumbers, count);

    for (int j = 0; j < numNumbers; ++j)
        numberButtons[j]->setToggleState (j < stepCount, juce::dontSendNotification);
}

bool StepsWindow::showPlayingStep (int step)
{
    if (step < 0 || step >= stepCount || step == indicatorStep)
        return false;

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
