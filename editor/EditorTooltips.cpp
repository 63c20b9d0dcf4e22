#include "editor/EditorTooltips.h"

class EditorTooltips::Tips final : public juce::TooltipWindow
{
public:
    Tips (EditorTooltips& o, int delayMs) : juce::TooltipWindow (&o.window, delayMs), leaveCheck (o)
    {
        leaveCheck.startTimer (LeaveCheck::intervalMs);
    }

    juce::String getTipFor (juce::Component& c) override
    {
        // A window (the component or one around it) that has its own tooltip window shows the tip.
        for (auto* p = &c; p != nullptr && p != getParentComponent(); p = p->getParentComponent())
            for (auto* child : p->getChildren())
                if (child != this && dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                    return {};

        // JUCE's own rule also wants one of this library's windows to have the X focus, which the
        // host's window around the editor usually keeps: the pointer over the editor is enough.
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
            return {};

        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            return client->getTooltip();

        return {};
    }

private:
    /** The leaving event does not always come (a pointer warped away, or moved while another window
        holds it): while the tips exist, a look four times a second notices a pointer that has gone. */
    struct LeaveCheck final : juce::Timer
    {
        static constexpr int intervalMs = 250;

        explicit LeaveCheck (EditorTooltips& o) : owner (o) {}

        void timerCallback() override
        {
            if (! owner.window.isMouseOver (true))
                owner.triggerAsyncUpdate();
        }

        EditorTooltips& owner;
    };

    LeaveCheck leaveCheck;
};

EditorTooltips::EditorTooltips (juce::Component& w, int delay) : window (w), delayMs (delay)
{
    window.addMouseListener (this, true);
}

EditorTooltips::~EditorTooltips()
{
    cancelPendingUpdate();
    window.removeMouseListener (this);
    tips.reset();
}

juce::TooltipWindow* EditorTooltips::getTooltipWindow() const noexcept
{
    return tips.get();
}

void EditorTooltips::mouseEnter (const juce::MouseEvent&)
{
    cancelPendingUpdate();

    if (tips == nullptr)
        tips = std::make_unique<Tips> (*this, delayMs);
}

void EditorTooltips::mouseExit (const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

void EditorTooltips::handleAsyncUpdate()
{
    if (! window.isMouseOver (true))
        tips.reset();
}
