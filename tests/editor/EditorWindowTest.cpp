// The main window as a whole: where its controls sit, how it follows the processor (the refresh
// loop and the processor's change message), the randomizer, the image re-render and its shutdown.

#include "EditorTestSupport.h"

#include "resources/PanelLayout.h"

using namespace tumbalo::editortest;

namespace
{
// A distinct fixture class, so GoogleTest reports these tests under the suite name EditorWindow.
class EditorWindow : public EditorFixture {};
} // namespace

TEST_F (EditorWindow, EveryControlSitsWhereThePanelArtworkExpectsIt)
{
    auto& w = window();
    // The window keeps its 915x585 design size at every editor size; scaling is done by its
    // transform (see the resize test).
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (0, 0, 915, 585));
    ASSERT_EQ (w.knobs.size(), 21);

    // Each knob's picture lands on the panel artwork exactly where the artwork was painted for it:
    // the window's pixels there are the artwork's own with the strip's current frame drawn over them.
    const auto artwork = w.background.getImage();
    // The artwork has exactly the window's bounds, so each layout rectangle indexes both the
    // artwork and the window snapshot.
    ASSERT_EQ (artwork.getBounds(), w.getLocalBounds());
    for (size_t i = 0; i < PanelLayout::knobs.size(); ++i)
    {
        const auto& place = PanelLayout::knobs[i];
        SCOPED_TRACE (place.fileStem);
        auto& knob = w.parameterKnobs[i];
        EXPECT_EQ (knob.getParentComponent(), &w);

        // Knob i's strip is fetched at index i + 1.
        const auto strip = processor.sharedData->getImage ((int) i + 1);
        // Integer division: for example, a 120-pixel-wide strip for a 60-pixel frame gives 2. It
        // must be at least 1, or the source rectangle below would be empty.
        const auto imageScale = strip.getWidth() / place.frameWidth;
        ASSERT_GE (imageScale, 1);
        const juce::Rectangle<int> area (place.x, place.y, place.frameWidth, place.frameHeight);
        juce::Image expected (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.drawImageAt (artwork.getClippedImage (area), 0, 0);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // The source frame is the knob's frame index times the scaled frame height; for
            // example, frame 5 of a 2x strip with 40-pixel frames starts at y = 5 * 80 = 400, and
            // its 120x80 area is drawn down to 60x40.
            const auto frameHeight = place.frameHeight * imageScale;
            g.drawImage (strip, 0, 0, place.frameWidth, place.frameHeight,
                         0, knob.getFrameIndex() * frameHeight, place.frameWidth * imageScale, frameHeight);
        }

        const auto shown = w.createComponentSnapshot (area, true, 1.0f);
        int differing = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        // No tolerance: the window's drawing must match this artwork-plus-frame composition pixel
        // for pixel.
        EXPECT_EQ (differing, 0);
    }

    struct Place { juce::Component* component; juce::Rectangle<int> bounds; };
    // The body buttons take their pictures' sizes; the top-bar buttons half theirs.
    const Place places[] {
        { &w.prevButton, { 323, 22, 21, 12 } },      { &w.nextButton, { 323, 36, 21, 12 } },
        { &w.presetMenu, { 344, 22, 202, 25 } },     { &w.saveButton, { 547, 22, 31, 25 } },
        { &w.deleteButton, { 579, 22, 31, 25 } },    { &w.randomizerButton, { 611, 22, 31, 25 } },
        { &w.bellButton, { 809, 25, 20, 20 } },      { &w.optionsButton, { 839, 25, 20, 20 } },
        { &w.bypassButton, { 869, 25, 20, 20 } },    { &w.logoButton, { 28, 25, 230, 46 } },
        { &w.powerButton, { 24, 365, 64, 41 } },     { &w.playButton, { 96, 365, 41, 41 } },
        { &w.patternLabel, { 159, 377, 85, 14 } },   { &w.tempoLabel, { 259, 377, 85, 14 } },
        { &w.patternMenuButton, { 160, 375, 85, 20 } }, { &w.tempoMenuButton, { 259, 375, 85, 20 } },
        { &w.muteButtons[0], { 101, 535, 16, 14 } }, { &w.muteButtons[5], { 101, 436, 16, 14 } },
        { &w.soloButtons[5], { 123, 435, 16, 14 } }, { &w.soloButtons[1], { 123, 515, 16, 14 } },
        { &w.randomCycleButtons[2], { 801, 495, 21, 13 } }, { &w.randomizeButtons[3], { 831, 475, 23, 14 } },
        { &w.clearButtons[4], { 862, 455, 20, 13 } },
    };
    for (const auto& place : places)
        EXPECT_EQ (place.component->getBounds(), place.bounds) << place.component->getTitle() << " at " << place.bounds.toString();

    EXPECT_EQ (w.tempoLabel.findColour (juce::Label::textColourId), juce::Colour (0xffb5bac0));
    EXPECT_EQ (w.bypassButton.getTitle(), "Bypass");
    EXPECT_EQ (w.presetMenu.getTitle(), "Preset Box");
    EXPECT_EQ (w.muteButtons[0].getTooltip(), "Mute");
    EXPECT_EQ (w.clearButtons[0].getTooltip(), "Clear track");
}

