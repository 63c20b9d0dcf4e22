#include "framework/CorvelKnob.h"

#include "framework/ControlMenuSupport.h"
#include "framework/CorvelKnobPopups.h"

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

    labelGap = popupMode == 0 ? 10.0f : 0.0f;
    placeAt (x, y, 0, 0, (int) labelGap);

    if (sliderStyle == juce::Slider::LinearHorizontal || sliderStyle == juce::Slider::LinearVertical)
    {
        const auto s = sliderStyle == juce::Slider::LinearHorizontal ? getWidth() : getHeight();
        setMouseDragSensitivity (juce::jmax (8, s / 2));
    }
}

void CorvelKnob::attachParameter (juce::AudioProcessorParameter* p, int sliderStyle)
{
    setParameter (p);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle ((juce::Slider::SliderStyle) sliderStyle);

    trackedLocked = false;
    lockable = false;
    locked = false;
    lockIcon.setVisible (false);
    visibilityChanged();
    menuEnabled = false;
    lockTracking = false;

    if (p != nullptr)
    {
        const auto interval = (p->isDiscrete() && p->getNumSteps() > 1) ? 1.0 / (p->getNumSteps() - 1) : 0.0;
        setRange (0.0, 1.0, interval);
        valueRange = getMaximum() - getMinimum();
        setValue (juce::jlimit (0.0, 1.0, (double) p->getValue()), juce::dontSendNotification);
        labelShowsValue();
        setDoubleClickReturnValue (true, juce::jlimit (0.0, 1.0, (double) p->getDefaultValue()), juce::ModifierKeys::altModifier);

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
        setRange (0.0, 1.0, 0.001);
        valueRange = getMaximum() - getMinimum();
        setValue (0.5, juce::dontSendNotification);
        labelShowsValue();
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
        setTitle ({});
    }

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
            valueLabel.setBounds ((int) labelX, frameHeight + (int) labelGap, getWidth(), 16);
            break;
        case 1:
        case 2:
            valueLabel.setVisible (false);
            popupHost = host;
            popupInHost = true;
            popupDistance = 10;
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

void CorvelKnob::setLockable (bool shouldBeLockable)
{
    lockable = shouldBeLockable;

    if (! lockable)
        lockIcon.setVisible (false);
    else
        placeLockIcon();

    applyLockIconVisibility();
}

void CorvelKnob::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;

    if (lockable)
    {
        lockIcon.setVisible (locked);
        if (locked)
            lockIcon.toFront (false);
        applyLockIconVisibility();
    }
    else
    {
        lockIcon.setVisible (false);
    }

    if (lockTracking)
        trackedLocked = shouldBeLocked;
}

void CorvelKnob::updateFromParameter()
{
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
    if (! editingInPlace && editValueBubble != nullptr)
        editValueBubble->startTimer (100);
}

//==============================================================================
juce::String CorvelKnob::getTextFromValue (double v)
{
    if (parameter == nullptr)
        return "na";

    auto text = parameter->getText ((float) v, 4);
    return showNameInText ? parameter->getName (50) + ": " + text : text;
}

void CorvelKnob::placeAt (int x, int y, int extraWidth, int newLabelX, int newLabelGap)
{
    const auto scale = (float) imageScale;

    if (popupMode != 0)
    {
        setBounds (x, y, (int) std::round ((float) frameWidth / scale), (int) std::round ((float) frameHeight / scale));
        return;
    }

    knobX = (float) extraWidth * 0.5f;
    labelX = (float) newLabelX;
    labelGap = (float) newLabelGap;
    setBounds (x, y, (extraWidth + frameWidth) / imageScale, (int) ((labelGap + (float) frameHeight) / scale + 16.0f));
    valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), 16);
}

void CorvelKnob::relayout()
{
    if (getParentComponent() == nullptr && getWidth() <= 0 && getHeight() <= 0)
        return;

    placeAt (getX(), getY(), (int) std::round (2.0f * knobX), (int) labelX, (int) labelGap);
}

void CorvelKnob::setFilmstrip (const juce::Image& image, int frames, bool horizontal)
{
    filmstrip = image;
    numFrames = frames;
    lastFrame = juce::jmax (0, frames - 1);
    horizontalFrames = horizontal;
    updateSize();

    if (popupMode == 0)
        setupLabel();
    else
        valueLabel.setVisible (false);

    relayout();
    repaint();
}

void CorvelKnob::useFilmstrip (bool relayoutNow)
{
    styleMode = 0;
    updateFrameSize();

    if (relayoutNow)
        relayout();

    repaint();
}

