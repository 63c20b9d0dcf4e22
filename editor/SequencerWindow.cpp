#include "editor/SequencerWindow.h"

#include "resources/ArtworkResources.h"

#include <algorithm>

namespace
{
juce::Image decode (const tumbalo::artwork::EmbeddedImage& image)
{
    return juce::ImageCache::getFromMemory (image.data, image.size);
}

// Columns alternate between the two colour groups every four steps.
bool isFirstColourGroup (int column) noexcept { return (column % 8) < 4; }

// x = on, . = off; the first character is step 1. Tracks in instrument order.
constexpr const char* styleTable[SequencerWindow::numStyles][SequencerWindow::numTracks] = {
    { "x.x.x.x.x.x.x.x.", "......xx......xx", "x..x....x..x....", "................", "x..x..x...x.x...", "xxxxxxxxxxxxxxxx" },
    { "x...x.x.x...x.x.", "x...x.x.x...x.x.", ".x.x.x.x.x.x.x.x", "................", "x..x..x...x.x...", "xxxxxxxxxxxxxxxx" },
    { "x.x.x.x.x.x.x.x.", "....x.......x...", "x.x....x.x.x....", "................", "x...x.x.x...x.x.", "xxxxxxxxxxxxxxxx" },
    { "x...x...x...x...", "......xx......xx", "..x.......x.....", "x.x.x.x.x.x.x.x.", "x...x.x.x...x.x.", "xxxxxxxxxxxxxxxx" },
    { "x.x.x.x.x.x.x.x.", "x...x.x.x...x.x.", "..xx......xx....", "x.x.xxx.x.x.xxx.", "x..x..x...x.x...", "xxxxxxxxxxxxxxxx" },
    { "x...x.x.x...x.x.", "......xx......xx", "..x.......x.....", "x.x.xx.xx.x.xx.x", "x...x.x.x...x.x.", "xxxxxxxxxxxxxxxx" },
    { "x..xx..xx..xx..x", "......xx......xx", "..x.......x.....", "x.x.x.xxx.x.x.xx", "x...x.x.x...x.x.", "xxxxxxxxxxxxxxxx" },
    { "x.x.x.x.x.x.x.x.", ".....x.x.....x.x", "x..x....x..x....", "................", "................", "xxxxxxxxxxxxxxxx" },
    { "x.x.x.x.x.x.x.x.", ".....x.x.....x.x", "..xx......xx....", "................", "................", "xxxxxxxxxxxxxxxx" },
};
} // namespace

const std::array<const char*, SequencerWindow::numStyles>& SequencerWindow::styleNames()
{
    static const std::array<const char*, numStyles> names { "Rumba", "Beguine", "Samba", "Mambo", "Chacha",
                                                            "Guaracha", "Afro Cuban", "Melenge", "Samba Cansion" };
    return names;
}

SequencerWindow::SequencerWindow()
{
    const auto images = tumbalo::artwork::stepImages();
    stepOffImage1 = decode (images.off1);
    stepOnImage1 = decode (images.on1);
    stepOffImage2 = decode (images.off2);
    stepOnImage2 = decode (images.on2);

    const juce::Colour transparent (0x00000000);

    for (int column = 0; column < numSteps; ++column)
    {
        const auto& on = isFirstColourGroup (column) ? stepOnImage1 : stepOnImage2;
        const auto& off = isFirstColourGroup (column) ? stepOffImage1 : stepOffImage2;

        // Top row first, as the rows are drawn.
        for (int track = numTracks - 1; track >= 0; --track)
        {
            auto* button = new juce::ImageButton();
            addAndMakeVisible (button);
            button->setBounds (firstColumnX + columnPitch * column, rowY[(size_t) track], buttonSize, buttonSize);
            button->setClickingTogglesState (true);
            button->addListener (this);
            button->setInterceptsMouseClicks (false, false);
            button->setImages (true, true, true,
                               off, 1.0f, transparent,
                               off, 1.0f, transparent,
                               on, 1.0f, transparent, 0.0f);
            stepButtons[(size_t) track].add (button);
        }
    }

    random.setSeedRandomly();
}

SequencerWindow::~SequencerWindow()
{
    for (int track = numTracks - 1; track >= 0; --track)
        stepButtons[(size_t) track].clear();
}

void SequencerWindow::setActiveSteps (int n)
{
    activeSteps = juce::jlimit (1, numSteps, n);

    for (auto& track : stepButtons)
        for (int column = 0; column < numSteps; ++column)
            track[column]->setVisible (column < activeSteps);
}

