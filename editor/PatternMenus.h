#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

class TumbaloAudioProcessor;
class SequencerWindow;
class StepsWindow;

/**
    The sequencer's two menus, which the main window opens from its "Patterns" and tempo hot-spots:
    the pattern menu (save, load a pattern file, built-in styles, random pattern, copy a track and
    paste it into another) and the tempo menu (the step rate, straight or triplet). The main window
    owns one and passes the chosen item ids in.

    Pattern files are listed from the patterns folder at each updatePatternMenu, in natural name
    order, at most 50; hidden files are left out (an interrupted atomic save leaves a hidden
    temporary sibling with the same extension).

    How the main window uses it (it owns the grid, the strip, the drag source, the tempo label and
    one PatternMenus, and listens to the first three):
    - building the panel: updatePatternMenu(), updateTempoMenu(), showProcessorPattern();
    - pattern / tempo hot-spot: show patternMenu / tempoMenu with showMenuAsync and pass a non-zero
      result to patternMenuItemChosen / tempoMenuItemChosen (through a SafePointer to the window);
    - onSavePatternRequested: clear and show the pattern-name window; its "SavePatternButtonClicked"
      calls savePatternAs (name) and hides the name window;
    - grid change message: copyGridToPattern(); strip change message: applyStripStepCount();
    - drag source change message: dragSource.setExportResult (processor.exportPatternToMidiFile());
    - processor change message with patternChanged set, or a preset or state applied:
      showProcessorPattern(), then clear patternChanged;
    - the 55 ms refresh: refreshIndicator();
    - randomize / clear buttons: grid.randomizeTrack (t) / grid.clearTrack (t).

    Threads: message thread only. Its writes into the processor (rate, triplet flag, step count) are
    single atomic stores; the step count goes to the clock first, so the audio thread never meets a
    count that the grid does not show.
*/
class PatternMenus
{
public:
    static constexpr int maxPatternFiles = 50;
    static constexpr int savePatternId = 101, randomPatternId = 102;
    static constexpr int copyFromFirstId = 110, pasteToFirstId = 210, styleFirstId = 310;
    static constexpr int tempoFirstId = 100, numTempoItems = 11;

    /** Shows an error: title, message. */
    using ErrorReporter = std::function<void (const juce::String&, const juce::String&)>;
    /** Asks before a destructive step: title, question, what to do on OK. */
    using Confirmer = std::function<void (const juce::String&, const juce::String&, std::function<void()>)>;

    PatternMenus (TumbaloAudioProcessor& processor, SequencerWindow& grid, StepsWindow& strip, juce::Label& tempoLabel);
    ~PatternMenus();

    void updatePatternMenu();
    void updateTempoMenu();
    void patternMenuItemChosen (int id);
    void tempoMenuItemChosen (int id);

    /** The tempo table: label text for a rate and triplet flag, or empty for no row (a bar has no
        triplet form; rates outside 0..5 have none). */
    static juce::String tempoTextFor (int rate, bool triplet);

    /** Saves the processor's pattern under a typed name ("Save Pattern", after the name window).
        An invalid name and a failed write are reported; an existing file is replaced only after
        the user agreed. Rebuilds the pattern menu. */
    void savePatternAs (const juce::String& name);

    /** The grid, the strip and the tempo label take the processor's pattern, step count and rate
        (after a pattern file, a preset or a host state was applied). The grid's buttons change with
        notification, so its change message copies the grid back as the owner does for edits. */
    void showProcessorPattern();

    /** The owner's reactions to the grid's and the strip's change messages. Only the steps changed
        in the grid since it last showed or wrote the pattern are written: a change message still
        queued when a preset or state replaces the pattern must not write the old grid over it. */
    void copyGridToPattern();
    void applyStripStepCount();

    /** Moves the strip's indicator to the clock's current step. */
    void refreshIndicator();

    juce::PopupMenu patternMenu;
    juce::PopupMenu tempoMenu;
    juce::StringArray patternNames;
    std::array<std::uint8_t, 32> trackClipboard {};

    /** Called for "Save Pattern": the owner clears and shows its pattern-name window. */
    std::function<void()> onSavePatternRequested;
    ErrorReporter reportError;
    Confirmer confirm;

private:
    void loadPatternFile (const juce::String& name);
    void setStepCount (int count);
    void writePatternFile (const juce::File& file);
    void rebuildTempoMenu (int tickedId);

    /** The grid as last synchronised with the processor's pattern. */
    std::array<std::array<bool, 32>, 6> synchronisedGrid {};

    TumbaloAudioProcessor& processor;
    SequencerWindow& grid;
    StepsWindow& strip;
    juce::Label& tempoLabel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatternMenus)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternMenus)
};
