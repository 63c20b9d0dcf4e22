/*
 * Implements the knob's three floating components and their show and hide paths: a popup value
 * display, a read-only value bubble, and a bubble with a text field for typing a value. Each is
 * created on first use, owned by the knob through a unique_ptr, and added to a host component when
 * the knob allows it. The two bubbles fade in through their animator to popupAlpha and fade back
 * to alpha 0 from their timers. The popup display instead deletes itself from its timer. Typed
 * values reach the parameter inside a gesture through KnobParameterWriter.
 */
#include "framework/controls/CorvelKnobPopups.h"

#include "framework/controls/KnobParameterWriter.h"
#include "framework/look/CorvelLookAndFeel.h"

namespace corvel
{
void paintKnobBubbleBox (juce::Graphics& g, juce::Component& bubble, const CorvelKnob& knob)
{
    g.fillAll (juce::Colours::transparentBlack);
    // The box is inset 1 px so the 1-px outline and the 9-px rounded corners are not clipped at
    // the edges.
    const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) bubble.getWidth() - 2.0f, (float) bubble.getHeight() - 2.0f);
    g.setColour (knob.findColour (juce::BubbleComponent::backgroundColourId, false));
    g.fillRoundedRectangle (box, 9.0f);
    g.setColour (knob.findColour (juce::BubbleComponent::outlineColourId, false));
    g.drawRoundedRectangle (box, 9.0f, 1.0f);
}

//==============================================================================
CorvelKnob::PopupDisplayComponent::PopupDisplayComponent (CorvelKnob& knob)
    : owner (&knob),
      font (knob.getLookAndFeel().getSliderPopupFont (knob)),
      alpha (knob.popupAlpha)
{
    setAlwaysOnTop (true);
    setAllowedPlacement (knob.getLookAndFeel().getSliderPopupPlacement (knob));
    setLookAndFeel (&knob.getLookAndFeel());
    setAlpha (alpha);
}

CorvelKnob::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void CorvelKnob::PopupDisplayComponent::getContentSize (int& w, int& h)
{
    // The content is the text width plus 18 px of padding, and 1.6 times the font height.
    w = font.getStringWidth (text) + 18;
    h = (int) (font.getHeight() * 1.6f);
}

void CorvelKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int w, int h)
{
    g.fillAll (juce::Colours::transparentBlack);
    g.setFont (font);
    g.setColour (owner->findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1, 1.0f);
}

void CorvelKnob::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    // Hiding is deletion: the knob makes a new popup for its next showing. Nothing of this object
    // is touched after the reset.
    auto* knob = owner;
    knob->popupDisplay.reset();
}

static juce::Component* popupParentFor (CorvelKnob& knob)
{
    // Only a knob with popupInHost set gives a parent; otherwise the popup is left unparented
    // here.
    return knob.popupInHost ? knob.popupHost : nullptr;
}

CorvelKnob::PopupDisplayComponent* CorvelKnob::getPopupDisplayComponent()
{
    if (popupDisplay == nullptr)
    {
        popupDisplay = std::make_unique<PopupDisplayComponent> (*this);
        // The knob's own placement replaces the look-and-feel placement set in the constructor.
        popupDisplay->setAllowedPlacement (popupPlacement);

        if (auto* host = popupParentFor (*this))
            host->addChildComponent (*popupDisplay);
    }

    return popupDisplay.get();
}

void CorvelKnob::showPopupDisplay (bool repaintTwice)
{
    auto* popup = getPopupDisplayComponent();
    // Stopping the timer cancels a pending self-deletion before the popup is reused.
    popup->stopTimer();
    popup->setVisible (true);
    popup->text = getTextFromValue (getValue());

    // Positioning against the knob needs a parent; an unparented popup keeps its bounds.
    if (popup->getParentComponent() != nullptr)
        popup->setPosition (this, popupDistance, popupArrowSize);

    popup->repaint();
    if (repaintTwice)
        popup->repaint();
}

//==============================================================================
CorvelKnob::CorvelBubbleKnob::CorvelBubbleKnob (CorvelKnob& knob)
    : owner (&knob),
      font (knob.getLookAndFeel().getSliderPopupFont (knob)),
      alpha (knob.popupAlpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&knob.getLookAndFeel());
    // Bubbles start transparent and hidden, and alpha 0 is the test the show and hide paths use
    // for a bubble that is not out.
    setAlpha (0.0f);
    setVisible (false);
    // The bubble lets clicks through, so it never blocks the knob beneath it.
    setInterceptsMouseClicks (false, false);
}

CorvelKnob::CorvelBubbleKnob::~CorvelBubbleKnob()
{
    animator.cancelAllAnimations (false);
    setLookAndFeel (nullptr);
}