void CorvelKnob::updateFrameSize()
{
    imageWidth = filmstrip.isValid() ? filmstrip.getWidth() : 0;
    imageHeight = filmstrip.isValid() ? filmstrip.getHeight() : 0;

    if (filmstrip.isValid() && numFrames > 0)
    {
        frameWidth = horizontalFrames ? imageWidth / numFrames : imageWidth;
        frameHeight = horizontalFrames ? imageHeight : imageHeight / numFrames;
    }
    else
    {
        frameWidth = frameHeight = numFrames = lastFrame = 0;
    }
}

void CorvelKnob::updateSize()
{
    if (isVectorStyle())
        applyVectorSize();
    else
        updateFrameSize();
}

void CorvelKnob::setImageScale (int divisor)
{
    imageScale = juce::jlimit (1, 3, divisor);
    updateSize();
    relayout();
    refreshLockIcon();
}

void CorvelKnob::setKnobRange (double min, double max, double interval)
{
    setRange (min, max, interval);
    valueRange = max - min;
}

void CorvelKnob::setValueAndText (double v, juce::NotificationType n)
{
    setValue (v, n);
    labelShowsValue();
}

void CorvelKnob::nextFrame()
{
    if (numFrames < 2)
        return;

    const auto index = getFrameIndex() >= lastFrame ? 0 : getFrameIndex() + 1;
    setValue (proportionOfLengthToValue ((double) index / lastFrame), juce::dontSendNotification);
    labelShowsValue();
}

void CorvelKnob::previousFrame()
{
    if (numFrames < 2)
        return;

    const auto index = getFrameIndex() <= 0 ? lastFrame : getFrameIndex() - 1;
    setValue (proportionOfLengthToValue ((double) index / lastFrame), juce::dontSendNotification);
    labelShowsValue();
}

int CorvelKnob::getFrameIndex() const
{
    if (valueRange == 0.0 || lastFrame <= 0 || getMaximum() <= getMinimum())
        return 0;

    const auto p = juce::jlimit (0.0, 1.0, const_cast<CorvelKnob*> (this)->valueToProportionOfLength (getValue()));
    return juce::jlimit (0, lastFrame, (int) std::floor (p * lastFrame + 1e-6));
}

double CorvelKnob::getStepInterval() const
{
    if (parameter != nullptr && parameter->isDiscrete() && parameter->getNumSteps() > 1)
        return 1.0 / (parameter->getNumSteps() - 1);

    return 0.0;
}

float CorvelKnob::parameterValueForText (const juce::String& text) const
{
    return parameter != nullptr ? parameter->getValueForText (text) : 0.0f;
}

void CorvelKnob::setDisplayName (const juce::String& name)
{
    parameterName = name;
    showNameIfIdle();
}

void CorvelKnob::showValueText()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void CorvelKnob::labelShowsValue()
{
    if (! showName)
        showValueText();
}

void CorvelKnob::showNameIfIdle()
{
    if (showName && ! isMouseOverOrDragging() && ! valueLabel.isMouseOver() && ! valueLabel.isBeingEdited())
        valueLabel.setText (parameterName, juce::dontSendNotification);
}

void CorvelKnob::setShowName (bool shouldShowName)
{
    showName = shouldShowName;

    if (showName)
        showNameIfIdle();
    else
        showValueText();
}

void CorvelKnob::setFont (const juce::Font& font)
{
    labelFont = font;
    valueLabel.setFont (font);
    updateValueFont();
    repaint();
}

void CorvelKnob::setLabelEditable (bool onDoubleClick)
{
    valueLabel.setEditable (false, onDoubleClick, false);
}

void CorvelKnob::setLabelTextColour (juce::Colour colour)
{
    valueLabel.setColour (juce::Label::textColourId, colour);
}

juce::ModifierKeys CorvelKnob::getEffectiveMods (const juce::MouseEvent& e) const
{
    return controlmenu::withHandedness (e.mods, leftHandedMouse);
}

void CorvelKnob::setLockTracking (bool shouldTrack)
{
    lockTracking = shouldTrack;

    if (! shouldTrack)
        trackedLocked = false;
}

void CorvelKnob::setTrackedLocked (bool isLocked)
{
    if (lockTracking)
        trackedLocked = isLocked;
}

void CorvelKnob::setLockIconPosition (int x, int y)
{
    lockIconOffset = juce::Point<int> (x, y);
    const auto origin = getParentComponent() != nullptr ? getPosition() : juce::Point<int>();
    lockIcon.setBounds (origin.x + x, origin.y + y, lockIconSize, lockIconSize);
}

