#pragma once

#include "editor/AboutWindow.h"
#include "editor/DragDropMidi.h"
#include "editor/EditorTooltips.h"
#include "editor/LazyWindow.h"
#include "framework/desktop/MenuClickShield.h"
#include "editor/PatternMenus.h"
#include "editor/SequencerWindow.h"
#include "editor/SetPatternNameWindow.h"
#include "editor/SettingsWindow.h"
#include "editor/StepsWindow.h"
#include "framework/controls/ComboboxSubmenu.h"
#include "framework/controls/CorvelButton.h"
#include "framework/controls/CorvelKnob.h"
#include "framework/controls/CorvelTopBox.h"
#include "framework/notifications/CorvelTopNotificationAmount.h"
#include "framework/windows/LoadingOverlay.h"
#include "framework/notifications/NotificationWindow.h"
#include "framework/settings/GlobalSettings.h"
#include "framework/controls/KnobParameterWriter.h"
#include "framework/learn/ParameterLockLearn.h"
#include "framework/desktop/RepaintClock.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetSaveWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TumbaloAudioProcessor;
class TumbaloProcessorEditor;

/**
    The editor's only child and the whole visible interface: every control of the instrument, laid
    out at 915 x 585 design pixels from the same layout table the panel artwork is painted from,
    and scaled as one by the editor.

    It is the single listener of everything it owns: slider listener of the knobs, button listener
    of the buttons, change listener of the processor and of the preset drop-down, action listener
    of the knobs and parameter buttons. Those callbacks are the only way the interface changes the
    processor: parameters through setValueNotifyingHost, everything else by writing the processor's
    members. The other way round the refresh makes every control re-read its parameter or flag, so
    host automation reaches the controls only that way. It runs only while something shown may
    have changed: the processor's shownState wakes it (a parameter set from any thread, a block
    that moved the step or the switches), it then refreshes every guiRefreshInterval ms and sleeps
    again after a refresh with no news, so an editor at rest wakes for nothing. A state, preset or
    pattern applied behind the editor's back announces itself with the processor's change message
    and is refreshed at once.

    Threads: message thread only, with one exception: the image store's finished callback runs on
    the store's thread while it holds the message manager lock (updateGraphics). The destructor
    cancels that callback first; once cancelled it is never called, so no pass can reach a window
    that is being destroyed. The audio thread never waits for anything here: the window shares no
    lock with it, only the processor's atomics.
*/
class TumbaloPluginWindow : public juce::Component,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public juce::ChangeListener,
                            public juce::ActionListener,
                            public juce::MultiTimer,
                            public juce::OpenGLRenderer
{
public:
    static constexpr int refreshTimerId = 0;
    static constexpr int lockTimerId = 1;
    static constexpr int lockTimerMs = 1000;
    static constexpr int numTopBarImages = 16;
    /** How long the preset box waits before it lists the library, unless an arrow needs it first. */
    static constexpr int presetListingDelayMs = 400;

    TumbaloPluginWindow (TumbaloAudioProcessor& processor, TumbaloProcessorEditor& editor);
    ~TumbaloPluginWindow() override;

    //==============================================================================
    void loadButtonImages();
    void initTopBar();
    void initMainPanel();

    /** Re-renders the interface images with the processor's brightness and contrast on the image
        store's thread (and every core); the busy overlay veils the window until the pass is done and
        the controls carry the new images, while input still reaches the controls beneath it. */
    void updateGraphics();

    /** The randomizer button: every unlocked knob's parameter gets a random value 0.00..0.99. */
    void randomizeParameters();

    /** Rebuilds the processor's locked-parameter list from the knobs and parameter buttons. */
    void updateLockedParameters();

    /** Every knob, parameter button and switch re-reads the processor now. */
    void refreshControlsFromProcessor();

    /** Something shown may have changed: refreshes now, and goes on every guiRefreshInterval ms
        until a refresh finds nothing new. */
    void wakeRefresh();
    /** True while the refresh runs (between a wake and the refresh that finds nothing new). */
    bool isRefreshAwake() const { return isTimerRunning (refreshTimerId); }
    /** The refreshes so far. */
    int refreshCount() const noexcept { return numRefreshes; }

    /** The tempo label's text for a rate index 0..5 (BAR .. 1/32) and the triplet flag. */
    static juce::String tempoText (int rateIndex, bool triplet);

    /** The preset drop-down's click: opens the preset browser for the processor's current preset. */
    void openPresetBrowser();
    /** The browser's choice: the drop-down shows it, the processor loads it, the controls follow. */
    void loadChosenPreset();
    /** The current preset's file was renamed or moved in the browser: the processor and the drop-down
        follow the new path; the sound (with any unsaved edits) stays as it is. */
    void followRenamedPreset();
    /** The save button: opens the save window for the current preset. */
    void savePresetAs();
    /** The save window's writer: the processor writes the file, then its metadata is added. */
    juce::Result writePreset (const corvel::PresetSaveWindow::SaveDetails& details);
    void deleteCurrentPreset();
    void deleteCurrentPresetConfirmed();
    void showNotifications();

    /** Attaches or detaches the OpenGL context ("OL-AccelerateGUI"). */
    void setAccelerated (bool shouldAccelerate);

    //==============================================================================
    // The options menu and its windows (TumbaloPluginWindowOptions.cpp).

    /** The maker's page that the options menu opens; fixed, nothing read at run time changes it. */
    static constexpr const char* makerWebAddress = "https://www.orlinde.invalid/";
    /** Maker-wide switches, read by every product of the maker. */
    static constexpr const char* notificationsKey = "OL-pn1";
    static constexpr const char* leftHandedMouseKey = "OL-LHMouse";
    static constexpr const char* accelerateGuiKey = "OL-AccelerateGUI";
    /** The brightness and contrast steps of the graphics menu, -30% .. +30%. */
    static constexpr std::array<float, 13> graphicsSteps { -0.30f, -0.25f, -0.20f, -0.15f, -0.10f, -0.05f, 0.0f,
                                                           0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f };

    /** Empties optionsMenu and fills it again, its ticks showing the state of this moment. */
    void initMorePopupMenu();
    /** The options button's click: rebuilds the menu and opens it at the button. */
    void showOptionsMenu();

    /** The menu's actions, one per item. */
    void openSettingsWindow();
    void toggleNotifications (bool wasTicked);
    void toggleLeftHandedMouse();
    void toggleAcceleratedGui();
    void setBrightnessStep (float value);
    void setContrastStep (float value);
    void resetGraphics();
    void setWindowSizeStep (double windowSize);
    void openMakerWebPage();
    void openAboutWindow();

    /** "SettingsUpdated": a mapping the settings window vouches for goes into the processor and
        the settings file; the window closes. A note outside 0..127 is never applied. */
    void applySettingsWindow();

    /** The pattern menu's "Save Pattern": an empty name field with the keyboard. */
    void showPatternNameWindow();
    /** "SavePatternButtonClicked": the typed name (trimmed) becomes a pattern file only through
        the processor's pattern-name rule; a refused name is explained in the window, which stays
        open, and nothing is written. The pattern menu writes the file, asking before it replaces
        one, and lists it. */
    void savePatternNamed (const juce::String& name);

    /** How a web page is opened; tests replace it so that no browser starts. */
    std::function<void (const juce::URL&)> openWebPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    //==============================================================================
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void actionListenerCallback (const juce::String& message) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override {}
    void renderOpenGL() override {}

    void mouseDown (const juce::MouseEvent& e) override;
    /** The window's own colour, only where no background picture could be had. */
    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    //==============================================================================
    // The members, in the order they are built (and the reverse order they go).

    /** Veils the window while a brightness or contrast change re-renders the images; input passes
        through it to the controls, which keep working meanwhile. */
    corvel::LoadingOverlay loadingOverlay;
    corvel::NotificationWindow notificationWindow { 300 };
    juce::ImageComponent background;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    /** The small windows exist only while they are open (a hidden text field still costs the idle
        editor X traffic, see LazyWindow); get() builds one hidden, in front of the panel. */
    LazyWindow<AboutWindow> aboutWindow { LazyWindow<AboutWindow>::Lifetime::whileOpen,
                                          [this] (AboutWindow& w) { addOverlay (w); },
                                          [] (const AboutWindow& w) { return w.animator.isAnimating() || w.bubble.animator.isAnimating(); } };
    LazyWindow<SetPatternNameWindow> patternNameWindow { LazyWindow<SetPatternNameWindow>::Lifetime::whileOpen,
                                                         [this] (SetPatternNameWindow& w) { addOverlay (w); w.addActionListener (this); } };
    LazyWindow<SettingsWindow> settingsWindow { LazyWindow<SettingsWindow>::Lifetime::whileOpen,
                                                [this] (SettingsWindow& w) { addOverlay (w); w.addActionListener (this); } };
    std::array<juce::Image, numTopBarImages> buttonImages;
    corvel::CorvelTopBox presetTopBox, toolsTopBox;
    corvel::CorvelTopNotificationAmount notificationBadge;
    corvel::ComboboxSubmenu presetMenu;
    corvel::CorvelButton logoButton, prevButton, nextButton, saveButton, deleteButton, randomizerButton,
                         bellButton, optionsButton, bypassButton;
    juce::Array<corvel::CorvelKnob*> knobs;
    juce::Array<corvel::CorvelButton*> parameterButtons;
    /** In parameter order without the mutes: each instrument's Volume, Pan, Pitch, then Drive,
        Reverb, Master Gain (the image store's slot order, 1 to 21). */
    std::array<corvel::CorvelKnob, 21> parameterKnobs;
    /** The step grid, the step-count strip in front of it and the MIDI drag source. */
    SequencerWindow sequencerWindow;
    StepsWindow stepsWindow;
    DragDropMidi dragDropMidi;
    corvel::CorvelButton patternMenuButton, tempoMenuButton;
    /** Every pop-up menu shown over this window opens inside it; the shield takes the click that
        closes one, so that it cannot also reach a step, a switch or a knob beneath. */
    corvel::MenuClickShield menuClickShield;
    juce::Label patternLabel, tempoLabel;
    corvel::CorvelButton powerButton, playButton;
    std::array<corvel::CorvelButton, 6> muteButtons, soloButtons, randomCycleButtons, randomizeButtons, clearButtons;
    juce::Random random;
    GlobalSettings settings;
    /** The browser stays once opened: its search, selection, sort, columns and scroll position are
        the user's between openings. */
    LazyWindow<corvel::PresetBrowser> presetBrowser { LazyWindow<corvel::PresetBrowser>::Lifetime::fromFirstOpening,
                                                      [this] (corvel::PresetBrowser& w) { setUpPresetBrowser (w); } };
    LazyWindow<corvel::PresetSaveWindow> presetSaveWindow { LazyWindow<corvel::PresetSaveWindow>::Lifetime::whileOpen,
                                                            [this] (corvel::PresetSaveWindow& w) { addOverlay (w); },
                                                            [] (const corvel::PresetSaveWindow& w) { return w.isFading(); } };

    TumbaloAudioProcessor& processor;
    TumbaloProcessorEditor& editor;

    /** The pattern and tempo menus, the track clipboard and the hand-over between the sequencer
        views and the processor's pattern. */
    PatternMenus patternMenus { processor, sequencerWindow, stepsWindow, tempoLabel };

    /** Knob writes with their gestures (shift moves a whole Volume, Pan or Pitch row). */
    corvel::KnobParameterWriter knobWriter;
    /** The controls' lock and MIDI-learn menu choices, carried into the processor. */
    std::unique_ptr<corvel::ParameterLockLearn> lockLearn;
    juce::OpenGLContext openGLContext;
    /** The tips of the mute, solo, randomize and clear buttons and of the pattern and tempo spots. */
    EditorTooltips tooltips { *this, SettingsWindow::tooltipDelayMs };

    /** True while the image store re-renders for this window (the overlay shows). */
    bool graphicsPending = false;

private:
    /** Visible, the window listens to the processor's shownState and refreshes once; hidden, it
        neither listens nor refreshes, and catches up at once when shown again. */
    void updateRefreshDriver();
    /** Timer 0: one refresh, then the refresh sleeps unless something was notified since the last. */
    void refreshTick();

    /** The processor's change count the last refresh began at. */
    std::uint32_t refreshedAtChange = 0;
    int numRefreshes = 0;
    /** The bell shows pressed while the notifications show: their coming and going wakes the refresh. */
    struct VisibilityWake final : public juce::ComponentListener
    {
        std::function<void()> onChange;
        void componentVisibilityChanged (juce::Component&) override { onChange(); }
    } notificationsShownOrHidden;
    /** The window's drawing runs only while something in it is redrawn (see RepaintClock). */
    std::unique_ptr<corvel::RepaintClock::Watch> repaintWatch;

    /** The store's image of a slot. Its pictures are baked into the plug-in, so the first read
        costs nothing, except when the stored brightness or contrast is not 0: then it waits for
        that pass, which runs on every core. The window is whole from its first frame either way. */
    juce::Image storeImage (int slot) const;
    /** What the store calls back (on its thread, under the message manager lock) once its images
        are ready: the controls take them and the overlay goes. */
    std::function<void()> makeImagesReadyCallback();
    juce::AudioProcessorParameter* parameter (int id) const;
    void setupTopButton (corvel::CorvelButton& button, int pictureIndex, int x, int y, const juce::String& title);
    void setupTrackButtons();
    void setupKnobs();
    void applyLockState();
    void refreshSwitches();
    void applyStoredLocksToControls();
    void initSequencerViews();
    void askForPatternName();
    /** Adds a newly built small window hidden at full size, in front of the panel and behind the
        notifications, in the small windows' fixed order (About, pattern name, settings, preset
        browser, preset save). */
    void addOverlay (juce::Component& overlay);
    void setUpPresetBrowser (corvel::PresetBrowser& browser);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TumbaloPluginWindow)
};
