#pragma once

// framework/controls: the panel's controls: the knob (drawing, mouse, menu, pop-ups, and the
// parameter writes a drag makes), the buttons, the switch, the bubble, the top bar's box, the preset
// box, the lock badge and what the controls' right-click menus share. Built on framework/look,
// framework/settings and framework/files.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "resources/KnobLook.h"

#include <optional>

#include <functional>

namespace corvel
{
/**
    The framework's rotary control: a juce::Slider bound to a raw, not owned parameter pointer,
    drawn as one frame of a filmstrip chosen by its value.

    The knob never writes its parameter for a drag, wheel turn, reset or label edit: those reach the
    owner through juce::Slider::Listener (see KnobParameterWriter for the owner's side). Menu choices
    reach the owner as action strings. The one direct write is the "Edit Value" field, which wraps
    its write in a change gesture. The owner polls the parameter with updateFromParameter().

    Popup modes: 0 a value label under the knob, 1 a juce::BubbleComponent popup in the host,
    2 a rounded value bubble under the knob in the host (the editor's mode), 3 nothing and the knob
    disabled, 4 nothing.

    Mouse: left drag turns (JUCE's drag; holding ctrl during a drag gives JUCE's fine velocity mode);
    double-click or alt-click resets to the parameter's default; the wheel turns; shift-click opens
    the "Edit Value" field; right click, or ctrl + left click, opens the menu; with the left-handed
    flag every press other than the right button counts as a menu click.

    Threads: message thread only. The parameter's value is read there; the audio thread may change
    it meanwhile (it is atomic in the parameter) and the next poll picks the change up.
*/
class CorvelKnob : public juce::Slider,
                   public juce::ActionBroadcaster,
                   public juce::Label::Listener,
                   public juce::MultiTimer
{
public:
    class PopupDisplayComponent;
    class CorvelBubbleKnob;
    class CorvelBubbleEditValueKnob;

    /** The vector knob's look: the drawn knob's proportions and colours, which the knob filmstrips
        are drawn with too, plus what only the live control has (its size in pixels and its value
        text). Sizes are fractions of the knob's diameter D. */
    struct KnobStyle : KnobLook
    {
        int size = 70;
        juce::Colour spareColourA { 0x99000000 };
        juce::Colour spareColourB { 0x60d6eeff };
        bool showValueText = false;
        float valueInset = 0.2f;
        float valueTextHeight = 0.24f;
        juce::Colour valueTextColour { 0xfff4f0e9 };
        juce::Colour valueTextShadowColour { 0xaa000000 };
    };

    static constexpr int lockIconSize = 13;

    explicit CorvelKnob (const juce::String& name = {});
    ~CorvelKnob() override;

    //==============================================================================
    // What the editor uses.

    /** Binds the parameter (may be null) and the filmstrip (numFrames frames stacked vertically) and
        places the knob at x, y with the size of one frame. sliderStyle is a juce::Slider::SliderStyle. */
    void setup (juce::AudioProcessorParameter* p, const juce::Image& filmstrip, int numFrames, int x, int y, int sliderStyle);

    void setPopupDisplay (int mode, juce::Component* host);
    void addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener);
    void setPopupPlacement (int placement)      { popupPlacement = placement; }
    void setPopupAlpha (float alpha)            { popupAlpha = alpha; }
    void setLockable (bool shouldBeLockable);
    void setLeftHandedMouse (bool isLeftHanded) { leftHandedMouse = isLeftHanded; }
    void setLocked (bool shouldBeLocked);

    /** Takes the parameter's value without notification, unless the knob is being dragged. */
    void updateFromParameter();

    /** Starts the "Edit Value" bubble's short hide timer (the owner's window was clicked). */
    void dismissBubble();

    //==============================================================================
    juce::String getTextFromValue (double value) override;

    void setParameter (juce::AudioProcessorParameter* p);
    void attachParameter (juce::AudioProcessorParameter* p, int sliderStyle);
    void placeAt (int x, int y, int extraWidth, int newLabelX, int newLabelGap);
    void relayout();
    void setFilmstrip (const juce::Image& image, int frames, bool horizontal);
    void useFilmstrip (bool relayoutNow);
    void setImageScale (int divisor);
    void setKnobRange (double min, double max, double interval);
    void setValueAndText (double v, juce::NotificationType n);
    void nextFrame();
    void previousFrame();
    int getFrameIndex() const;
    double getStepInterval() const;
    float parameterValueForText (const juce::String& text) const;
    void setDisplayName (const juce::String& name);
    void showValueText();
    void showNameIfIdle();
    void setShowName (bool shouldShowName);
    void setShowNameInText (bool shouldShow)    { showNameInText = shouldShow; }
    void setFont (const juce::Font& font);
    void setLabelEditable (bool onDoubleClick);
    void setLabelTextColour (juce::Colour colour);
    void setEditLabelWidth (int width)          { editLabelWidth = width; }
    juce::ModifierKeys getEffectiveMods (const juce::MouseEvent& e) const;
    void setLockTracking (bool shouldTrack);
    void setTrackedLocked (bool isLocked);
    /** Places the lock badge at (x, y) relative to the knob's top-left, from now on (it follows the
        knob when the knob moves). Without it the badge sits at (2, 2). */
    void setLockIconPosition (int x, int y);
    void refreshLockIcon();
    /** Where the lock badge goes relative to the knob's top-left. */
    juce::Point<int> getLockIconOffset() const;
    void placeLabel();
    void setEditValueWidth (int width)          { editValueWidth = width; }
    void setBubbleOffset (int dx, int dy);
    /** Where the hover bubble goes: under the knob, or inside the knob's own area over the lower
        part of its dial (which keeps it off the captions and borders around the knob). */
    enum class BubblePlace { belowKnob, overDialBottom };
    void setBubblePlace (BubblePlace place)     { bubblePlace = place; }
    /** The hover bubble's bounds in the knob's parent for a value text of this width. */
    juce::Rectangle<int> getBubbleBounds (int textWidth, int height) const;
    void setBubbleOnHover (bool shouldShow)     { bubbleOnHover = shouldShow; }
    void setBubbleHidden (bool shouldHide)      { bubbleHidden = shouldHide; }
    void deleteBubbles();
    void updateSize();

