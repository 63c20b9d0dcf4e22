/*
 * Binds a knob to a normalised parameter and lays it out. attachParameter resets lock and menu
 * state, sets a 0..1 range (stepped for discrete parameters) and the reset default, while
 * setPopupDisplay picks how the value is shown. placeAt sizes the knob from one filmstrip frame
 * divided by imageScale, adding a 16 px label row in popup mode 0. setup reads popupMode, so
 * setPopupDisplay must come first for the label gap and the lock menu to follow the chosen mode.
 * The owner polls through updateFromParameter, which skips while dragging so a poll never fights
 * the user's drag.
 */
#include "framework/controls/CorvelKnob.h"

#include "framework/controls/ControlMenuSupport.h"
#include "framework/controls/CorvelKnobPopups.h"

#include <cmath>

namespace corvel
{
CorvelKnob::CorvelKnob (const juce::String& name)
    : juce::Slider (name),
      labelFont (juce::Font ("CorvelKnob", 14.0f, juce::Font::plain))
{
    popupMenu.setLookAndFeel (&getLookAndFeel());
    lockImage = controlmenu::lockBadgeImage();
    valueLabel.setFont (labelFont);
    updateValueFont();
}

CorvelKnob::~CorvelKnob()
{
    // Look-and-feel pointers, listeners and the effect are cleared before the label is destroyed,
    // then the popups go, in this order, while the rest of the knob is still intact.
    popupMenu.setLookAndFeel (nullptr);
    valueLabel.setLookAndFeel (nullptr);
    valueLabel.removeListener (this);
    valueLabel.removeMouseListener (this);
    valueLabel.setComponentEffect (nullptr);

    popupDisplay.reset();
    bubbleKnob.reset();
    editValueBubble.reset();

    if (auto* iconParent = lockIcon.getParentComponent())
        iconParent->removeChildComponent (&lockIcon);
}

//==============================================================================
void CorvelKnob::setup (juce::AudioProcessorParameter* p, const juce::Image& strip, int frames, int x, int y, int sliderStyle)
{
    attachParameter (p, sliderStyle);

    useFilmstrip (false);
    setFilmstrip (strip, frames, false);

    // Mode 0 keeps a 10 px gap above the label; other modes have none.
    labelGap = popupMode == 0 ? 10.0f : 0.0f;
    placeAt (x, y, 0, 0, (int) labelGap);

    if (sliderStyle == juce::Slider::LinearHorizontal || sliderStyle == juce::Slider::LinearVertical)
    {
        const auto s = sliderStyle == juce::Slider::LinearHorizontal ? getWidth() : getHeight();
        // Linear styles drag across half their length, at least 8 px: 100 px wide gives 50 px for
        // the full range.
        setMouseDragSensitivity (juce::jmax (8, s / 2));
    }
}

void CorvelKnob::attachParameter (juce::AudioProcessorParameter* p, int sliderStyle)
{
    setParameter (p);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle ((juce::Slider::SliderStyle) sliderStyle);

    // Lock, menu and tracking are reset first, so binding a null parameter leaves neither badge
    // nor menu.
    trackedLocked = false;
    lockable = false;
    locked = false;
    lockIcon.setVisible (false);
    visibilityChanged();
    menuEnabled = false;
    lockTracking = false;

    if (p != nullptr)
    {
        // A discrete parameter with N steps gets 1 / (N - 1): 5 steps give 0.25, allowing 0, 0.25,
        // 0.5, 0.75, 1; one step or a continuous parameter gives 0, which is continuous.
        const auto interval = (p->isDiscrete() && p->getNumSteps() > 1) ? 1.0 / (p->getNumSteps() - 1) : 0.0;
        setRange (0.0, 1.0, interval);
        valueRange = getMaximum() - getMinimum();
        // Clamped into the range and set without notification, so binding never writes back to the
        // parameter.
        setValue (juce::jlimit (0.0, 1.0, (double) p->getValue()), juce::dontSendNotification);
        labelShowsValue();
        setDoubleClickReturnValue (true, juce::jlimit (0.0, 1.0, (double) p->getDefaultValue()), juce::ModifierKeys::altModifier);

        // Mode 3 (disabled, nothing shown) gets no lock badge and no menu.
        if (popupMode != 3)
        {
            lockable = true;
            placeLockIcon();
            visibilityChanged();
            menuEnabled = true;
            lockTracking = true;
        }

        setTitle (p->getName (50));
    }
    else
    {
        // Unbound knobs get a fine 0.001 step and reset to the centre.
        setRange (0.0, 1.0, 0.001);
        valueRange = getMaximum() - getMinimum();
        setValue (0.5, juce::dontSendNotification);
        labelShowsValue();
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
        setTitle ({});
    }

    // The badge ends hidden, even for a lockable knob.
    lockIcon.setVisible (false);
}

void CorvelKnob::setParameter (juce::AudioProcessorParameter* p)
{
    parameter = p;
    parameterName = p != nullptr ? p->getName (50) : juce::String();
    showNameIfIdle();
}

void CorvelKnob::setPopupDisplay (int mode, juce::Component* host)
{
    popupMode = mode;

    switch (mode)
    {
        case 0:
            setupLabel();
            // The label goes below the frame plus the gap, 16 px tall and as wide as the knob.
            valueLabel.setBounds ((int) labelX, frameHeight + (int) labelGap, getWidth(), 16);
            break;
        case 1:
        case 2:
            valueLabel.setVisible (false);
            popupHost = host;
            popupInHost = true;
            popupDistance = 10;
            // Mode 1 draws a 15 px arrow; mode 2 passes -1.
            popupArrowSize = mode == 1 ? 15 : -1;
            break;
        case 3:
            valueLabel.setVisible (false);
            popupHost = nullptr;
            setEnabled (false);
            break;
        case 4:
            popupHost = nullptr;
            popupInHost = false;
            break;
        default:
            break;
    }
}

void CorvelKnob::addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener)
{
    if (sliderListener != nullptr)
        addListener (sliderListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void CorvelKnob::updateFromParameter()
{
    // Skipped while dragging; the label is refreshed only when the value actually changed.
    if (parameter == nullptr || dragging)
        return;

    const auto v = juce::jlimit (0.0, 1.0, (double) parameter->getValue());

    if (v != getValue())
    {
        setValue (v, juce::dontSendNotification);
        labelShowsValue();
    }
}

void CorvelKnob::dismissBubble()
{
    // An in-place edit keeps the bubble open; otherwise it hides after 100 ms.
    if (! editingInPlace && editValueBubble != nullptr)
        editValueBubble->startTimer (100);
}

void CorvelKnob::placeAt (int x, int y, int extraWidth, int newLabelX, int newLabelGap)
{
    const auto scale = (float) imageScale;

    if (popupMode != 0)
    {
        // Without a label the bounds are one frame divided by the scale: 100 x 100 at scale 2
        // gives 50 x 50.
        setBounds (x, y, (int) std::round ((float) frameWidth / scale), (int) std::round ((float) frameHeight / scale));
        return;
    }

    knobX = (float) extraWidth * 0.5f;
    labelX = (float) newLabelX;
    labelGap = (float) newLabelGap;
    // Mode 0 example: frame 80 x 80, scale 2, extra width 20, gap 10 gives 50 x 61 bounds, the
    // knob centred 10 px in, and the label at y 43.
    setBounds (x, y, (extraWidth + frameWidth) / imageScale, (int) ((labelGap + (float) frameHeight) / scale + 16.0f));
    valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), 16);
}

