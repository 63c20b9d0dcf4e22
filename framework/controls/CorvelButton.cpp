/*
 * Implements the image button's three behaviours: flash mode sets the toggle state on at the press
 * and a timer clears it flashMs after the release, toggle mode lets clicks flip the state, and
 * parameter mode mirrors the parameter's value and adds a lock badge and a right-click menu. The
 * menu is rebuilt at each opening from the lockable, learnable, locked and learn fields, and a
 * choice comes back through the static menuItemChosen as an action message or a shared menu
 * action. The badge is a separate ImageComponent placed through LockBadge::attach, so placement
 * and visibility are redone when the parent, size, visibility or lock state changes.
 */
#include "framework/controls/CorvelButton.h"
#include "framework/controls/LockBadge.h"

#include "framework/controls/ControlMenuSupport.h"

namespace corvel
{
CorvelButton::CorvelButton()
    : juce::ImageButton (juce::String())
{
    // The badge picture is fetched once here and reused by every later placeLockIcon call.
    lockImage = controlmenu::lockBadgeImage();
    // The menu follows the button's look and feel; lookAndFeelChanged keeps it in step and the
    // destructor clears the pointer.
    popupMenu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

CorvelButton::~CorvelButton()
{
    popupMenu.setLookAndFeel (nullptr);

    // The badge can live in another component than the button, so it is taken out of whichever
    // parent holds it before the button's members are destroyed.
    if (auto* iconParent = lockIcon.getParentComponent())
        iconParent->removeChildComponent (&lockIcon);
}

void CorvelButton::setButtonImages (const juce::Image& normal, const juce::Image& down, bool applySize, float opacity)
{
    // Normal, over and down images in that order; the over image is empty and no overlay colour is
    // used. A hit-test alpha threshold of 0 makes the whole bounds clickable, whatever the
    // pictures' transparency.
    setImages (true, true, true,
               normal, opacity, juce::Colours::transparentBlack,
               juce::Image(), opacity, juce::Colours::transparentBlack,
               down, opacity, juce::Colours::transparentBlack,
               0.0f);

    // These remembered sizes are what setImageDivisor later divides; an invalid image gives 0 x 0.
    imageWidth = normal.isValid() ? normal.getWidth() : 0;
    imageHeight = normal.isValid() ? normal.getHeight() : 0;

    if (applySize)
        setBounds (getX(), getY(), imageWidth, imageHeight);
}

void CorvelButton::setup (const juce::Image& normal, const juce::Image& down, int x, int y, juce::Button::Listener* listener)
{
    // The 50 x 50 bounds only place the button; setImages was told to resize it to the normal
    // image.
    setBounds (x, y, 50, 50);
    setButtonImages (normal, down, false, 1.0f);

    if (listener != nullptr)
        addListener (listener);

    // The click reaches listeners at the press, not the release; with no toggling on click, the
    // down picture is driven by mouseDown and the timer instead.
    setTriggeredOnMouseDown (true);
    setClickingTogglesState (false);
}

void CorvelButton::setupWithParameter (juce::AudioProcessorParameter* p, const juce::Image& normal, const juce::Image& down, int x, int y)
{
    setBounds (x, y, 50, 50);
    setButtonImages (normal, down, false, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);

    if (p != nullptr)
    {
        attachLockIcon();
        parameter = p;
        // Normalised values above 0.5 count as on: 0.6 turns it on, exactly 0.5 leaves it off.
        setToggleState (p->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (p->getName (50));
    }
    else
    {
        parameter = nullptr;
    }

    // Size is set again from the remembered picture size, after the badge was placed at the
    // earlier bounds.
    setBounds (x, y, imageWidth, imageHeight);
    popupMenu.setLookAndFeel (&getLookAndFeel());
}

void CorvelButton::attachLockIcon()
{
    // The flag must be set before placing, since the visibility rule requires lockable.
    lockable = true;
    placeLockIcon();
}

void CorvelButton::placeLockIcon()
{
    const auto origin = LockBadge::attach (lockIcon, *this, lockImage);
    // The badge is 13 x 13, two pixels in from the origin that LockBadge::attach returns; an
    // origin of (100, 40) puts it at (102, 42).
    lockIcon.setBounds (juce::Rectangle<int> (lockIconSize, lockIconSize) + origin + juce::Point<int> (2, 2));
    applyLockIconVisibility();
}

void CorvelButton::applyLockIconVisibility()
{
    // Visible only while the button itself shows and is both lockable and locked.
    lockIcon.setVisible (isVisible() && lockable && locked);
}

void CorvelButton::setLockable (bool shouldBeLockable)
{
    // Not lockable counts as locked, with the badge hidden.
    if (! shouldBeLockable)
    {
        lockable = false;
        locked = true;
        lockIcon.setVisible (false);
        return;
    }

    attachLockIcon();
}

void CorvelButton::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;

    // For a non-lockable button only the flag changes; otherwise visibilityChanged re-applies the
    // full rule, so a hidden button keeps its badge hidden even when locked.
    if (lockable)
    {
        lockIcon.setVisible (locked);
        if (locked)
            lockIcon.toFront (false);
        visibilityChanged();
    }
}

void CorvelButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void CorvelButton::updateFromParameter()
{
    // Same 0.5 threshold as setup; no notification, so a poll never looks like a user click to
    // listeners.
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

void CorvelButton::setImageDivisor (int divisor)
{
    // The divisor is clamped to 1..3: a 60 x 40 picture with divisor 2 gives 30 x 20, and divisor
    // 5 becomes 3 and gives 20 x 13 by integer division.
    imageDivisor = juce::jlimit (1, 3, divisor);
    setBounds (getX(), getY(), imageWidth / imageDivisor, imageHeight / imageDivisor);

    // The button's corner may have moved, so the badge is placed again.
    if (lockable)
        placeLockIcon();
}

void CorvelButton::updatePopupMenu()
{
    popupMenu.clear();
    const auto iconColour = findColour (juce::Label::textColourId);

    // Learnable: lock items in a submenu (only when lockable), then the learn submenu. Lockable
    // only: lock items flat at the top level. Neither: the menu stays empty, and mouseDown then
    // never shows it.
    if (learnable)
    {
        if (lockable)
        {
            juce::PopupMenu lockMenu;
            controlmenu::addLockItems (lockMenu, locked, iconColour);
            popupMenu.addSubMenu ("Parameter Lock", lockMenu, true);
            popupMenu.addSeparator();
        }

        juce::PopupMenu learnMenu;
        controlmenu::addLearnItems (learnMenu, midiLearnState, midiLearnCC);
        popupMenu.addSubMenu ("MIDI Learn", learnMenu, true);
        popupMenu.addSeparator();
    }
    else if (lockable)
    {
        controlmenu::addLockItems (popupMenu, locked, iconColour);
    }
}

void CorvelButton::showPopupMenu()
{
    // Runs before the rebuild so the learn items read an up-to-date state.
    if (onMenuOpening)
        onMenuOpening();

    updatePopupMenu();
    // Asynchronous: the choice arrives later in the static menuItemChosen, which JUCE calls with a
    // null button if the button was deleted meanwhile.
    popupMenu.showMenuAsync (juce::PopupMenu::Options()
                                 .withTargetComponent (this)
                                 .withMousePosition()
                                 .withStandardItemHeight (24),
                             juce::ModalCallbackFunction::forComponent (menuItemChosen, this));
}

void CorvelButton::menuItemChosen (int result, CorvelButton* button)
{
    if (button != nullptr)
        button->menuItemChosen (result);
}

void CorvelButton::menuItemChosen (int result)
{
    using namespace controlmenu;

    switch (result)
    {
        // The badge is updated first, then the owner is told so it can update its lock list.
        case lockItem:
            setLocked (true);
            sendActionMessage (lockParameterUpdate);
            break;
        case unlockItem:
            setLocked (false);
            sendActionMessage (lockParameterUpdate);
            break;
        default:
            // Every other result, learn items included, goes to the shared handler with this
            // button's learn state.
            applySharedItem (result, midiLearnState, *this);
            break;
    }
}

void CorvelButton::mouseDown (const juce::MouseEvent& e)
{
    // The event's own modifiers are the state of the press that X reported; a real-time query
    // could already see a later state.
    const auto mods = controlmenu::withHandedness (e.mods, leftHandedMouse);

    // A menu press never reaches ImageButton, so it neither clicks nor toggles.
    if (controlmenu::isMenuClick (mods))
    {
        if (lockable || learnable)
            showPopupMenu();
        return;
    }

    // Flash mode: the down picture shows from the press on; the click itself is sent by the base
    // press handling.
    if (! getClickingTogglesState())
        setToggleState (true, juce::dontSendNotification);

    juce::ImageButton::mouseDown (e);
}

void CorvelButton::mouseUp (const juce::MouseEvent& e)
{
    // The release is judged as the press was: a left-handed right press is a click, and its
    // flash must end too.
    if (! controlmenu::isMenuClick (controlmenu::withHandedness (e.mods, leftHandedMouse)) && ! getClickingTogglesState())
        startTimer (flashMs);

    juce::ImageButton::mouseUp (e);
}

void CorvelButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    // Stopping here makes the timer fire once per release.
    stopTimer();
}

void CorvelButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto dy = (double) wheel.deltaY;
    const auto dx = (double) wheel.deltaX;
    bool turnOn;

    // Wheel up or left turns it on, down or right off, with dy checked first: dy 0.2 with dx 0.5
    // turns it on. Movements within 0.01 on both axes are ignored.
    if (dy > 0.01)
        turnOn = true;
    else if (dx < -0.01)
        turnOn = true;
    else if (dy < -0.01 || dx > 0.01)
        turnOn = false;
    else
        return;

    // Notification only on a real change, so further ticks in the same direction send nothing.
    if (getToggleState() != turnOn)
        setToggleState (turnOn, juce::sendNotification);
}

void CorvelButton::visibilityChanged()
{
    juce::ImageButton::visibilityChanged();
    applyLockIconVisibility();
}

void CorvelButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    popupMenu.setLookAndFeel (&getLookAndFeel());
}

void CorvelButton::parentHierarchyChanged()
{
    juce::ImageButton::parentHierarchyChanged();

    // After a reparent the badge may still sit in the old parent; it is placed again only when its
    // parent differs from the button's.
    if (lockable && getParentComponent() != nullptr && lockIcon.getParentComponent() != getParentComponent())
        placeLockIcon();
}
} // namespace corvel
