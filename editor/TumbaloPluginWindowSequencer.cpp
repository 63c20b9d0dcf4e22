#include "editor/TumbaloPluginWindow.h"

#include "processor/TumbaloAudioProcessor.h"

void TumbaloPluginWindow::initSequencerViews()
{
    // In this order: the strip lies in front of the grid's top band, the drag source over the
    // pattern icon of the panel.
    for (juce::Component* view : { (juce::Component*) &sequencerWindow, (juce::Component*) &stepsWindow, (juce::Component*) &dragDropMidi })
        addAndMakeVisible (view);

    sequencerWindow.setBounds (SequencerWindow::designBounds());
    stepsWindow.setBounds (StepsWindow::designBounds());
    dragDropMidi.setBounds (DragDropMidi::designBounds());

    sequencerWindow.addChangeListener (this);
    stepsWindow.addChangeListener (this);
    dragDropMidi.addChangeListener (this);

    patternMenus.onSavePatternRequested = [this] { askForPatternName(); };
    patternMenus.updatePatternMenu();
    patternMenus.showProcessorPattern();
}

void TumbaloPluginWindow::askForPatternName()
{
    // The pattern-name window reports with "SavePatternButtonClicked" (savePatternNamed).
    showPatternNameWindow();
}