TEST_F (EditorWindow, TheRefreshLoopBringsHostAutomationToEveryControl)
{
    auto& w = window();
    // Only the parameters change here; the window hears nothing directly, so only the refresh pass
    // below can bring the values to the controls.
    parameter (8).setValueNotifyingHost (0.3f);     // as a host's automation would
    // The checks below read parameter 27 as the bypass button's state.
    parameter (27).setValueNotifyingHost (1.0f);
    processor.sequencerRunning = true;
    processor.instrumentMuted[4] = true;
    processor.arpeggiator.randomTrack[1] = true;

    // The timer callback is called directly with the refresh id, so the test does not depend on
    // timer timing.
    w.timerCallback (TumbaloPluginWindow::refreshTimerId);

    // The tolerance absorbs the float parameter value being read back as the knob's double.
    EXPECT_NEAR (knobFor (8)->getValue(), 0.3, 1.0e-6);
    EXPECT_TRUE (w.bypassButton.getToggleState());
    EXPECT_TRUE (w.playButton.getToggleState());
    EXPECT_TRUE (w.muteButtons[4].getToggleState());
    EXPECT_TRUE (w.randomCycleButtons[1].getToggleState());
}

TEST_F (EditorWindow, AStateAppliedBehindTheEditorsBackIsShownAtOnce)
{
    auto xml = processor.createStateXml();
    xml.setAttribute ("BassDrumVolume", 0.2);
    xml.setAttribute ("CurrentRate", 5);
    xml.setAttribute ("StepperTriplet", 1);
    xml.setAttribute ("SequencerPower", 0);
    // The state changes with no call to the window.
    ASSERT_TRUE (processor.applyStateXml (&xml, false));

    // The window only updates once pending messages are delivered, that is, through the
    // processor's change message and not through a refresh pass.
    pumpPendingMessages();

    EXPECT_NEAR (knobFor (0)->getValue(), 0.2, 1.0e-6);
    // Rate 5 with the triplet flag reads "1/32T", as in the tempo table test below.
    EXPECT_EQ (window().tempoLabel.getText(), "Tempo: 1/32T");
    EXPECT_FALSE (window().powerButton.getToggleState());
    EXPECT_FALSE (processor.patternChanged.load());
}

TEST (EditorTempo, TheTempoLabelNamesTheRateAndTriplet)
{
    struct Case { int rate; bool triplet; const char* text; };
    // Rate 0 is "BAR" with or without triplet; out-of-range rates clamp, 9 to "1/32" and -3 to
    // "BAR"; the triplet flag appends "T".
    const Case cases[] { { 0, false, "Tempo: BAR" }, { 0, true, "Tempo: BAR" }, { 1, true, "Tempo: 1/2T" },
                         { 3, false, "Tempo: 1/8" }, { 4, true, "Tempo: 1/16T" }, { 5, false, "Tempo: 1/32" },
                         { 9, false, "Tempo: 1/32" }, { -3, false, "Tempo: BAR" } };
    for (const auto& c : cases)
        EXPECT_EQ (TumbaloPluginWindow::tempoText (c.rate, c.triplet), c.text) << c.rate << " " << c.triplet;
}

TEST_F (EditorWindow, TheRandomizerWritesEveryUnlockedKnobInHundredthsAndNothingElse)
{
    // A snapshot of every parameter, so untouched and changed ones can be told apart afterwards.
    std::array<float, TumbaloAudioProcessor::numParameters> before {};
    for (int id = 0; id < TumbaloAudioProcessor::numParameters; ++id)
        before[(size_t) id] = parameter (id).getValue();

    window().randomizeParameters();

    int changed = 0;
    for (int id = 0; id < TumbaloAudioProcessor::numParameters; ++id)
    {
        const auto value = parameter (id).getValue();
        // Excluded from randomizing: id 27 and ids 3, 7, 11, 15, 19, 23 (id % 4 == 3 below 24).
        // These seven must keep their values.
        if (id == 27 || (id % 4 == 3 && id < 24))
        {
            EXPECT_EQ (value, before[(size_t) id]) << "parameter " << id;
            continue;
        }
        // Random values are capped at 0.99 and fall on whole hundredths; for example, 0.37f * 100
        // lies within 1e-3 of 37.
        EXPECT_LE (value, 0.99f);
        EXPECT_NEAR (value * 100.0f, std::round (value * 100.0f), 1.0e-3) << "parameter " << id;
        changed += value != before[(size_t) id] ? 1 : 0;
    }
    // Requiring 15 rather than every one allows a random draw to repeat a knob's old value.
    EXPECT_GE (changed, 15);

    // With every knob locked nothing moves.
    for (auto* knob : window().knobs)
        knob->setLocked (true);
    for (int id = 0; id < TumbaloAudioProcessor::numParameters; ++id)
        before[(size_t) id] = parameter (id).getValue();
    // The snapshot is retaken after locking, so only this second randomizing is compared.
    window().randomizeParameters();
    for (int id = 0; id < TumbaloAudioProcessor::numParameters; ++id)
        EXPECT_EQ (parameter (id).getValue(), before[(size_t) id]) << "parameter " << id;
}

