// The X11 declarations come with JUCE's own headers only when asked for before their first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/desktop/ModifierKeysCheck.h"

#include <algorithm>
#include <array>
#include <vector>

namespace corvel
{
namespace
{
constexpr std::array<int, 3> juceModifiers { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                             juce::ModifierKeys::altModifier };

#if JUCE_LINUX || JUCE_BSD
/** The key codes of one modifier: those X's modifier map lists for its bit. */
struct ModifierCodes
{
    unsigned int mask = 0;
    std::vector<unsigned int> codes;
};

/** Shift, Ctrl and Alt as X has them now: Alt is the modifier bit its keys are mapped to (usually Mod1). */
std::array<ModifierCodes, 3> modifierCodes (::Display* display)
{
    auto* x11 = juce::X11Symbols::getInstance();
    std::array<ModifierCodes, 3> result;
    result[0].mask = ShiftMask;
    result[1].mask = ControlMask;

    auto* mapping = x11->xGetModifierMapping (display);
    if (mapping == nullptr)
        return result;

    const auto altLeft = x11->xKeysymToKeycode (display, XK_Alt_L);
    const auto altRight = x11->xKeysymToKeycode (display, XK_Alt_R);
    const auto perModifier = mapping->max_keypermod;

    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex && result[2].mask == 0; ++modifier)
        for (int key = 0; key < perModifier; ++key)
            if (const auto code = mapping->modifiermap[modifier * perModifier + key]; code != 0 && (code == altLeft || code == altRight))
                result[2].mask = 1u << modifier;

    if (result[2].mask == 0)
        result[2].mask = Mod1Mask;

    for (auto& modifier : result)
        for (int index = 0; index < 8; ++index)
            if (modifier.mask == (1u << index))
                for (int key = 0; key < perModifier; ++key)
                    if (const auto code = mapping->modifiermap[index * perModifier + key]; code != 0)
                        modifier.codes.push_back (code);

    x11->xFreeModifiermap (mapping);
    return result;
}

/** X's KeyPress event type: JUCE's headers take the name away for juce::KeyPress. */
constexpr int xKeyPressType = 2;

/** Xlib's XCheckIfEvent, which JUCE's table of X functions lacks: it shows every queued event to a
    test, and removes none while the test says no. */
using CheckIfEvent = Bool (*) (::Display*, XEvent*, Bool (*) (::Display*, XEvent*, XPointer), XPointer);

CheckIfEvent checkIfEvent()
{
    static juce::DynamicLibrary library ("libX11.so.6");
    static const auto function = (CheckIfEvent) library.getFunction ("XCheckIfEvent");
    return function;
}

/** The key codes with a press or release waiting in the queue. */
std::vector<unsigned int> queuedKeyCodes (::Display* display)
{
    std::vector<unsigned int> codes;
    auto* check = checkIfEvent();
    if (check == nullptr)
        return codes;

    XEvent unused {};
    check (display, &unused, [] (::Display*, XEvent* event, XPointer found) -> Bool
    {
        if (event->type == xKeyPressType || event->type == KeyRelease)
            reinterpret_cast<std::vector<unsigned int>*> (found)->push_back (event->xkey.keycode);
        return False;
    }, reinterpret_cast<XPointer> (&codes));

    return codes;
}
#endif
} // namespace

ModifierKeysCheck::ModifierKeysCheck()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    watch (juce::Component::getCurrentlyFocusedComponent());
}

ModifierKeysCheck::~ModifierKeysCheck()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    watch (nullptr);
}

bool ModifierKeysCheck::readAfresh()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // The replies to these requests come after every event the server sent before them, so the
    // queue looked through next holds every key event that happened before the state was read.
    ::Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int state = 0;
    if (x11->xQueryPointer (display, x11->xRootWindow (display, x11->xDefaultScreen (display)), &root, &child, &rootX, &rootY,
                            &x, &y, &state) == False)
        return false;

    const auto modifiers = modifierCodes (display);
    const auto queued = queuedKeyCodes (display);

    const auto before = juce::ModifierKeys::currentModifiers;
    auto keys = before.withOnlyMouseButtons();

    for (size_t i = 0; i < modifiers.size(); ++i)
    {
        const auto waiting = std::any_of (modifiers[i].codes.begin(), modifiers[i].codes.end(),
                                          [&queued] (auto code) { return std::find (queued.begin(), queued.end(), code) != queued.end(); });
        const auto held = waiting ? before.testFlags (juceModifiers[i]) : (state & modifiers[i].mask) != 0;
        if (held)
            keys = keys.withFlags (juceModifiers[i]);
    }

    juce::ModifierKeys::currentModifiers = keys;
    return keys != before;
#else
    return false;
#endif
}

void ModifierKeysCheck::globalFocusChanged (juce::Component* focused)
{
    // The keyboard has come to a component of ours, maybe from another window that took the
    // releases of the keys the user let go meanwhile.
    watch (focused);
    if (focused != nullptr)
        readAfresh();
}

void ModifierKeysCheck::watch (juce::Component* focused)
{
    if (watched.getComponent() == focused)
        return;

    if (auto* old = watched.getComponent())
        old->removeKeyListener (this);

    watched = focused;

    if (focused != nullptr)
        focused->addKeyListener (this);
}

bool ModifierKeysCheck::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // A key without a modifier is taken as it comes: that JUCE holds none is what the check mends.
    const auto anyHeld = std::any_of (juceModifiers.begin(), juceModifiers.end(),
                                      [&key] (int flag) { return key.getModifiers().testFlags (flag); });
    auto* peer = origin != nullptr ? origin->getPeer() : nullptr;

    if (delivering || ! anyHeld || peer == nullptr || ! readAfresh())
        return false;

    // Delivered again from the start, with the true state, to the focused component and the
    // listeners and parents after it.
    const juce::ScopedValueSetter<bool> again (delivering, true);
    peer->handleKeyPress (juce::KeyPress (key.getKeyCode(), juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                          key.getTextCharacter()));
    return true;
}
} // namespace corvel
