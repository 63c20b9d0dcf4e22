#include "editor/PatternMenus.h"

#include "editor/SequencerWindow.h"
#include "editor/StepsWindow.h"
#include "framework/files/FileNameRules.h"
#include "processor/TumbaloAudioProcessor.h"

namespace
{
struct TempoItem
{
    const char* text;
    int rate;
    bool triplet;
};

// Menu order; item id = 100 + index. A bar has no triplet form.
constexpr TempoItem tempoItems[PatternMenus::numTempoItems] = {
    { "BAR", 0, false },  { "1/2", 1, false },  { "1/2T", 1, true },  { "1/4", 2, false },
    { "1/4T", 2, true },  { "1/8", 3, false },  { "1/8T", 3, true },  { "1/16", 4, false },
    { "1/16T", 4, true }, { "1/32", 5, false }, { "1/32T", 5, true },
};

constexpr const char* trackNames[SequencerWindow::numTracks] = { "Bass Drum", "Conga Low", "Conga High",
                                                                 "Bongo", "Claves", "Maracas" };

int tempoIdFor (int rate, bool triplet) noexcept
{
    for (int i = 0; i < PatternMenus::numTempoItems; ++i)
        if (tempoItems[i].rate == rate && tempoItems[i].triplet == triplet)
            return PatternMenus::tempoFirstId + i;

    return 0;
}
} // namespace

PatternMenus::PatternMenus (TumbaloAudioProcessor& p, SequencerWindow& g, StepsWindow& s, juce::Label& label)
    : processor (p), grid (g), strip (s), tempoLabel (label)
{
    for (int t = 0; t < SequencerWindow::numTracks; ++t)
        for (int c = 0; c < SequencerWindow::numSteps; ++c)
            synchronisedGrid[(size_t) t][(size_t) c] = grid.getStep (t, c);

    reportError = [this] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, &grid);
    };

    confirm = [this] (const juce::String& title, const juce::String& question, std::function<void()> onOk)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, question, {}, {}, &grid,
                                            juce::ModalCallbackFunction::create ([onOk] (int result)
                                                                                 {
                                                                                     if (result != 0)
                                                                                         onOk();
                                                                                 }));
    };
}

PatternMenus::~PatternMenus() = default;

//==============================================================================
void PatternMenus::updatePatternMenu()
{
    juce::PopupMenu copyFrom, pasteTo, load, styles;

    for (int t = 0; t < SequencerWindow::numTracks; ++t)
    {
        copyFrom.addItem (copyFromFirstId + t, trackNames[t]);
        pasteTo.addItem (pasteToFirstId + t, trackNames[t]);
    }

    juce::Array<juce::File> files;

    for (const auto& entry : juce::RangedDirectoryIterator (processor.settings.getPatternsFolder(), false, "*.ptr",
                                                           juce::File::findFiles))
        if (! entry.isHidden() && ! entry.getFile().getFileName().startsWithChar ('.'))
            files.add (entry.getFile());

    juce::StringArray names;

    for (const auto& file : files)
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    patternNames.clear();

    for (const auto& name : names)
    {
        if (patternNames.size() >= maxPatternFiles)
            break;

        patternNames.add (name);
        load.addItem (patternNames.size(), name);
    }

    for (int style = 0; style < SequencerWindow::numStyles; ++style)
        styles.addItem (styleFirstId + style, SequencerWindow::styleNames()[(size_t) style]);

    patternMenu.clear();
    patternMenu.addItem (savePatternId, "Save Pattern");
    patternMenu.addSubMenu ("Load Pattern", load);
    patternMenu.addSubMenu ("Load Style", styles);
    patternMenu.addSeparator();
    patternMenu.addItem (randomPatternId, "Random Pattern");
    patternMenu.addSeparator();
    patternMenu.addSubMenu ("Copy From", copyFrom);
    patternMenu.addSubMenu ("Paste To", pasteTo);
}

void PatternMenus::patternMenuItemChosen (int id)
{
    if (id >= 1 && id <= patternNames.size())
    {
        loadPatternFile (patternNames[id - 1]);
    }
    else if (id == savePatternId)
    {
        if (onSavePatternRequested)
            onSavePatternRequested();
    }
    else if (id == randomPatternId)
    {
        for (int t = 0; t < SequencerWindow::numTracks; ++t)
            grid.randomizeTrack (t);
    }
    else if (id >= copyFromFirstId && id < copyFromFirstId + SequencerWindow::numTracks)
    {
        for (int c = 0; c < SequencerWindow::numSteps; ++c)
            trackClipboard[(size_t) c] = grid.getStep (id - copyFromFirstId, c) ? 1 : 0;
    }
    else if (id >= pasteToFirstId && id < pasteToFirstId + SequencerWindow::numTracks)
    {
        for (int c = 0; c < SequencerWindow::numSteps; ++c)
            grid.setStep (id - pasteToFirstId, c, trackClipboard[(size_t) c] != 0, juce::sendNotificationSync);
    }
    else if (id >= styleFirstId && id < styleFirstId + SequencerWindow::numStyles)
    {
        grid.loadStylePattern (id - styleFirstId);
        setStepCount (SequencerWindow::numSteps);
    }
}