    //==============================================================================
    // Drawing.
    virtual bool drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion);
    float getDrawProportion() const;
    juce::Rectangle<float> getKnobArea() const;
    void drawValueText (juce::Graphics& g, const KnobStyle& style, juce::Rectangle<float> area);
    static KnobStyle makeKnobStyle (juce::Colour accent);
    void setKnobStyle (const KnobStyle& style, bool relayoutNow);
    void setKnobSize (int size, bool relayoutNow);
    void setupWithStyle (juce::AudioProcessorParameter* p, int x, int y, int size, int sliderStyle, KnobStyle style);
    bool isVectorStyle() const noexcept { return styleMode == 1; }

    /** An outside value (rounded to a frame or step) that selects what is drawn instead of the
        knob's own value. */
    void setFrameSource (bool use, std::function<float()> source);

    /** Renders a vector knob into area; every colour's alpha is halved when not enabled. */
    static void renderVectorKnob (juce::Graphics& g, const KnobStyle& style, bool enabled, juce::Rectangle<float> area, float proportion);

    bool canEditInPlace() const;
    void editInPlace();
    juce::Rectangle<int> getInPlaceEditorBounds() const;

    //==============================================================================
    // Popups and bubbles.
    PopupDisplayComponent* getPopupDisplayComponent();
    void showPopupDisplay (bool repaintTwice);
    CorvelBubbleKnob* getBubbleKnob();
    void showBubbleKnob (bool quick);
    void hideBubbleKnob();
    CorvelBubbleEditValueKnob* getEditValueBubble();
    void showEditValueBubble();
    void hideEditValueBubble (int delayMs, bool now);

    /** Writes typed text into the parameter inside a change gesture, as the "Edit Value" field's
        Return does. Text the parameter cannot read leaves the value alone; nothing is written when
        the value would not change. Returns true when the parameter was written. */
    bool applyTypedValue (const juce::String& text);

    //==============================================================================
    // The menu.
    void updatePopupMenu();
    /** Rebuilds the menu and shows it asynchronously. */
    virtual void showPopupMenu();
    static void menuItemChosen (int result, CorvelKnob* knob);
    void menuItemChosen (int result);
    juce::Component* getMenuTarget();
    bool wantsMenu (juce::ModifierKeys mods) const;
    void setLearnedController (int cc);
    void setMidiLearnEnabled (bool enabled);
    void setMenuEnabled (bool enabled)                  { menuEnabled = enabled; }
    void setMenuTargetIsGrandparent (bool isGrandparent) { menuTargetIsGrandparent = isGrandparent; }
    void setMenuLookAndFeel (juce::LookAndFeel* laf);
    const juce::PopupMenu& getPopupMenu() const noexcept { return popupMenu; }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    void moved() override;

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    int imageScale = 1;
    int imageWidth = 1, imageHeight = 1;
    bool menuTargetIsGrandparent = false;
    bool popupInHost = true;
    bool dragging = false;
    bool menuEnabled = false;
    int editValueWidth = -1;
    bool lockable = false;
    bool locked = false;
    juce::ImageComponent lockIcon;
    juce::Image lockImage;
    bool lockTracking = false;
    bool trackedLocked = false;
    bool learnable = false;
    int midiLearnState = 0;
    int midiLearnCC = -1;
    /** Called as the menu opens, before it is built: the owner brings the learn state up to date. */
    std::function<void()> onMenuOpening;
    bool showNameInText = false;
    bool bubbleOnHover = false;
    int frameWidth = 0, frameHeight = 0;
    float knobX = 0.0f;
    float labelX = 0.0f;
    float labelGap = 10.0f;
    bool leftHandedMouse = false;
    juce::Image filmstrip;
    int numFrames = 0;
    int lastFrame = 0;
    bool horizontalFrames = true;
    double valueRange = 1.0;
    int editLabelWidth = 70;
    bool showName = false;
    juce::PopupMenu popupMenu;
    juce::String parameterName;
    juce::Label valueLabel;
    juce::Font labelFont;
    juce::Font valueFont;
    float valueFontHeight = -1.0f;
    KnobStyle knobStyle;
    bool editingInPlace = false;
    juce::AudioProcessorParameter* parameter = nullptr;
    int popupMode = 1;
    float popupAlpha = 0.95f;
    int popupDistance = 10;
    int popupArrowSize = 15;
    int styleMode = 0;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    std::unique_ptr<CorvelBubbleKnob> bubbleKnob;
    std::unique_ptr<CorvelBubbleEditValueKnob> editValueBubble;
    bool bubbleHidden = false;
    float bubbleOffsetX = 0.0f, bubbleOffsetY = 0.0f;
    BubblePlace bubblePlace = BubblePlace::belowKnob;
    std::optional<juce::Point<int>> lockIconOffset;
    juce::Component* popupHost = nullptr;
    int popupPlacement = 15;
    bool useFrameSource = false;
    std::function<float()> frameSource;

private:
    void setupLabel();
    void placeLockIcon();
    void applyLockIconVisibility();
    void updateFrameSize();
    void labelShowsValue();
    void updateValueFont();
    void applyVectorSize();

    friend class PopupDisplayComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelKnob)
};
} // namespace corvel