TEST_F (EditorWindow, AStoredLockShowsOnItsKnobOnlyWithTheExactName)
{
    // The editor is closed first, so the new one reads the stored locks as it opens.
    editor.reset();
    // Only the first name matches a parameter name exactly; the second must lock nothing.
    processor.setLockedParameters ({ "Bass Drum Volume", "CongaLowPan" });
    openEditor();

    for (auto* knob : window().knobs)
        EXPECT_EQ (knob->locked, knob->parameter == &parameter (0)) << knob->parameter->getName (50);
    EXPECT_FALSE (window().bypassButton.lockable);
}

TEST_F (EditorWindow, ResizingScalesTheWholeWindowAndKeepsTheScale)
{
    struct Case { int width, height; double scale; };
    // Each case's editor size gives a window scale. The 1143x731 case expects 1143 / 915 for the
    // transform, while windowSize stays height / 585.
    const Case cases[] { { 1830, 1170, 2.0 }, { 457, 292, 0.5 }, { 1143, 731, 1143.0 / 915.0 }, { 915, 585, 1.0 } };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        // The processor keeps the scale as height over 585; for example, 1170 / 585 = 2.0.
        EXPECT_DOUBLE_EQ (processor.windowSize, c.height / 585.0);
        EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (0, 0, 915, 585));
        EXPECT_FLOAT_EQ (window().getTransform().mat00, (float) c.scale);
        EXPECT_FLOAT_EQ (window().getTransform().mat11, (float) c.scale);
        EXPECT_TRUE (editor->isSaveScheduled());
    }

    // The next editor opens at the last scale.
    editor.reset();
    // The last case left a scale of 1.0, so the new editor opening at 915 wide shows that the
    // scale was kept.
    editor.reset (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
    EXPECT_EQ (editor->getWidth(), 915);
}

TEST_F (EditorWindow, ABrightnessChangeRebuildsTheControlsAndHidesTheOverlayWhenDone)
{
    auto& w = window();
    processor.brightness = 0.3f;
    // The overlay shows as soon as the update starts; the rebuild ends later, when graphicsPending
    // clears.
    w.updateGraphics();
    EXPECT_TRUE (w.loadingOverlay.isVisible());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! w.graphicsPending; }));
    EXPECT_FALSE (w.loadingOverlay.isVisible());
    EXPECT_EQ (w.knobs.size(), 21);
    EXPECT_EQ (w.parameterButtons.size(), 1);
    // The shared store takes the new brightness too, not only the window.
    EXPECT_FLOAT_EQ (processor.sharedData->getBrightness(), 0.3f);

    // The brightness goes back to 0, and the test waits for that pass so none is still running at
    // teardown.
    processor.brightness = 0.0f;
    w.updateGraphics();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! w.graphicsPending; }));
}

