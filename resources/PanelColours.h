#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The panel's warm dark palette. The artwork generator paints the panel with it, and the windows
    drawn at run time (message and confirm boxes, the settings and pattern-name windows) take their
    colours from it, so that they sit on the panel like its own parts; both include this one
    definition.
*/
namespace PanelColours
{
inline const juce::Colour windowTop { 0xff292725 };
inline const juce::Colour windowBottom { 0xff1a1918 };
inline const juce::Colour topBarTop { 0xff1d1c1b };
inline const juce::Colour topBarBottom { 0xff161515 };
inline const juce::Colour plateTop { 0xff312f2c };
inline const juce::Colour plateBottom { 0xff262422 };
inline const juce::Colour plateEdge { 0xff0b0b0a };
inline const juce::Colour plateHighlight { 0x22ffffff };
inline const juce::Colour recess { 0xff141312 };
inline const juce::Colour recessDeep { 0xff0e0d0d };
inline const juce::Colour textShadow { 0x99000000 };
inline const juce::Colour heading { 0xffece5d8 };
inline const juce::Colour label { 0xffa69e91 };
inline const juce::Colour faint { 0xff6f695f };
inline const juce::Colour amber { 0xffe39a25 };
inline const juce::Colour amberDim { 0xff7a5418 };
inline const juce::Colour blue { 0xff2a8ac4 };
inline const juce::Colour red { 0xffd34a3a };
inline const juce::Colour keyTop { 0xff4a4743 };
inline const juce::Colour keyBottom { 0xff34322f };
inline const juce::Colour iconIdle { 0xffaaa397 };
inline const juce::Colour iconLit { 0xfff4ede1 };
} // namespace PanelColours
