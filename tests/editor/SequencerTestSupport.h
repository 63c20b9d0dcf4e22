#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoopStep.h"

namespace tumbalo::test
{
/** Handles every message already waiting on the message queue. */
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Runs the message loop for about the given time, and then delivers whatever is queued by then,
    however little of that time this thread got. */
inline void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        pumpMessages();
        juce::Thread::sleep (2);
    }
    pumpMessages();
}

/** A left-button mouse event at a point of the component, as JUCE would deliver it. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position, juce::Point<int> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downPosition.toFloat(), now, 1, position != downPosition);
}

/** Presses at the first point, drags through the others and releases at the last. */
inline void pressAndDrag (juce::Component& component, std::initializer_list<juce::Point<int>> path)
{
    const auto down = *path.begin();
    component.mouseDown (mouseAt (component, down, down));

    for (auto it = path.begin() + 1; it != path.end(); ++it)
        component.mouseDrag (mouseAt (component, *it, down));

    component.mouseUp (mouseAt (component, *(path.end() - 1), down));
}

/** Counts the change messages a broadcaster delivers. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    /** Delivers what is pending and returns how many deliveries there were since the last call. */
    int take()
    {
        broadcaster.dispatchPendingMessages();
        const int n = count;
        count = 0;
        return n;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
} // namespace tumbalo::test