void SequencerWindow::loadStylePattern (int style)
{
    if (! juce::isPositiveAndBelow (style, numStyles))
        return;

    for (int track = 0; track < numTracks; ++track)
    {
        for (int step = 0; step < styleLength; ++step)
        {
            const bool on = styleTable[style][track][step] == 'x';
            setStep (track, step, on, juce::dontSendNotification);
            setStep (track, step + styleLength, on, juce::dontSendNotification);
        }
    }

    setActiveSteps (numSteps);
    sendChangeMessage();
}

juce::Button* SequencerWindow::getStepButton (int track, int column) const noexcept
{
    if (! juce::isPositiveAndBelow (track, numTracks) || ! juce::isPositiveAndBelow (column, numSteps))
        return nullptr;

    return stepButtons[(size_t) track][column];
}

juce::Button* SequencerWindow::findStepButtonAt (juce::Point<int> position) const noexcept
{
    // Hidden columns are found too: a press beyond the step count edits the step that will show
    // when the count grows.
    for (const auto& track : stepButtons)
        for (auto* button : track)
            if (button->getBounds().contains (position))
                return button;

    return nullptr;
}

juce::Array<juce::Button*> SequencerWindow::findStepButtonsEntered (juce::Point<int> from, juce::Point<int> to) const
{
    struct Entry
    {
        float at;   // 0 at from, 1 at to
        juce::Button* button;
    };

    juce::Array<Entry> entries;
    const auto start = from.toFloat();
    const auto travel = (to - from).toFloat();

    for (const auto& track : stepButtons)
    {
        for (auto* button : track)
        {
            // The points that round into the button: its pixels, each widened by half a pixel.
            const auto area = button->getBounds().toFloat().translated (-0.5f, -0.5f);

            // Clip the line to the area, one axis at a time (Liang-Barsky).
            float enter = 0.0f, leave = 1.0f;
            const auto clip = [&enter, &leave] (float origin, float delta, float low, float high)
            {
                if (delta == 0.0f)
                    return low <= origin && origin < high;

                auto a = (low - origin) / delta, b = (high - origin) / delta;
                if (a > b)
                    std::swap (a, b);
                enter = juce::jmax (enter, a);
                leave = juce::jmin (leave, b);
                return enter < leave;
            };

            if (! clip (start.x, travel.x, area.getX(), area.getRight())
                || ! clip (start.y, travel.y, area.getY(), area.getBottom()))
                continue;

            // A line that only grazes a corner never is over the button; the button the pointer
            // starts in is not entered again.
            if (enter > 0.0f && enter < leave)
                entries.add ({ enter, button });
        }
    }

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.at < b.at; });

    juce::Array<juce::Button*> entered;
    for (const auto& entry : entries)
        entered.add (entry.button);
    return entered;
}

void SequencerWindow::randomizeTrack (int track)
{
    if (! juce::isPositiveAndBelow (track, numTracks))
        return;

    for (int column = 0; column < numSteps; ++column)
        setStep (track, column, random.nextBool(), juce::dontSendNotification);

    sendChangeMessage();
}

void SequencerWindow::clearTrack (int track)
{
    if (! juce::isPositiveAndBelow (track, numTracks))
        return;

    for (int column = 0; column < numSteps; ++column)
        setStep (track, column, false, juce::dontSendNotification);

    sendChangeMessage();
}

void SequencerWindow::setStep (int track, int column, bool on, juce::NotificationType notification)
{
    if (auto* button = getStepButton (track, column))
        button->setToggleState (on, notification);
}

bool SequencerWindow::getStep (int track, int column) const noexcept
{
    if (auto* button = getStepButton (track, column))
        return button->getToggleState();

    return false;
}

void SequencerWindow::toggle (juce::Button& button)
{
    // Synchronous, unlike juce::Button::triggerClick: the step has flipped when the gesture
    // returns, so a fast drag can never queue clicks that land after the owner has read the grid.
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

void SequencerWindow::mouseDown (const juce::MouseEvent& event)
{
    lastPointerPosition = event.getPosition();
    lastTriggeredButton = findStepButtonAt (lastPointerPosition);

    if (lastTriggeredButton != nullptr)
        toggle (*lastTriggeredButton);
}

void SequencerWindow::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    // The events of a quick swipe lie far apart: every button on the way between them is entered.
    for (auto* button : findStepButtonsEntered (lastPointerPosition, position))
        toggle (*button);

    lastPointerPosition = position;
    lastTriggeredButton = findStepButtonAt (position);
}

void SequencerWindow::mouseUp (const juce::MouseEvent&)
{
    lastTriggeredButton = nullptr;
}

void SequencerWindow::buttonClicked (juce::Button*)
{
    sendChangeMessage();
}
