#include "editor/TumbaloPluginWindow.h"
#include "framework/windows/Dialogs.h"

#include "editor/TumbaloProcessorEditor.h"
#include "processor/TumbaloAudioProcessor.h"
#include "resources/PanelLayout.h"

#include "BinaryData.h"

TumbaloPluginWindow::TumbaloPluginWindow (TumbaloAudioProcessor& p, TumbaloProcessorEditor& e)
    : processor (p), editor (e)
{
    loadingOverlay.setAlwaysOnTop (true);

    openGLContext.setRenderer (this);
    openGLContext.setMultisamplingEnabled (true);
    if (settings.getVendorBool (accelerateGuiKey, false))
        openGLContext.attachTo (*this);

    setSize (PanelLayout::width, PanelLayout::height);
    setOpaque (true);

    loadButtonImages();
    initTopBar();
    initMainPanel();

    // Before the window is on screen: JUCE reads the display tick's rate when it makes the window.
    repaintWatch = std::make_unique<corvel::RepaintClock::Watch> (*this);

    // Full-window overlays lie above every control (the small windows join in front of the panel
    // when they open); the busy overlay above them all.
    initMorePopupMenu();

    // A setting that could not be stored is in use but would be lost unsaid: the newest open window
    // says so, once for each file until it is written again. Said means seen: a window that closes
    // before its box opens leaves the failure to be said by the next one.
    GlobalSettings::addWriteFailureListener (this, [safe = juce::Component::SafePointer<TumbaloPluginWindow> (this)] (const juce::String& message,
                                                                                                                  std::function<void()> seen)
    {
        juce::MessageManager::callAsync ([safe, message, seen = std::move (seen)]
        {
            if (auto* window = safe.getComponent())
                if (corvel::Dialogs::message (*window, "Setting Not Saved", message, {}))
                    seen();
        });
    });

    addChildComponent (notificationWindow);
    notificationWindow.setBounds (getLocalBounds());
    notificationsShownOrHidden.onChange = [this] { wakeRefresh(); };
    notificationWindow.addComponentListener (&notificationsShownOrHidden);
    addChildComponent (loadingOverlay);
    loadingOverlay.setBounds (getLocalBounds());

    setLookAndFeel (&processor.lookAndFeel());
    for (auto* menu : { &optionsMenu, &linksMenu, &patternMenus.patternMenu, &patternMenus.tempoMenu })
        menu->setLookAndFeel (&processor.lookAndFeel());

    processor.addChangeListener (this);
}

TumbaloPluginWindow::~TumbaloPluginWindow()
{
    GlobalSettings::removeWriteFailureListener (this);

    // The image store must never reach this window again: once cancelled, its callback is never
    // called, and as it only runs while holding the message manager lock, it cannot be running
    // now, on the message thread.
    if (processor.sharedData != nullptr)
        processor.sharedData->cancelCallback (this);

    processor.removeChangeListener (this);

    // The small windows call back into this window: they go before anything they reach.
    presetSaveWindow.reset();
    presetBrowser.reset();
    settingsWindow.reset();
    patternNameWindow.reset();
    aboutWindow.reset();
    setLookAndFeel (nullptr);
    for (auto* menu : { &optionsMenu, &linksMenu, &patternMenus.patternMenu, &patternMenus.tempoMenu })
        menu->setLookAndFeel (nullptr);
    notificationWindow.removeComponentListener (&notificationsShownOrHidden);
    processor.shownState.setListener (nullptr);
    repaintWatch.reset();
    stopTimer (refreshTimerId);
    stopTimer (lockTimerId);
    processor.continueWithoutEditor();

    juce::PopupMenu::dismissAllActiveMenus();
    knobWriter.endAllGestures();
    openGLContext.detach();
    lockLearn.reset();
}

//==============================================================================
void TumbaloPluginWindow::addOverlay (juce::Component& overlay)
{
    const juce::Component* const order[] { aboutWindow.getIfBuilt(), patternNameWindow.getIfBuilt(), settingsWindow.getIfBuilt(),
                                           presetBrowser.getIfBuilt(), presetSaveWindow.getIfBuilt(), &notificationWindow };

    // Behind every window that comes later in the order, whatever its place now.
    auto index = getNumChildComponents();
    bool later = false;
    for (auto* other : order)
    {
        if (later && other != nullptr && other->getParentComponent() == this)
            index = juce::jmin (index, getIndexOfChildComponent (other));
        later = later || other == &overlay;
    }

    addChildComponent (overlay, index);
    overlay.setBounds (getLocalBounds());
    // Built after this window took its look and feel: the new children must hear of it as the
    // ones built with the window did.
    overlay.sendLookAndFeelChange();
}

void TumbaloPluginWindow::setUpPresetBrowser (corvel::PresetBrowser& browser)
{
    browser.desiredPanelSize = { 850, 500 };
    addOverlay (browser);
    browser.onPresetChosen = [this] { loadChosenPreset(); };
    browser.onCurrentPresetRenamed = [this] { followRenamedPreset(); };
}

