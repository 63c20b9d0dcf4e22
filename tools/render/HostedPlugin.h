#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include "HostX11Window.h"

#include <memory>

/**
    One plug-in deliverable loaded the way a host loads it, behind one interface for both formats,
    so every host-level check runs the same way on Tumbalo.so and Tumbalo.clap.

    Threads: a HostedPlugin is made, prepared, released and destroyed on the thread that owns it
    (the tool's main thread, which is also JUCE's message thread), which also saves and loads its
    state and opens its editor. process runs either on that thread or on one audio thread of the
    host's, as in a host, while the owner keeps to state and editor work. setParameter and
    getParameter may be called from any thread, also while process runs, as a validator's
    automation does.
*/
class HostedPlugin
{
public:
    struct Identity
    {
        juce::String format;   // "VST2" or "CLAP"
        juce::String name;
        juce::String vendor;
        juce::String id;       // VST2: the four-character unique id; CLAP: the descriptor id
        juce::String version;  // VST2: hexadecimal version number; CLAP: the descriptor version
    };

    struct ParameterInfo
    {
        juce::String id;       // the plug-in's parameter ID ("0".."27")
        juce::String name;
        double defaultValue = 0.0; // normalised
    };

    /** What the host's transport says at the first sample of a block. */
    struct Transport
    {
        bool playing = true;
        double bpm = 120.0;
        int numerator = 4;
        int denominator = 4;
        juce::int64 samplePosition = 0;
        double ppqPosition = 0.0;
        double ppqPositionOfLastBarStart = 0.0;
    };

    /** How the host presents itself to the plug-in it loads. */
    struct HostOptions
    {
        /** False: the host's thread-check (CLAP) says that the thread that renders is no audio
            thread, as some hosts' offline export does. VST2 knows no thread-check. */
        bool renderThreadIsAudioThread = true;
    };

    /** What the plug-in reported to the host as edits since it was loaded: VST2 audioMasterAutomate,
        audioMasterBeginEdit and audioMasterEndEdit calls; CLAP parameter value, gesture begin and
        gesture end events it sent back from process or flush. */
    struct EditReports
    {
        int values = 0;
        int gestureBegins = 0;
        int gestureEnds = 0;

        bool isEmpty() const noexcept { return values == 0 && gestureBegins == 0 && gestureEnds == 0; }
    };

    virtual ~HostedPlugin() = default;

    virtual Identity getIdentity() const = 0;
    virtual int getNumParameters() const = 0;
    virtual ParameterInfo getParameterInfo (int index) const = 0;

    /** Sets a parameter (normalised 0..1) before the next block, as a host's automation would.
        Any thread; an index out of range is ignored. */
    virtual void setParameter (int index, double normalisedValue) = 0;
    /** Any thread; 0 for an index out of range. */
    virtual double getParameter (int index) const = 0;

    /** Activates the plug-in for this rate, maximum block size and number of output channels (1 or 2). */
    virtual bool prepare (double sampleRate, int maximumBlockSize, int numOutputChannels) = 0;

    /** Renders one block: the buffer holds numOutputChannels channels and its size is the block size. */
    virtual void process (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const Transport& transport) = 0;

    virtual void release() = 0;

    virtual juce::MemoryBlock saveState() = 0;
    virtual bool loadState (const juce::MemoryBlock& state) = 0;

    /** Any thread. */
    virtual EditReports getEditReports() const = 0;

    /** Shows the plug-in's editor in a desktop window of its own, as a host does when the user opens
        it; false (with a reason in error) when the plug-in has no editor or it cannot be shown.
        The editor needs the message loop to run while it is open. Formats without editor hosting
        keep these defaults. */
    virtual bool openEditor (juce::String& error);
    virtual void closeEditor();
    /** The open editor's window size in pixels; empty while no editor is open. */
    virtual juce::Rectangle<int> getEditorBounds() const;
    /** The X11 id of the host's top-level window that holds the open editor; 0 while none is open. */
    virtual juce::uint64 getEditorWindowId() const;
    /** How this host shows the editors it opens from now on: its display scale (0: it gives none)
        and its answer to the editor's own resize requests. False (with a reason in error) when the
        format's hosting here cannot do it. */
    virtual bool setEditorHost (double scale, bool acceptResize, juce::String& error);
    /** While the editor is open: makes the host window follow a size the host agreed to since the
        last call; true when the window's size changed. */
    virtual bool followEditorSize();
    /** The editor's own resize requests since the last call, as "WIDTHxHEIGHT accepted" or
        "... declined", where the format's hosting here sees them. */
    virtual juce::StringArray takeEditorResizeRequests();

    /** A baseline's opening: what this host does for an open editor, with nothing asked of the
        plug-in: its window (of the given size, left empty) and, where the format has them, the
        ticks of its idle calls, which then call nothing. Measured against an opening, it tells
        what the editor costs from what hosting one costs. False (with a reason) without a display. */
    bool openHostSideOnly (int width, int height, juce::String& error);
    void closeHostSideOnly();

    /** Loads a deliverable by its file ending (.so: VST2, .clap: CLAP); on failure returns nothing and sets error. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& file, juce::String& error, const HostOptions& options);
    static std::unique_ptr<HostedPlugin> load (const juce::File& file, juce::String& error) { return load (file, error, HostOptions()); }

protected:
    /** The host's idle ticks of an open editor, for a host side opened alone (see openHostSideOnly). */
    virtual void startHostIdle() {}
    virtual void stopHostIdle() {}

private:
    std::unique_ptr<HostX11Window> hostSideWindow;
};

std::unique_ptr<HostedPlugin> loadVst2Plugin (const juce::File& file, juce::String& error);
std::unique_ptr<HostedPlugin> loadClapPlugin (const juce::File& file, juce::String& error, const HostedPlugin::HostOptions& options);