void CorvelKnob::CorvelBubbleKnob::paint (juce::Graphics& g)
{
    // bubbleHidden suppresses painting while bounds and timers carry on.
    if (owner->bubbleHidden)
        return;

    paintKnobBubbleBox (g, *this, *owner);
    g.setFont (font);
    g.setColour (owner->findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, 0, 0, getWidth(), getHeight(), juce::Justification::centred, 1, 1.0f);
}

void CorvelKnob::CorvelBubbleKnob::timerCallback()
{
    stopTimer();

    // A bubble on screen fades to 0 over 300 ms through the animator's proxy. It is then hidden
    // with alpha 0, so the next show starts a fresh fade-in.
    if (getAlpha() > 0.0f)
    {
        if (isShowing())
            animator.animateComponent (this, getBounds(), 0.0f, 300, true, 1.0, 1.0);

        setVisible (false);
        setAlpha (0.0f);
    }
}

CorvelKnob::CorvelBubbleKnob* CorvelKnob::getBubbleKnob()
{
    if (bubbleKnob == nullptr)
    {
        bubbleKnob = std::make_unique<CorvelBubbleKnob> (*this);

        if (auto* host = popupParentFor (*this))
            host->addChildComponent (*bubbleKnob);
    }

    return bubbleKnob.get();
}

void CorvelKnob::showBubbleKnob (bool quick)
{
    auto* bubble = getBubbleKnob();
    const auto t = getTextFromValue (getValue());

    // Any running animation jumps to its end first, so it cannot override the new bounds and
    // alpha.
    bubble->animator.cancelAnimation (bubble, true);
    bubble->text = t;
    const auto tw = bubble->font.getStringWidth (t);

    // The height is 1.6 times the font height plus 3; e.g. a 14-px font gives 22 + 3 = 25 px.
    bubble->setBounds (getBubbleBounds (tw, (int) (bubble->font.getHeight() * 1.6f) + 3));
    bubble->repaint();

    // Only a bubble below popup alpha is touched. One at alpha 0 fades in over 10 ms when quick or
    // 300 ms otherwise, while one mid-fade just loses its hide timer.
    if (bubble->getAlpha() < popupAlpha)
    {
        bubble->stopTimer();

        if (bubble->getAlpha() == 0.0f)
        {
            bubble->setVisible (true);
            bubble->animator.animateComponent (bubble, bubble->getBounds(), bubble->alpha, quick ? 10 : 300, false, 1.0, 1.0);
        }
    }
}

juce::Rectangle<int> CorvelKnob::getBubbleBounds (int tw, int height) const
{
    // The box is the text width plus 21, and x centres the text width plus 20 on the knob; e.g. a
    // 60-px knob and 30-px text give a 51-px box 5 px in.
    const auto width = tw + 21;
    auto x = getX() + (int) bubbleOffsetX + (getWidth() - (tw + 20)) / 2;

    // Below the knob, the bubble sits 5 px under its bottom edge plus the offset.
    if (bubblePlace == BubblePlace::belowKnob)
        return { x, getY() + getHeight() + (int) bubbleOffsetY + 5, width, height };

    // Inside the knob's own area, its bottom on the knob's bottom: whatever surrounds the knob
    // (captions, a neighbour, a section's border) stays clear at every scale.
    if (width <= getWidth())
        x = juce::jlimit (getX(), getRight() - width, x);

    // A bubble wider than the knob is not clamped and keeps its centred x.
    return { x, getBottom() - height - 1 + (int) bubbleOffsetY, width, height };
}

void CorvelKnob::hideBubbleKnob()
{
    // The bubble stays while the mouse is over the knob or any of its children.
    if (bubbleKnob == nullptr || isMouseOver (true))
        return;

    bubbleKnob->stopTimer();

    if (bubbleKnob->getAlpha() > 0.0f)
    {
        if (bubbleKnob->isShowing())
            bubbleKnob->animator.animateComponent (bubbleKnob.get(), bubbleKnob->getBounds(), 0.0f, 20, true, 1.0, 1.0);

        bubbleKnob->setVisible (false);
        bubbleKnob->setAlpha (0.0f);
    }
}

//==============================================================================
CorvelKnob::CorvelBubbleEditValueKnob::CorvelBubbleEditValueKnob (CorvelKnob& knob)
    : owner (&knob),
      alpha (knob.popupAlpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&knob.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    // The bubble itself can take focus, so focus can pass to the editor inside it.
    setWantsKeyboardFocus (true);

    addAndMakeVisible (editor);
    editor.setJustification (juce::Justification::centred);
    editor.setText ("0", false);
    editor.addListener (this);
    editor.setWantsKeyboardFocus (true);
    editor.setFont (CorvelLookAndFeel::regularFont (14.0f));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xff202020));
    // The field is the bubble: its own box would hide the bubble's rounded one.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
}

CorvelKnob::CorvelBubbleEditValueKnob::~CorvelBubbleEditValueKnob()
{
    animator.cancelAllAnimations (false);
    editor.removeListener (this);
    setLookAndFeel (nullptr);
}

