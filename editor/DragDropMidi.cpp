#include "editor/DragDropMidi.h"

DragDropMidi::DragDropMidi()
{
    // Here rather than in the initialiser list: settings is declared after the path.
    midiFilePath = settings.getTempFolder().getChildFile (settings.productName + ".mid").getFullPathName();

    reportError = [this] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, this);
    };

    startDrag = [] (const juce::StringArray& files, juce::Component& source, std::function<void()> finished)
    {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, &source, std::move (finished));
    };
}

DragDropMidi::~DragDropMidi() = default;

void DragDropMidi::mouseDown (const juce::MouseEvent&)
{
    exportReady = false;
    dragStartedThisPress = false;

    // No drag can really be running while the button is pressed again here: an unfinished one is
    // a drop target that never confirmed, and it would block every drag from now on.
    if (dragInFlight)
    {
        releaseStaleExternalDrag (*this);
        dragInFlight = false;
    }

    sendChangeMessage();
}

void DragDropMidi::setExportResult (const juce::Result& result)
{
    exportReady = result.wasOk();

    if (result.failed() && reportError)
        reportError (exportErrorTitle, result.getErrorMessage());
}

void DragDropMidi::mouseDrag (const juce::MouseEvent&)
{
    if (! exportReady || dragStartedThisPress || ! startDrag)
        return;

    if (! juce::File (midiFilePath).existsAsFile())
        return;

    juce::Component::SafePointer<DragDropMidi> self (this);

    if (startDrag (juce::StringArray (midiFilePath), *this, [self]
                   {
                       if (auto* component = self.getComponent())
                           component->dragFinished();
                   }))
    {
        dragStartedThisPress = true;
        dragInFlight = true;
        ++dragsStarted;
    }
}

void DragDropMidi::dragFinished()
{
    dragInFlight = false;
}
