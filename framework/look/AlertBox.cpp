// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/look/AlertBox.h"
#include "framework/desktop/KeyboardFocus.h"
#include "framework/desktop/XWindowTree.h"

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

int AlertBox::windowSizeFor (int boxPixels, float desktopScale) noexcept
{
    // As JUCE sizes a desktop component's window from its bounds.
    return desktopScale != 1.0f ? juce::roundToInt ((float) boxPixels * desktopScale) : boxPixels;
}

juce::Rectangle<int> AlertBox::fittedWindowArea (juce::ComponentPeer& peer) const
{
    // The window's size is the box's times its scale (the editor's), as JUCE sized it: a size
    // asked for in the box's own pixels would halve it at scale 2, and JUCE would then double it
    // again, back and forth.
    const auto scale = getDesktopScaleFactor();
    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (
        peer.getBounds().withSize (windowSizeFor (fittedSize.x, scale), windowSizeFor (fittedSize.y, scale)));
}

void AlertBox::visibilityChanged()
{
    // Before JUCE's own handling, which maps the window (bringing it to the front): a window
    // manager reads these when it first manages the window, and a tiling one decides then whether
    // it floats.
    if (isVisible())
        keepWithAssociatedWindow();

    juce::AlertWindow::visibilityChanged();

    if (isVisible())
    {
        giveFocusBackWhenAnswered();
        watchesRestarted = 0;
        keepAtItsSize (juce::Time::getMillisecondCounterHiRes(), 0.0);
    }
}

void AlertBox::resized()
{
    juce::AlertWindow::resized();

    // The watch ends once the window has the box's size, but a busy window manager's answer to a
    // request made before the box was fitted can still arrive after that.
    if (fittedSize.x > 0 && isShowing() && ! keepingItsSize && watchesRestarted < maximumWatchRestarts
        && (getWidth() != fittedSize.x || getHeight() != fittedSize.y))
    {
        ++watchesRestarted;
        keepAtItsSize (juce::Time::getMillisecondCounterHiRes(), 0.0);
    }
}

void AlertBox::keepAtItsSize (double started, double lastAsked)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto size = fittedSize;

    keepingItsSize = peer != nullptr && display != nullptr && size.x > 0 && size.y > 0 && isShowing() && now - started <= 5000.0;
    if (! keepingItsSize)
        return;

    const auto window = (::Window) peer->getNativeHandle();
    const auto wanted = fittedWindowArea (*peer);
    juce::Rectangle<int> shown;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        shown = XWindowTree::screenArea (display, window, true);
    }

    if (! shown.isEmpty() && shown.getWidth() == wanted.getWidth() && shown.getHeight() == wanted.getHeight()
        && getWidth() == size.x && getHeight() == size.y)
    {
        keepingItsSize = false;
        return;
    }

    // Asked again only once the window shows, and not faster than a busy window manager answers.
    if (! shown.isEmpty() && now - lastAsked > 100.0)
    {
        lastAsked = now;

        // The box first, when JUCE took the smaller size for it: that also asks X. Otherwise X is
        // asked for JUCE's size, which the window does not have.
        if (getWidth() != size.x || getHeight() != size.y)
            setSize (size.x, size.y);
        else
            windowSystem->setBounds (window, wanted, false);
    }

    juce::Timer::callAfterDelay (50, [box = juce::Component::SafePointer<AlertBox> (this), started, lastAsked]
    {
        if (box != nullptr)
            box->keepAtItsSize (started, lastAsked);
    });
#else
    juce::ignoreUnused (started, lastAsked);
#endif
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

    if (peer == nullptr || peer == owner || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    const auto window = (::Window) peer->getNativeHandle();
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // A dialog, not the normal window JUCE makes every top-level: a tiling window manager floats
    // it at its own size instead of giving it a tile beside the host's window.
    const auto windowType = x11->xInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
    const auto dialogType = x11->xInternAtom (display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x11->xChangeProperty (display, window, windowType, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (&dialogType), 1);

    const auto top = owner != nullptr ? XWindowTree::topLevelWindowOf (display, (::Window) owner->getNativeHandle()) : (::Window) None;
    if (top != None)
    {
        x11->xChangeProperty (display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*> (&top), 1);
        transientFor = (juce::uint64) top;
    }

    // The last size the window manager hears of before the window maps is the box's own. JUCE
    // sized the window more than once while the box was being made, and a busy window manager
    // could otherwise show it at one of the earlier sizes before it catches up.
    if (fittedSize.x > 0 && fittedSize.y > 0)
    {
        const auto area = fittedWindowArea (*peer);
        if (auto* hints = x11->xAllocSizeHints())
        {
            // As JUCE gives them: the size and place asked for, by the program.
            hints->flags = USSize | USPosition;
            hints->x = area.getX();
            hints->y = area.getY();
            hints->width = area.getWidth();
            hints->height = area.getHeight();
            x11->xSetWMNormalHints (display, window, hints);
            x11->xFree (hints);
        }
        x11->xResizeWindow (display, window, (unsigned int) area.getWidth(), (unsigned int) area.getHeight());
    }

    x11->xFlush (display);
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