void CorvelKnob::CorvelBubbleEditValueKnob::paint (juce::Graphics& g)
{
    paintKnobBubbleBox (g, *this, *owner);
}

void CorvelKnob::CorvelBubbleEditValueKnob::fadeOut()
{
    stopTimer();

    if (getAlpha() > 0.0f)
    {
        if (isShowing())
            animator.animateComponent (this, getBounds(), 0.0f, 300, true, 1.0, 1.0);

        setVisible (false);
        setAlpha (0.0f);
    }

    // The bubble is hidden even when alpha was already 0.
    setVisible (false);
}

void CorvelKnob::CorvelBubbleEditValueKnob::timerCallback()
{
    fadeOut();
}

// Text changes do nothing; the value is applied only on Return.
void CorvelKnob::CorvelBubbleEditValueKnob::textEditorTextChanged (juce::TextEditor&) {}

void CorvelKnob::CorvelBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // After Return, the field is refilled with the parameter's text for the applied value and
    // reselected, so another value can be typed straight away.
    owner->applyTypedValue (editor.getText());

    if (auto* p = owner->parameter)
        editor.setText (p->getText (p->getValue(), 12), false);

    editor.grabKeyboardFocus();
    editor.selectAll();
}

void CorvelKnob::CorvelBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape applies nothing and only schedules the fade, after 250 ms.
    startTimer (250);
}

void CorvelKnob::CorvelBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    // Losing focus also applies nothing and fades after 500 ms.
    startTimer (500);
}

CorvelKnob::CorvelBubbleEditValueKnob* CorvelKnob::getEditValueBubble()
{
    // The host is the popup host, else the knob's parent, and the bubble is added again whenever
    // its parent differs, so it follows reparenting.
    auto* host = popupHost != nullptr ? popupHost : getParentComponent();

    if (editValueBubble == nullptr)
        editValueBubble = std::make_unique<CorvelBubbleEditValueKnob> (*this);

    if (host != nullptr && editValueBubble->getParentComponent() != host)
        host->addChildComponent (*editValueBubble);

    return editValueBubble.get();
}

void CorvelKnob::showEditValueBubble()
{
    if (parameter == nullptr)
        return;

    // Knobs that can edit in place use the label editor instead of the bubble.
    if (canEditInPlace())
    {
        editInPlace();
        return;
    }

    auto* bubble = getEditValueBubble();
    const auto t = parameter->getText (parameter->getValue(), 12);
    // The width is editValueWidth when set, else the knob width, but never under 50.
    const auto w = editValueWidth > 0 ? editValueWidth : juce::jmax (50, getWidth());

    // The 28-px box sits 5 px below the knob, or with its bottom 1 px above the knob's bottom,
    // plus the offset; x centres it on the knob.
    const auto y = bubblePlace == BubblePlace::belowKnob ? getBottom() + (int) bubbleOffsetY + 5
                                                         : getBottom() - 28 - 1 + (int) bubbleOffsetY;
    bubble->setBounds (getX() + (int) bubbleOffsetX - (w - getWidth()) / 2, y, w, 28);
    bubble->editor.setBounds (0, -2, w, 28);
    bubble->editor.setText (t, false);
    bubble->repaint();

    // Unlike the read-only bubble this uses <=, so a bubble already at popup alpha also has its
    // hide timer cancelled.
    if (bubble->getAlpha() <= popupAlpha)
    {
        bubble->stopTimer();

        if (bubble->getAlpha() == 0.0f)
        {
            bubble->setVisible (true);
            bubble->animator.animateComponent (bubble, bubble->getBounds(), bubble->alpha, 300, false, 1.0, 1.0);
        }
    }

    bubble->editor.selectAll();

    // Focus is taken only when the bubble is on screen.
    if (bubble->isShowing())
        bubble->editor.grabKeyboardFocus();
}

void CorvelKnob::hideEditValueBubble (int delayMs, bool now)
{
    if (editingInPlace)
    {
        // In-place editing closes the label editor only for an immediate request; delayed requests
        // leave it open.
        if (delayMs == 0 || now)
            valueLabel.hideEditor (false);
        return;
    }

    if (editValueBubble == nullptr)
        return;

    // With now set, the bubble fades at once; otherwise it waits for the timer, with the delay
    // raised to at least 1 ms.
    if (now)
        editValueBubble->fadeOut();
    else
        editValueBubble->startTimer (juce::jmax (1, delayMs));
}

bool CorvelKnob::applyTypedValue (const juce::String& text)
{
    if (parameter == nullptr)
        return false;

    // Returns false without a parameter; otherwise returns the writer's result for the value
    // converted from the text.
    return KnobParameterWriter::writeInGesture (parameter, parameter->getValueForText (text));
}
} // namespace corvel
