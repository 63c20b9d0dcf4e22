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
    // A plain name box until the pattern-name window takes its place; it reports the same way.
    auto* box = new juce::AlertWindow ("Save Pattern", "Name of the new pattern:", juce::MessageBoxIconType::NoIcon, this);
    box->addTextEditor ("name", {});
    box->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<TumbaloPluginWindow> self (this);
    juce::Component::SafePointer<juce::AlertWindow> safeBox (box);

    box->enterModalState (true, juce::ModalCallbackFunction::create ([self, safeBox] (int result)
                                                                    {
                                                                        if (self == nullptr || safeBox == nullptr || result != 1)
                                                                            return;
                                                                        self->patternMenus.savePatternAs (safeBox->getTextEditorContents ("name"));
                                                                    }),
                          true);
}
