#pragma once

#include "TestSupport.h"
#include "wrappers/common/PendingMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tumbalo::test
{
/** Runs the message loop, as the plug-ins' loops step it, until done() or the time-out (scaled by
    giveUpMs); the time-out only guards against hanging. */
template <typename Done>
bool runMessagesUntil (Done&& done, int timeoutMs = hangBoundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) giveUpMs (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! PendingMessages::dispatchNext())
            juce::Thread::sleep (1);
    }
    return true;
}

/** Runs the message loop for a while, delivering whatever arrives, and then whatever is queued by
    then, however little of that while this thread got: what was posted before the call always arrives. */
inline void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() <= end)
        if (! PendingMessages::dispatchNext())
            juce::Thread::sleep (1);

    for (int i = 0; i < 10000 && PendingMessages::dispatchNext(); ++i)
    {
    }
}

/** Every alert box on the desktop. */
inline juce::Array<juce::AlertWindow*> openAlertWindows()
{
    juce::Array<juce::AlertWindow*> result;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            result.add (alert);
    return result;
}

inline juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == text)
                return button;
    return nullptr;
}

/** A left press at a position in the component's own coordinates. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1,
                             false);
}

inline std::pair<bool, bool> interceptsMouseClicks (const juce::Component& component)
{
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return { self, children };
}

/** Renders a component at a scale into an image, as its window would draw it. */
inline juce::Image renderComponent (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

/** Writes a picture for a person to look at into the build folder's "screenshots/framework" folder. */
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder ("framework").getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace tumbalo::test
