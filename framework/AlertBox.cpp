// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/AlertBox.h"
#include "framework/KeyboardFocus.h"
#include "framework/XWindowTree.h"

namespace corvel
{
namespace
{
/** The component that has the keyboard as the box is made. While the window has lost the X focus
    (the click that asked for the box went to a window manager, which gave the focus to the host's
    window) JUCE counts none as focused, and it is the one the window will give the keys back to. */
juce::Component* keyboardHolder (juce::Component* associated)
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        return focused;

    if (auto* peer = associated != nullptr ? associated->getPeer() : nullptr)
        if (auto* last = peer->getLastFocusedSubcomponent(); last != &peer->getComponent())
            return last;

    return nullptr;
}

#if JUCE_LINUX || JUCE_BSD
/** The box is sized more than once before it shows, each time with a request to the window
    manager, which under load answers late: openbox then now and then leaves the window at an
    earlier, smaller size, and JUCE takes that size for the box. Its keys sit below the window's
    visible part and a click meant for them lands on the box. The window is watched until the X
    server shows it at the size the box was made, and asked for that size again while it is not. */
void keepAtItsSize (juce::Component::SafePointer<juce::Component> box, juce::Point<int> size, double started, double lastAsked)
{
    auto* b = box.getComponent();
    auto* peer = b != nullptr ? b->getPeer() : nullptr;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (peer == nullptr || display == nullptr || size.x <= 0 || size.y <= 0 || ! b->isShowing() || now - started > 5000.0)
        return;

    const auto window = (::Window) peer->getNativeHandle();
    const auto wanted = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds().withSize (size.x, size.y));
    juce::Rectangle<int> shown;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        shown = XWindowTree::screenArea (display, window, true);
    }

    if (! shown.isEmpty() && shown.getWidth() == wanted.getWidth() && shown.getHeight() == wanted.getHeight()
        && b->getWidth() == size.x && b->getHeight() == size.y)
        return;

    // Asked again only once the window shows, and not faster than a busy window manager answers.
    if (! shown.isEmpty() && now - lastAsked > 100.0)
    {
        lastAsked = now;

        // The box first, when JUCE took the smaller size for it: that also asks X. Otherwise X is
        // asked for JUCE's size, which the window does not have.
        if (b->getWidth() != size.x || b->getHeight() != size.y)
            b->setSize (size.x, size.y);
        else
            windowSystem->setBounds (window, wanted, false);
    }

    juce::Timer::callAfterDelay (50, [box, size, started, lastAsked] { keepAtItsSize (box, size, started, lastAsked); });
}
#endif
} // namespace

AlertBox::AlertBox (const juce::String& title, const juce::String& message, const juce::String& messageToShow,
                    juce::MessageBoxIconType iconType, juce::Component* associatedWith)
    : juce::AlertWindow (title, message, iconType, associatedWith),
      shownTitle (title),
      shownMessage (messageToShow),
      associated (associatedWith),
      focusedBefore (keyboardHolder (associatedWith))
{
}

AlertBox::~AlertBox() = default;

void AlertBox::fitToText (float textTop, float textLeft, float rightMargin)
{
    auto& look = getLookAndFeel();
    juce::AttributedString shownText;
    shownText.append (shownTitle, look.getAlertWindowTitleFont());
    if (shownMessage.isNotEmpty())
        shownText.append ("\n\n" + shownMessage, look.getAlertWindowMessageFont());
    shownText.setJustification (juce::Justification::topLeft);

    juce::TextLayout layout;
    layout.createLayout (shownText, juce::jmax (1.0f, (float) getWidth() - textLeft - rightMargin));

    juce::Array<juce::Button*> keys;
    int buttonHeight = 0;
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            keys.add (button);
            buttonHeight = juce::jmax (buttonHeight, button->getHeight());
        }

    // The icon (when there is one) is as tall as the text column's first 64 pixels.
    const auto contentBottom = juce::jmax (textTop + layout.getHeight(), getAlertType() != NoIcon ? 64.0f : 0.0f);
    const auto buttonsTop = (int) std::ceil (contentBottom) + buttonGap;

    setBounds (getBounds().withSizeKeepingCentre (getWidth(), buttonsTop + buttonHeight + bottomMargin));

    for (auto* button : keys)
        button->setTopLeftPosition (button->getX(), buttonsTop);

    fittedSize = { getWidth(), getHeight() };
}

void AlertBox::visibilityChanged()
{
    juce::AlertWindow::visibilityChanged();

    if (isVisible())
    {
        keepWithAssociatedWindow();
        giveFocusBackWhenAnswered();
#if JUCE_LINUX || JUCE_BSD
        const auto now = juce::Time::getMillisecondCounterHiRes();
        keepAtItsSize (this, fittedSize, now, 0.0);
#endif
    }
}

bool AlertBox::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0))
    {
        userTriedToCloseWindow();
        return true;
    }

    return juce::AlertWindow::keyPressed (key);
}

void AlertBox::keepWithAssociatedWindow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = getPeer();
    auto* owner = associated != nullptr ? associated->getPeer() : nullptr;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || owner == nullptr || peer == owner || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    const auto top = XWindowTree::topLevelWindowOf (display, (::Window) owner->getNativeHandle());
    if (top == None)
        return;

    // Set while the box is not mapped yet (its window maps right after this): a window manager
    // reads the hint when it first manages the window.
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xChangeProperty (display, (::Window) peer->getNativeHandle(), XA_WM_TRANSIENT_FOR, XA_WINDOW, 32,
                          PropModeReplace, reinterpret_cast<const unsigned char*> (&top), 1);
    x11->xFlush (display);
    transientFor = (juce::uint64) top;
#endif
}

void AlertBox::giveFocusBackWhenAnswered()
{
    // The box becomes visible once it is modal, with the caller's callback attached; a callback
    // attached after it runs before it. It runs while the box's window is still there; a window
    // manager may still give the X focus to the host's window when the box's window goes, and
    // then it is taken back.
    if (focusCallbackAttached || ! isCurrentlyModal (false))
        return;

    focusCallbackAttached = true;
    juce::ModalComponentManager::getInstance()->attachCallback (this, juce::ModalCallbackFunction::create (
        [field = focusedBefore, box = juce::Component::SafePointer<juce::Component> (this)] (int)
        {
            if (auto* f = field.getComponent())
                if (f->isShowing() && ! f->isCurrentlyBlockedByAnotherModalComponent())
                {
                    if (auto* going = box.getComponent())
                        KeyboardFocus::giveAfterWindowGoes (*f, *going);
                    else
                        KeyboardFocus::give (*f);
                }
        }));
}
} // namespace corvel