TEST (EditorImages, AWindowOnAFreshStoreIsWholeAtOnceWithoutTheOverlayForAnyStoredLook)
{
    struct Look { float brightness, contrast; };
    for (const auto look : { Look { 0.0f, 0.0f }, Look { 0.2f, -0.15f } })
    {
        SCOPED_TRACE (juce::String (look.brightness) + " / " + juce::String (look.contrast));
        // A store of its own, untouched yet, as in a process whose first editor opens.
        TumbaloAudioProcessor processor;
        processor.brightness = look.brightness;
        processor.contrast = look.contrast;
        // A fresh store per look, so nothing rendered by other tests is reused; the imagesReady
        // check confirms it is untouched.
        processor.sharedData = std::make_shared<SharedData>();
        processor.sharedData->update (look.brightness, look.contrast, {});
        ASSERT_FALSE (processor.sharedData->imagesReady());

        // All checks below run right after construction, with no message pumping, so the window
        // must be complete synchronously.
        std::unique_ptr<TumbaloProcessorEditor> editor (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
        auto& window = editor->getPluginWindow();

        // Nothing is left to wait for once the editor exists: no overlay, every picture in place.
        EXPECT_FALSE (window.loadingOverlay.isVisible());
        EXPECT_FALSE (window.graphicsPending);
        EXPECT_TRUE (window.background.getImage().isValid());
        for (auto& knob : window.parameterKnobs)
            EXPECT_TRUE (knob.filmstrip.isValid());
        EXPECT_EQ (window.powerButton.getBounds(), juce::Rectangle<int> (24, 365, 64, 41));

        // The expected background is embedded image 0 decoded and given the same brightness and
        // contrast, compared at pixel (400, 300).
        const auto expected = SharedData::applyBrightnessContrast (SharedData::decodeEmbeddedPng (0), look.brightness, look.contrast);
        EXPECT_EQ (window.background.getImage().getPixelAt (400, 300), expected.getPixelAt (400, 300));
    }
}

TEST_F (EditorWindow, TheBusyOverlayLetsClicksThroughToTheControlsBeneath)
{
    auto& w = window();
    processor.brightness = 0.2f;
    w.updateGraphics();
    ASSERT_TRUE (w.loadingOverlay.isVisible());

    // What a click at the mute button's centre would reach while the overlay shows.
    const auto centre = w.muteButtons[2].getBounds().getCentre();
    // getComponentAt still finds the mute button under the visible overlay, so the overlay does
    // not take the click.
    EXPECT_EQ (w.getComponentAt (centre), &w.muteButtons[2]);

    // Wait for the pass, then restore brightness 0 and wait again, so the fixture ends idle.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! w.graphicsPending; }));
    processor.brightness = 0.0f;
    w.updateGraphics();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! w.graphicsPending; }));
}

TEST_F (EditorWindow, ClosingTheEditorDuringABrightnessChangeNeverReachesTheClosedWindow)
{
    // A copy of the store pointer keeps it alive across each editor's destruction.
    auto store = processor.sharedData;
    ASSERT_NE (store, nullptr);

    for (int round = 0; round < 12; ++round)
    {
        // Alternating signs make each round's brightness differ from the last, so every
        // updateGraphics call starts a pass.
        processor.brightness = (round % 2 == 0) ? 0.25f : -0.25f;
        window().updateGraphics();
        // Closed at once, or while the pass runs, or after it has finished.
        if (round % 3 == 1)
            juce::Thread::sleep (5);
        // A wait of up to 2000 ms for the pass to finish, so round % 3 == 2 closes after
        // completion.
        if (round % 3 == 2)
            pumpMessagesUntil ([&] { return ! window().graphicsPending; }, 2000);

        editor.reset();
        // Delivering pending messages after the window is gone exercises anything a finishing pass
        // posted for it.
        pumpPendingMessages();
        editor.reset (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
    }

    // Whatever passes were left ended without a window to call; the last window still gets its own.
    window().updateGraphics();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window().graphicsPending; }));
    EXPECT_FALSE (window().loadingOverlay.isVisible());
    EXPECT_EQ (window().knobs.size(), 21);
}

TEST_F (EditorWindow, TheMakerWideSwitchAttachesTheOpenGLContext)
{
    // The context is attached to the window; its native part exists only once the window is on screen.
    EXPECT_EQ (window().openGLContext.getTargetComponent(), nullptr);

    // Each openEditor call builds a new window, which reads the switch as set just before.
    GlobalSettings settings;
    for (const bool accelerated : { true, false })
    {
        settings.setVendorInt ("OL-AccelerateGUI", accelerated ? 1 : 0, true);
        openEditor();
        // The context targets the window exactly when the switch is 1.
        EXPECT_EQ (window().openGLContext.getTargetComponent() == &window(), accelerated);
    }
}

TEST_F (EditorWindow, TheBellShowsOneEntryWhenSwitchedOffAndClearsTheBadgeWhenOn)
{
    GlobalSettings settings;
    struct Case { bool switchedOn; int badgeBefore; int badgeAfter; };
    for (const auto& c : { Case { false, 1, 1 }, Case { true, 1, 0 } })
    {
        settings.setVendorInt (corvel::PluginNotifications::switchKey, c.switchedOn ? 1 : 0, true);
        // The badge count is set by hand, so each case starts with one unread item.
        window().notificationBadge.count = c.badgeBefore;
        window().bellButton.triggerClick();
        pumpPendingMessages();

        // The notification window shows one entry whether the switch is on or off.
        EXPECT_EQ (window().notificationWindow.getNumEntries(), 1) << c.switchedOn;
        // Opening the bell clears the badge only when the switch is on: 1 stays 1 when off and
        // becomes 0 when on.
        EXPECT_EQ (window().notificationBadge.count, c.badgeAfter) << c.switchedOn;
        EXPECT_EQ (window().notificationBadge.getBounds(), juce::Rectangle<int> (821, 22, 11, 16));
        // It is hidden after each case, so the next click on the bell opens it again.
        window().notificationWindow.setVisible (false);
    }
}
