#pragma once

#include "framework/controls/CorvelKnob.h"

namespace corvel
{
/** The value popup of popup mode 1: a juce::BubbleComponent with an arrow towards the knob. Its
    hide timer deletes it (the knob makes a new one for the next showing). */
class CorvelKnob::PopupDisplayComponent : public juce::BubbleComponent,
                                          public juce::Timer
{
public:
    explicit PopupDisplayComponent (CorvelKnob& owner);
    ~PopupDisplayComponent() override;

    void getContentSize (int& w, int& h) override;
    void paintContent (juce::Graphics& g, int w, int h) override;
    void timerCallback() override;

    CorvelKnob* owner;
    juce::Font font;
    juce::String text;
    float alpha;
};

/** The hover bubble of popup mode 2: a rounded box under the knob with the value text, faded in
    and out. It ignores the mouse. */
class CorvelKnob::CorvelBubbleKnob : public juce::Component,
                                     public juce::Timer
{
public:
    explicit CorvelBubbleKnob (CorvelKnob& owner);
    ~CorvelBubbleKnob() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    juce::ComponentAnimator animator;
    CorvelKnob* owner;
    juce::Font font;
    juce::String text;
    float alpha;
};

/** The "Edit Value" bubble: a rounded box under the knob holding a text field. Return writes the
    typed value into the parameter (inside a change gesture) and keeps the field open. */
class CorvelKnob::CorvelBubbleEditValueKnob : public juce::Component,
                                              public juce::Timer,
                                              public juce::TextEditor::Listener
{
public:
    explicit CorvelBubbleEditValueKnob (CorvelKnob& owner);
    ~CorvelBubbleEditValueKnob() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    /** Fades out over 300 ms through a proxy and hides at once. */
    void fadeOut();

    CorvelKnob* owner;
    juce::TextEditor editor;
    float alpha;
    juce::ComponentAnimator animator;
};

/** The rounded box that both bubbles draw: fill and 1-pixel outline, corner 9, inset 1. */
void paintKnobBubbleBox (juce::Graphics& g, juce::Component& bubble, const CorvelKnob& knob);
} // namespace corvel