void CorvelKnob::relayout()
{
    // Skipped only when the knob has no parent and no size.
    if (getParentComponent() == nullptr && getWidth() <= 0 && getHeight() <= 0)
        return;

    // The extra width is recovered from knobX, which placeAt stored as half of it.
    placeAt (getX(), getY(), (int) std::round (2.0f * knobX), (int) labelX, (int) labelGap);
}

void CorvelKnob::setKnobRange (double min, double max, double interval)
{
    setRange (min, max, interval);
    // valueRange is kept in step with the range it mirrors.
    valueRange = max - min;
}

void CorvelKnob::setValueAndText (double v, juce::NotificationType n)
{
    setValue (v, n);
    labelShowsValue();
}

double CorvelKnob::getStepInterval() const
{
    if (parameter != nullptr && parameter->isDiscrete() && parameter->getNumSteps() > 1)
        return 1.0 / (parameter->getNumSteps() - 1);

    return 0.0;
}

float CorvelKnob::parameterValueForText (const juce::String& text) const
{
    // Without a parameter the text maps to 0.
    return parameter != nullptr ? parameter->getValueForText (text) : 0.0f;
}

juce::ModifierKeys CorvelKnob::getEffectiveMods (const juce::MouseEvent& e) const
{
    return controlmenu::withHandedness (e.mods, leftHandedMouse);
}

void CorvelKnob::setBubbleOffset (int dx, int dy)
{
    bubbleOffsetX = (float) dx;
    bubbleOffsetY = (float) dy;
}

void CorvelKnob::deleteBubbles()
{
    // The value popup is kept; only the two bubbles are destroyed.
    bubbleKnob.reset();
    editValueBubble.reset();
}

void CorvelKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    popupMenu.setLookAndFeel (&getLookAndFeel());
    updateValueFont();
}

void CorvelKnob::setMenuLookAndFeel (juce::LookAndFeel* laf)
{
    // A later look-and-feel change on the knob resets the menu's look and feel, but not the
    // label's.
    popupMenu.setLookAndFeel (laf);
    valueLabel.setLookAndFeel (laf);
}
} // namespace corvel
