#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/**
    The command line of tumbalo-render, checked completely before any plug-in is loaded: every
    value is range-checked and every file name is made absolute against the working folder.

    The outputs' names stay the bytes given (no juce::File ever reads them: a name that is not
    UTF-8 would turn into another, and a ".." would be taken off with the folder before it, which
    is not where the kernel goes when that folder is a link). The inputs are read through
    juce::File: a name of theirs that is not UTF-8 is refused, and one with a "." or ".." in it is
    resolved by the kernel first.

    Threads: a plain value; made and read on the tool's main thread.
*/
class RenderOptions
{
public:
    struct Note
    {
        juce::int64 startSample = 0;
        int noteNumber = 60;
        juce::int64 lengthInSamples = 1;
    };

    struct ParameterSetting
    {
        juce::String id;
        double value = 0.0;  // normalised 0..1
    };

    static constexpr int minimumSampleRate = 8000;
    static constexpr int maximumSampleRate = 384000;
    static constexpr int maximumBlockSize = 65536;
    static constexpr double maximumSeconds = 3600.0;
    static constexpr double minimumBpm = 1.0;
    static constexpr double maximumBpm = 999.0;
    static constexpr int maximumNumerator = 64;
    static constexpr int maximumDenominator = 64;
    static constexpr double minimumEditorScale = 0.5;
    static constexpr double maximumEditorScale = 2.0;
    static constexpr int maximumEditorOpenings = 1000;
    static constexpr int maximumInstances = 64;
    static constexpr double maximumReaderWaitSeconds = 3600.0;
    // The longest file name (one part of a path) Linux file systems take, in bytes.
    static constexpr size_t maximumNameBytes = 255;

    juce::File plugin;
    std::string outFile;
    juce::File midiFile;
    std::string saveStateFile;
    juce::File loadStateFile;
    juce::File stateXmlFile;
    std::string screenshotFile;

    double seconds = 8.0;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    int sampleRate = 44100;
    int blockSize = 512;
    int numChannels = 2;
    bool playing = true;
    // False: the host's CLAP thread-check says that the thread that renders is no audio thread, as
    // some hosts' offline export does (VST2 knows no thread-check).
    bool renderThreadIsAudioThread = true;
    bool infoOnly = false;
    bool helpOnly = false;

    // The editor in a real top-level window: each opening lasts editorSeconds (0 = no editor),
    // editorOpenings times in a row, while the render plays in real time on an audio thread.
    double editorSeconds = 0.0;
    // Instead of editorSeconds: each opening lasts until a line arrives on standard input (or it
    // ends), and the render plays on for `seconds` after the last closing.
    bool editorUntilInput = false;
    int editorOpenings = 1;
    double editorScale = 0.0;   // the host's display scale; 0 = none given
    // How the host answers the editor's own resize requests (CLAP request_resize, VST2 audioMasterSizeWindow).
    bool hostAcceptsResize = true;
    // The same real-time render and message loop as with the editor, for editorSeconds, but the
    // editor is never opened: what the host costs by itself, to be taken from a measurement.
    bool editorBaseline = false;
    // The baseline an open editor is measured against: the same, but the host also opens the window
    // it gives an editor and runs its timers (VST2: its idle ticks) as for an open editor, and only
    // never asks the plug-in for the editor. What hosting an editor costs, to be taken from an
    // editor's measurement.
    bool editorHostWindowOnly = false;

    /** The flag that keeps the editor from ever opening (--baseline, --host-window-only), or nullptr. */
    const char* editorNeverOpensFlag() const noexcept
    {
        return editorBaseline ? "--baseline" : editorHostWindowOnly ? "--host-window-only" : nullptr;
    }
    // Instances of the deliverable in this process, as on several tracks of one host. All are
    // prepared, given the same state, parameters, transport and MIDI, and played on the one audio
    // thread; the first one's audio is written and its state saved, and the editor is the first's.
    int instances = 1;
    // How long an output that is a FIFO waits for its reader before the plug-in loads.
    double readerWaitSeconds = 10.0;

    std::vector<Note> notes;
    std::vector<ParameterSetting> parameters;
    // Set by the host while the editor shows (once per opening, half a second after the window is
    // announced), as a host's automation or its own controls change a parameter behind the editor.
    std::vector<ParameterSetting> editorParameters;

    /** Reads the arguments (without the program name), as the bytes they are; relative file
        names are taken from workingFolder (kept relative when it is empty). On failure the result
        says which argument is wrong and why. */
    static juce::Result parse (const std::vector<std::string>& arguments, const std::string& workingFolder, RenderOptions& options);

    /** The length of the render in samples: seconds x rate, rounded (with editorUntilInput, the
        length after the editor's last closing). */
    juce::int64 getTotalSamples() const noexcept;

    bool showsEditor() const noexcept { return editorSeconds > 0.0 || editorUntilInput; }

    /** With --screenshot: the first picture's file, next to the name given; else none. */
    std::string getFirstFrameFile() const;

    static juce::String getUsage();
};
