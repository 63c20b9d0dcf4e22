#pragma once

#include <memory>
#include <string>

class HostParentWindow;

/**
    One plug-in instance as the bare host drives it, whatever its format. Every step is one the
    host takes on purpose: nothing is closed, deactivated or destroyed behind the scenario's back,
    so that a scenario can leave out exactly what a careless host leaves out (closing the editor
    before closing the instance, say).

    Threads: the host's main thread, except what the audio thread does between startAudio and
    stopAudio (process, with notes and a playing transport).
*/
class BarePlugin
{
public:
    virtual ~BarePlugin() = default;

    /** Loads the library and makes an instance (VST2: VSTPluginMain, effOpen; CLAP: entry init,
        create_plugin, init). */
    static std::unique_ptr<BarePlugin> load (const std::string& file, bool hostDrivesClapLoop, std::string& error);

    /** Sample rate and block size, then on (VST2: effMainsChanged 1; CLAP: activate). */
    virtual bool activate (double sampleRate, int blockSize, std::string& error) = 0;
    /** VST2: effMainsChanged 0; CLAP: deactivate. */
    virtual void deactivate() = 0;

    virtual void startAudio() = 0;
    virtual void stopAudio() = 0;

    /** What a host asks without an editor: the state saved and given back, the programs, the
        parameters' names and texts, a parameter set and read. */
    virtual bool exerciseWithoutEditor (std::string& error) = 0;

    /** Opens the editor inside the window, sized as the plug-in asks. */
    virtual bool openEditor (HostParentWindow& parent, std::string& error) = 0;
    /** Asks for an editor with no window to put it in, as a host does before it makes one: true
        when the plug-in said it has none to give (VST2: effEditGetRect gave no size and effEditOpen
        failed; CLAP: gui.create failed). */
    virtual bool editorIsRefused() = 0;
    /** VST2: effEditClose; CLAP: gui.destroy. */
    virtual void closeEditor() = 0;

    /** One turn of the host's loop for the plug-in, waiting at most maxWaitMs for it to have work
        (VST2: effEditIdle while the editor is open; CLAP: the plug-in's descriptors and timers
        when the host drives its loop, and its main-thread callbacks). */
    virtual void idle (int maxWaitMs) = 0;

    /** While held, idle serves no main-thread callback the plug-in asks for (CLAP; VST2 has none),
        as a host whose main loop has not come round to it yet. */
    virtual void holdMainThreadCallbacks (bool /*hold*/) {}
    /** True when the plug-in has asked for a callback that is still to be served (VST2: always). */
    virtual bool hasCallbackWaiting() const { return true; }
    /** How often the plug-in told the host that its editor is gone (CLAP: gui.closed). */
    virtual int editorClosedReports() const { return 0; }

    /** VST2: effClose; CLAP: destroy. The instance is gone afterwards. */
    virtual void close() = 0;

    /** Unloads the library (CLAP: deinit first). */
    virtual void unload() = 0;
};