juce::Image TumbaloPluginWindow::storeImage (int slot) const
{
    return processor.sharedData != nullptr ? processor.sharedData->getImage (slot) : juce::Image();
}

juce::AudioProcessorParameter* TumbaloPluginWindow::parameter (int id) const
{
    return juce::isPositiveAndBelow (id, TumbaloAudioProcessor::numParameters) ? (juce::AudioProcessorParameter*) processor.params[(size_t) id] : nullptr;
}

void TumbaloPluginWindow::loadButtonImages()
{
    const std::pair<const char*, int> pictures[numTopBarImages] {
        { BinaryData::prev_on_2x_png, BinaryData::prev_on_2x_pngSize },     { BinaryData::prev_off_2x_png, BinaryData::prev_off_2x_pngSize },
        { BinaryData::next_on_2x_png, BinaryData::next_on_2x_pngSize },     { BinaryData::next_off_2x_png, BinaryData::next_off_2x_pngSize },
        { BinaryData::save_on_2x_png, BinaryData::save_on_2x_pngSize },     { BinaryData::save_off_2x_png, BinaryData::save_off_2x_pngSize },
        { BinaryData::delete_on_2x_png, BinaryData::delete_on_2x_pngSize }, { BinaryData::delete_off_2x_png, BinaryData::delete_off_2x_pngSize },
        { BinaryData::random_on_2x_png, BinaryData::random_on_2x_pngSize }, { BinaryData::random_off_2x_png, BinaryData::random_off_2x_pngSize },
        { BinaryData::bell_on_2x_png, BinaryData::bell_on_2x_pngSize },     { BinaryData::bell_off_2x_png, BinaryData::bell_off_2x_pngSize },
        { BinaryData::more_on_2x_png, BinaryData::more_on_2x_pngSize },     { BinaryData::more_off_2x_png, BinaryData::more_off_2x_pngSize },
        { BinaryData::bypass_on_2x_png, BinaryData::bypass_on_2x_pngSize }, { BinaryData::bypass_off_2x_png, BinaryData::bypass_off_2x_pngSize },
    };

    for (size_t i = 0; i < buttonImages.size(); ++i)
        buttonImages[i] = juce::ImageCache::getFromMemory (pictures[i].first, pictures[i].second);
}

//==============================================================================
void TumbaloPluginWindow::updateGraphics()
{
    auto* store = processor.sharedData.get();
    if (store == nullptr)
        return;

    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (350);
    loadingOverlay.toFront (false);
    graphicsPending = true;

    store->update (processor.brightness, processor.contrast, makeImagesReadyCallback(), this);
}

std::function<void()> TumbaloPluginWindow::makeImagesReadyCallback()
{
    // The store calls back on its own thread while it holds the message manager lock; the safe
    // pointer is a second guard besides the destructor's cancellation.
    juce::Component::SafePointer<TumbaloPluginWindow> safeThis (this);
    return [safeThis]
    {
        const juce::MessageManagerLock messageManagerLock;
        if (auto* window = safeThis.getComponent())
        {
            window->initTopBar();
            window->initMainPanel();
            window->loadingOverlay.stopTimer();
            window->loadingOverlay.setVisible (false);
            window->graphicsPending = false;
        }
    };
}

void TumbaloPluginWindow::paint (juce::Graphics& g)
{
    if (! background.getImage().isValid())
        g.fillAll (juce::Colour (0xff2c2c2d));
}



void TumbaloPluginWindow::setAccelerated (bool shouldAccelerate)
{
    // isAttached() turns true only once a native context exists (the window is on screen), so the
    // attachment itself is what says whether the context is wanted.
    if (shouldAccelerate && openGLContext.getTargetComponent() == nullptr)
        openGLContext.attachTo (*getTopLevelComponent());
    else if (! shouldAccelerate && openGLContext.getTargetComponent() != nullptr)
        openGLContext.detach();
}

void TumbaloPluginWindow::mouseDown (const juce::MouseEvent&)
{
    for (auto* knob : knobs)
        knob->dismissBubble();
}

void TumbaloPluginWindow::visibilityChanged()
{
    updateRefreshDriver();
}

void TumbaloPluginWindow::parentHierarchyChanged()
{
    updateRefreshDriver();
}

void TumbaloPluginWindow::updateRefreshDriver()
{
    if (repaintWatch != nullptr)
        repaintWatch->update();

    // An editor the host hides costs nothing; it catches up at once when shown again.
    if (! isVisible())
    {
        stopTimer (refreshTimerId);
        processor.shownState.setListener (nullptr);
        processor.continueWithoutEditor();
        return;
    }

    if (! processor.shownState.isListening())
    {
        processor.shownState.setListener ([this] { wakeRefresh(); });
        refreshControlsFromProcessor();

        // An open browser shows the stars another process stored while the window was hidden.
        if (auto* browser = presetBrowser.getIfBuilt())
            browser->showStoredFavourites();

        wakeRefresh();
    }
}

void TumbaloPluginWindow::wakeRefresh()
{
    processor.shownState.stayAwake();

    // While the timer runs, its next tick shows the news.
    if (! isTimerRunning (refreshTimerId))
        refreshTick();
}