void PatternMenus::loadPatternFile (const juce::String& name)
{
    const auto file = processor.getPatternFile (name);
    const auto result = file == juce::File() ? juce::Result::fail ("The pattern name " + name.quoted() + " is not valid.")
                                             : processor.loadPatternFile (file.getFullPathName());

    // Whatever happened, show what the processor now holds.
    showProcessorPattern();

    if (result.failed() && reportError)
        reportError ("Problem loading pattern", result.getErrorMessage());
}

//==============================================================================
void PatternMenus::savePatternAs (const juce::String& name)
{
    const auto file = processor.getPatternFile (name);

    if (file == juce::File())
    {
        if (reportError)
        {
            const auto valid = FileNameRules::check (name, "Pattern names");
            reportError ("Problem saving pattern", valid.failed() ? valid.getErrorMessage()
                                                                  : "The patterns folder cannot hold a pattern of this name");
        }
        return;
    }

    if (file.exists() && confirm)
    {
        juce::WeakReference<PatternMenus> self (this);
        confirm ("Overwrite Pattern", "The pattern file \"" + file.getFileName() + "\" already exists. Overwrite it?", [self, file]
                 {
                     if (auto* menus = self.get())
                         menus->writePatternFile (file);
                 });
    }
    else
    {
        writePatternFile (file);
    }

    updatePatternMenu();
}

void PatternMenus::writePatternFile (const juce::File& file)
{
    const auto result = processor.savePatternFile (file);

    if (result.failed() && reportError)
        reportError ("Problem saving pattern", result.getErrorMessage());

    updatePatternMenu();
}

//==============================================================================
juce::String PatternMenus::tempoTextFor (int rate, bool triplet)
{
    const int id = tempoIdFor (rate, triplet);
    return id == 0 ? juce::String() : "Tempo: " + juce::String (tempoItems[id - tempoFirstId].text);
}

void PatternMenus::updateTempoMenu()
{
    const int rate = processor.currentRate;
    const bool triplet = processor.stepperTriplet;
    const auto text = tempoTextFor (rate, triplet);

    if (text.isNotEmpty())
        tempoLabel.setText (text, juce::dontSendNotification);

    rebuildTempoMenu (tempoIdFor (rate, triplet));
}

void PatternMenus::tempoMenuItemChosen (int id)
{
    if (id < tempoFirstId || id >= tempoFirstId + numTempoItems)
        return;

    const auto& item = tempoItems[id - tempoFirstId];
    processor.stepperTriplet = item.triplet;
    processor.currentRate = item.rate;
    tempoLabel.setText ("Tempo: " + juce::String (item.text), juce::dontSendNotification);
    rebuildTempoMenu (id);
    processor.notifyHostOfStateChange();
}

void PatternMenus::rebuildTempoMenu (int tickedId)
{
    tempoMenu.clear();

    for (int i = 0; i < numTempoItems; ++i)
        tempoMenu.addItem (tempoFirstId + i, tempoItems[i].text, true, tempoFirstId + i == tickedId);
}

//==============================================================================
void PatternMenus::showProcessorPattern()
{
    // A count of 0 or less stands for the full pattern, as the state files have always meant it.
    const int stored = processor.sequencerSteps;
    setStepCount (stored <= 0 ? SequencerWindow::numSteps : stored);

    for (int c = 0; c < SequencerWindow::numSteps; ++c)
    {
        for (int t = 0; t < SequencerWindow::numTracks; ++t)
        {
            const bool on = processor.arpeggiator.steps[(size_t) t][(size_t) c].load() != 0;
            synchronisedGrid[(size_t) t][(size_t) c] = on;
            grid.setStep (t, c, on, juce::sendNotificationSync);
        }
    }

    updateTempoMenu();
}

void PatternMenus::setStepCount (int count)
{
    const int n = Arpeggiator::clampStepCount (count);

    // The clock's count first: it is what the audio thread reads, and it wraps its step there.
    processor.arpeggiator.numSteps = n;
    processor.sequencerSteps = n;
    strip.setStepCount (n);
    grid.setActiveSteps (n);
}

void PatternMenus::copyGridToPattern()
{
    bool changed = false;

    for (int c = 0; c < SequencerWindow::numSteps; ++c)
    {
        for (int t = 0; t < SequencerWindow::numTracks; ++t)
        {
            const bool on = grid.getStep (t, c);
            auto& synchronised = synchronisedGrid[(size_t) t][(size_t) c];

            if (on != synchronised)
            {
                processor.arpeggiator.steps[(size_t) t][(size_t) c] = on ? 1 : 0;
                synchronised = on;
                changed = true;
            }
        }
    }

    // The host saves the pattern with the project only when it hears that the state changed.
    if (changed)
        processor.notifyHostOfStateChange();
}

void PatternMenus::applyStripStepCount()
{
    const int before = processor.sequencerSteps;
    setStepCount (strip.stepCount);

    if (processor.sequencerSteps != before)
        processor.notifyHostOfStateChange();
}

void PatternMenus::refreshIndicator()
{
    strip.showPlayingStep (processor.arpeggiator.currentStep);
}