juce::Point<int> CorvelKnob::getLockIconOffset() const
{
    return lockIconOffset.value_or (juce::Point<int> (2, 2));
}

void CorvelKnob::moved()
{
    juce::Slider::moved();

    // The badge lives in the parent: it follows the knob wherever the knob goes.
    if (lockable && lockIcon.getParentComponent() == getParentComponent() && getParentComponent() != nullptr)
        lockIcon.setTopLeftPosition (getPosition() + getLockIconOffset());
}

void CorvelKnob::refreshLockIcon()
{
    if (lockable)
        placeLockIcon();
}

void CorvelKnob::placeLabel()
{
    valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), 16);
}

void CorvelKnob::setBubbleOffset (int dx, int dy)
{
    bubbleOffsetX = (float) dx;
    bubbleOffsetY = (float) dy;
}

void CorvelKnob::deleteBubbles()
{
    bubbleKnob.reset();
    editValueBubble.reset();
}

void CorvelKnob::setupLabel()
{
    addAndMakeVisible (valueLabel);
    valueLabel.setFont (labelFont);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setText (parameterName, juce::dontSendNotification);
    valueLabel.setEditable (false, true, false);
    valueLabel.removeListener (this);
    valueLabel.addListener (this);
    valueLabel.removeMouseListener (this);
    valueLabel.addMouseListener (this, true);
}

void CorvelKnob::placeLockIcon()
{
    auto* parent = getParentComponent();
    auto* iconParent = parent != nullptr ? parent : static_cast<juce::Component*> (this);

    if (lockIcon.getParentComponent() != iconParent)
    {
        if (auto* old = lockIcon.getParentComponent())
            old->removeChildComponent (&lockIcon);

        iconParent->addChildComponent (lockIcon);
    }

    lockIcon.setImage (lockImage);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);

    const auto origin = parent != nullptr ? getPosition() : juce::Point<int>();
    lockIcon.setBounds (juce::Rectangle<int> (lockIconSize, lockIconSize) + origin + getLockIconOffset());
}

void CorvelKnob::applyLockIconVisibility()
{
    lockIcon.setVisible (isVisible() && lockable && locked);
}

void CorvelKnob::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();

    // A knob set up before it was added to its window moves its badge into the window.
    if (lockable && lockIcon.getParentComponent() != nullptr && lockIcon.getParentComponent() != getParentComponent()
        && getParentComponent() != nullptr)
    {
        placeLockIcon();
        applyLockIconVisibility();
    }
}

void CorvelKnob::visibilityChanged()
{
    applyLockIconVisibility();
}

void CorvelKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    popupMenu.setLookAndFeel (&getLookAndFeel());
    updateValueFont();
}

void CorvelKnob::setMenuLookAndFeel (juce::LookAndFeel* laf)
{
    popupMenu.setLookAndFeel (laf);
    valueLabel.setLookAndFeel (laf);
}

//==============================================================================
void CorvelKnob::timerCallback (int timerId)
{
    if (timerId != 0)
        return;

    if (valueLabel.isBeingEdited())
    {
        stopTimer (0);
        return;
    }

    if (isMouseOverOrDragging() || valueLabel.isMouseOver())
    {
        showValueText();
        return;
    }

    showNameIfIdle();
    stopTimer (0);
}

void CorvelKnob::labelTextChanged (juce::Label* label)
{
    if (label != &valueLabel)
        return;

    const auto v = juce::jlimit (0.0, 1.0, (double) parameterValueForText (valueLabel.getText()));

    // The owner writes the parameter from the value change; a gesture brackets it as for a drag.
    {
        const juce::Slider::ScopedDragNotification gesture (*this);
        setValue (v, juce::sendNotificationSync);
    }
    labelShowsValue();
}

void CorvelKnob::editorShown (juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    if (editingInPlace)
    {
        valueLabel.setBounds (getInPlaceEditorBounds());
        return;
    }

    valueLabel.setBounds (getWidth() / 2 + (int) labelX - editLabelWidth / 2, (frameHeight + 6) / imageScale, getWidth(), 16);
}

void CorvelKnob::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    if (editingInPlace)
    {
        editingInPlace = false;
        valueLabel.setVisible (popupMode == 0);
        if (popupMode == 0)
            placeLabel();
        repaint();
        return;
    }

    placeLabel();
    startTimer (0, 50);
}
} // namespace corvel
