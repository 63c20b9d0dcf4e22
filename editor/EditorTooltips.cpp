#include "editor/EditorTooltips.h"

namespace
{
// A look at whether the pointer is still on the window, while a tip shows.
constexpr int leaveCheckMs = 1000;
// A tip that went this recently gives way to the next control's at once, as a showing one does.
constexpr juce::uint32 followOnMs = 500;
} // namespace

/** The tip itself, drawn as the look-and-feel draws a tooltip window; the pointer passes through it. */
class EditorTooltips::Tip final : public juce::Component
{
public:
    Tip()
    {
        setAlwaysOnTop (true);
        setOpaque (true);
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
    }

    void showAt (const juce::String& newText, juce::Point<int> screenPosition)
    {
        auto* parent = getParentComponent();
        if (parent == nullptr)
            return;

        if (text != newText)
        {
            text = newText;
            repaint();
        }

        setBounds (getLookAndFeel().getTooltipBounds (text, parent->getLocalPoint (nullptr, screenPosition), parent->getLocalBounds()));
        setVisible (true);
        toFront (false);
    }

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override { getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight()); }

private:
    juce::String text;
};

EditorTooltips::EditorTooltips (juce::Component& w, int delay) : window (w), delayMs (delay)
{
    window.addMouseListener (this, true);
}

EditorTooltips::~EditorTooltips()
{
    stopTimer();
    window.removeMouseListener (this);
    tip.reset();
}

juce::Component* EditorTooltips::getShownTip() const noexcept
{
    return tip != nullptr && tip->isVisible() ? tip.get() : nullptr;
}

juce::String EditorTooltips::tipFor (juce::Component& c) const
{
    // A window (the component or one around it) that has its own tooltip window shows the tip.
    for (auto* p = &c; p != nullptr && p != &window; p = p->getParentComponent())
        for (auto* child : p->getChildren())
            if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                return {};

    // JUCE's own rule also wants one of this library's windows to have the X focus, which the
    // host's window around the editor usually keeps: the pointer over the editor is enough.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();

    return {};
}

void EditorTooltips::mouseEnter (const juce::MouseEvent& e) { pointerOn (e); }
void EditorTooltips::mouseMove (const juce::MouseEvent& e) { pointerOn (e); }

void EditorTooltips::pointerOn (const juce::MouseEvent& e)
{
    const auto moved = e.eventComponent != under.getComponent();
    under = e.eventComponent;
    pointer = e.getScreenPosition();

    const auto text = under != nullptr ? tipFor (*under) : juce::String();
    const auto following = getShownTip() != nullptr || juce::Time::getApproximateMillisecondCounter() - hiddenAtMs < followOnMs;

    if (text.isEmpty())
        hide();
    else if (following && (moved || getShownTip() == nullptr || text != tip->getText()))
        show();
    else if (getShownTip() == nullptr)
        startTimer (delayMs);   // the pointer must rest this long
}

void EditorTooltips::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == under.getComponent())
    {
        under = nullptr;
        hide();
    }
}

void EditorTooltips::mouseDown (const juce::MouseEvent&)
{
    // No tip comes back until the pointer moves again.
    under = nullptr;
    hide();
    hiddenAtMs = 0;
}

void EditorTooltips::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    mouseDown (e);
}

void EditorTooltips::timerCallback()
{
    if (getShownTip() != nullptr)
    {
        if (! window.isMouseOver (true))
            hide();
        return;
    }

    stopTimer();
    if (under != nullptr)
        show();
}

void EditorTooltips::show()
{
    const auto text = under != nullptr ? tipFor (*under) : juce::String();
    if (text.isEmpty())
        return hide();

    if (tip == nullptr)
    {
        tip = std::make_unique<Tip>();
        window.addChildComponent (*tip);
    }

    tip->showAt (text, pointer);
    startTimer (leaveCheckMs);
}

void EditorTooltips::hide()
{
    stopTimer();
    if (getShownTip() == nullptr)
        return;

    tip->setVisible (false);
    hiddenAtMs = juce::Time::getApproximateMillisecondCounter();
}
