#pragma once

#include "framework/settings/GlobalSettings.h"
#include "resources/PanelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The invisible hot-spot over the pattern icon from which the user drags the pattern out as a
    MIDI file. A press sends a change message; the owner then writes the file (the processor's
    exportPatternToMidiFile) and hands the result back through setExportResult. A drag starts an
    external file drag of that file, once per press, and only when the export of this very press
    succeeded: a failed or pending export never lets an older file out.

    Every press can start a new drag. A drop target that never confirms a drop would leave the
    platform's drag machinery believing the last drag still runs, and it would refuse every later
    one; a press while an earlier drag has not finished therefore releases that stale drag first.

    Threads: message thread only.
*/
class DragDropMidi : public juce::Component,
                     public juce::ChangeBroadcaster,
                     public juce::DragAndDropContainer
{
public:
    /** Shows a failure to the user: title and message. */
    using ErrorReporter = std::function<void (const juce::String&, const juce::String&)>;

    /** Starts an external drag of files; true when it started. The default is JUCE's. */
    using DragStarter = std::function<bool (const juce::StringArray&, juce::Component&, std::function<void()>)>;

    static constexpr const char* exportErrorTitle = "Problem exporting MIDI";

    /** Where the main window places the hot-spot: over the pattern icon of the panel. */
    static juce::Rectangle<int> designBounds() noexcept
    {
        return { PanelLayout::midiIconX, PanelLayout::midiIconY, PanelLayout::midiIconWidth, PanelLayout::midiIconHeight };
    }

    DragDropMidi();
    ~DragDropMidi() override;

    /** The owner's answer to the change message of the current press. A failure is reported to the
        user and blocks the drag of this press. */
    void setExportResult (const juce::Result& result);

    /** True between a successful export of the current press and the drag it allows. */
    bool isExportReady() const noexcept { return exportReady; }

    /** True from the start of an external drag until the platform reports it finished. */
    bool isDragInFlight() const noexcept { return dragInFlight; }

    /** How many external drags this component has started. */
    int getNumDragsStarted() const noexcept { return dragsStarted; }

    void setErrorReporter (ErrorReporter reporter) { reportError = std::move (reporter); }
    void setDragStarter (DragStarter starter) { startDrag = std::move (starter); }

    void paint (juce::Graphics&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

    /** "<temp folder>/Tumbalo.mid": the file the processor writes. */
    juce::String midiFilePath;
    GlobalSettings settings;

private:
    void dragFinished();

    ErrorReporter reportError;
    DragStarter startDrag;
    bool exportReady = false;
    bool dragStartedThisPress = false;
    bool dragInFlight = false;
    int dragsStarted = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragDropMidi)
};

/** Linux: gives up the drag-and-drop selection if the component's window still owns it from an
    unfinished external drag, which makes JUCE end that drag. False when there was nothing to release. */
bool releaseStaleExternalDrag (juce::Component& source);
