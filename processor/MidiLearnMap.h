#pragma once

#include <functional>

#include "framework/learn/MidiLearnTarget.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/**
    Ties MIDI controller numbers (0..127) to the owner's parameters, captures the next controller
    for a parameter being learned, and keeps the mapping in the MIDI-learn file.

    Two inverse tables: parameterToController[parameter] and controllerToParameter[controller],
    -1 where unassigned. Each parameter has at most one controller and each controller drives at
    most one parameter.

    The file is an XML document whose root is "<product>_MidiLearn" with one attribute per learned
    parameter, named by its parameter ID (or, for a parameter without one, its name without
    blanks), valued with the controller number.

    Several instances, in one process or many, share the file. A save applies only this map's own
    changes (each parameter whose controller differs from what the file held when this map last
    read or wrote it) to the file as it is at that moment, under the folder's lock (UserDataLock),
    and the map then takes the merged result: another instance's learns and removals since are
    kept, and taken up here. A learn takes its controller from whichever parameter held it in the
    file. A map takes up the file when its owner asks (takeUpFile: when a control's menu opens, when
    a controller arrives that nobody here learned), which reads it only when it changed.

    Threads:
    - setNumParameters: message thread, before processing starts (it replaces the table).
    - loadFromFile, saveToFile, takeUpFile: message thread only (file I/O).
    - captureController, parameterForController: audio thread; lock- and allocation-free.
    - assign: audio thread (through captureController) or message thread (loading).
    - learningIndex: armed (parameter index) or cancelled (-1) from the message thread; consumed on
      the audio thread.
    - Every table entry is atomic, so the editor may read the tables while the audio thread
      completes a learn.
*/
class MidiLearnMap : public corvel::MidiLearnTarget
{
public:
    static constexpr int numControllers = 128;

    explicit MidiLearnMap (juce::AudioProcessor& owner);

    /** Sizes the parameter table (every entry -1). Message thread, before processing. */
    void setNumParameters (int numParameters);
    int getNumParameters() const noexcept { return (int) parameterToController.size(); }

    /** Gives the controller to the parameter, taking it from any other parameter. A controller
        outside 0..127 leaves the parameter without one. */
    void assign (int parameterIndex, int controller) noexcept;

    /** Completes a pending learn with this controller. True when a parameter took it, so the file
        needs writing; a pending index outside the table is just dropped. */
    bool captureController (int controller) noexcept;

    /** The parameter index the controller drives, or -1. */
    int parameterForController (int controller) const noexcept;

    /** Replaces the mapping by the file's content; a missing or unreadable file changes nothing.
        The file itself is never written here: it is the user's (often a link into a dotfiles
        folder), and its content changes only when a learn changes the mapping. */
    void loadFromFile (const juce::File& file);

    /** Applies this map's changes to the file as it is now (see above) and writes it atomically,
        through a link to the file it names (UserDataFile); a missing or unreadable file takes the
        whole mapping. The old file stays intact when the write fails, the failure names the cause,
        and the changes stay to be written by the next save. Every outcome also goes to onWritten. */
    juce::Result saveToFile (const juce::File& file) override;

    /** Takes up what other instances stored, when the file changed since this map last read or
        wrote it: a plain load, or a save when this map has changes of its own not yet stored. */
    void takeUpFile (const juce::File& file) override;

    /** Told of every write's outcome (the owner passes failures on to the user). Message thread. */
    std::function<void (const juce::File& file, const juce::Result& result)> onWritten;

    // The editor's side (through corvel::MidiLearnTarget): message thread.
    int getLearnableParameterCount() const override;
    int getLearningParameter() const override;
    void startLearning (int parameterIndex) override;
    void cancelLearning (int parameterIndex) override;
    int getLearnedController (int parameterIndex) const override;
    void forgetController (int parameterIndex) override;

    /** The document that saveToFile writes. */
    juce::String toFileText() const;

    juce::AudioProcessor* owner;
    std::vector<std::atomic<int>> parameterToController;
    std::array<std::atomic<int>, numControllers> controllerToParameter;
    std::atomic<int> learningIndex { -1 };

private:
    juce::String attributeNameFor (int parameterIndex) const;
    juce::String fileTextOf (const std::vector<int>& mapping) const;
    /** The file's mapping, one controller (or -1) per parameter; false when the file is missing,
        empty or unreadable. */
    bool readMapping (const juce::File& file, std::vector<int>& mapping) const;
    /** The tables take the mapping, but for the parameters whose controller is no longer mine (a
        learn the audio thread completed since mine was taken): those stay for the next save. */
    void adopt (const std::vector<int>& mapping, const std::vector<int>& mine);
    std::vector<int> currentMapping() const;

    // Message thread: the mapping the file held when this map last read or wrote it, and the
    // file's identity, size and time then (so that an unchanged file is not read again).
    std::vector<int> known;
    juce::String fileStamp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnMap)
};
