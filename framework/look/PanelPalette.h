#pragma once

#include "resources/PanelColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/**
    The panel's warm dark palette for the windows drawn at run time (message and confirm boxes, the
    settings window), so that they sit on the panel like its own parts: the very colours the artwork
    generator paints the panel with (resources/PanelColours.h).
*/
namespace PanelPalette
{
using namespace ::PanelColours;

/** Gives a text field's colours (on a component or a look-and-feel, anything with setColour): light
    text in a dark well with a dark edge, amber selection, caret and focused edge. */
template <typename Target>
void setTextFieldColours (Target& target)
{
    target.setColour (juce::TextEditor::backgroundColourId, juce::Colour (recess));
    target.setColour (juce::TextEditor::textColourId, juce::Colour (heading));
    target.setColour (juce::TextEditor::outlineColourId, juce::Colour (plateEdge));
    target.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (amber));
    target.setColour (juce::TextEditor::highlightColourId, juce::Colour (amberDim));
    target.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (heading));
    target.setColour (juce::CaretComponent::caretColourId, juce::Colour (amber));
}

/** Gives a text button the colours of the panel's keys: a warm grey face, a dark edge, light text. */
template <typename Target>
void setKeyButtonColours (Target& target)
{
    target.setColour (juce::TextButton::buttonColourId, juce::Colour (keyTop));
    target.setColour (juce::TextButton::buttonOnColourId, juce::Colour (keyTop));
    target.setColour (juce::TextButton::textColourOffId, juce::Colour (plateEdge));
    target.setColour (juce::TextButton::textColourOnId, juce::Colour (heading));
}

/** A raised plate in the given rounded area: vertical gradient, dark outline, lit top edge. */
void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** A recessed well (a field's background): dark fill, outline amber while focused. */
void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, bool focused);

/** A key of the panel (a text button's face): face colour fading into the key's dark bottom, lit
    under the mouse, inverted while pressed, faded while disabled, edged amber while it has the
    keyboard focus so that Tab shows where it is. */
void drawKey (juce::Graphics& g, juce::Button& button, juce::Colour face, bool isHighlighted, bool isDown);

/** A key's label: the panel's regular face, at most 14 px and never over 60% of the key's height. */
juce::Font keyFont (int buttonHeight);

/** A text field's well over its whole size, lit amber while the field takes typing (the well
    carries the field's edge, so the field draws no outline of its own). */
void drawField (juce::Graphics& g, int width, int height, juce::TextEditor& field);
} // namespace PanelPalette
} // namespace corvel
