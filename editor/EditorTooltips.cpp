#include "editor/EditorTooltips.h"

class EditorTooltips::Tips final : public juce::TooltipWindow
{
public:
    Tips (juce::Component& parent, int delayMs) : juce::TooltipWindow (&parent, delayMs) {}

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
        tips = std::make_unique<Tips> (window, delayMs);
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
