/*
 * Acts as a minimal CLAP host for one plug-in library. load opens the library with dlopen,
 * initialises its entry and creates the factory's first plug-in with a host whose extensions call
 * back into this object. activate sizes the two output channels, and startAudio has an AudioLoop
 * call renderBlock with a 120 bpm transport and a note every quarter second. On the main thread,
 * idle polls the plug-in's registered descriptors, its timers and a wake eventfd. It then runs
 * requested callbacks and applies editor size requests to the HostParentWindow. The expected order
 * is load, activate, startAudio, openEditor, repeated idle calls, closeEditor, close, then unload.
 */
#include "BareClapPlugin.h"

#include "HostParentWindow.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace
{
// Collects everything the plug-in writes while saving its state.
struct ByteSink
{
    std::vector<char> bytes;
};

struct ByteSource
{
    // Points at the bytes a sink collected; position is how far the plug-in has read so far.
    const std::vector<char>* bytes;
    size_t position = 0;
};

int64_t writeBytes (const clapabi::OStream* stream, const void* buffer, uint64_t size)
{
    auto& sink = *static_cast<ByteSink*> (stream->ctx);
    sink.bytes.insert (sink.bytes.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + size);
    return (int64_t) size;
}

int64_t readBytes (const clapabi::IStream* stream, void* buffer, uint64_t size)
{
    auto& source = *static_cast<ByteSource*> (stream->ctx);
    // Reads are clipped to what remains. With 10 bytes, position 8 and a request for 4, the
    // plug-in gets 2 bytes, and 0 once the end is reached.
    const auto count = std::min<uint64_t> (size, source.bytes->size() - source.position);
    std::memcpy (buffer, source.bytes->data() + source.position, (size_t) count);
    source.position += (size_t) count;
    return (int64_t) count;
}

// The events of one block: at most a transport and one note.
struct BlockEvents
{
    // Two slots, for the transport and at most one note, so a block can never carry more than two
    // events.
    const clapabi::EventHeader* events[2] {};
    uint32_t count = 0;
};

uint32_t eventCount (const clapabi::InputEvents* list)
{
    return static_cast<const BlockEvents*> (list->ctx)->count;
}

const clapabi::EventHeader* eventAt (const clapabi::InputEvents* list, uint32_t index)
{
    const auto* block = static_cast<const BlockEvents*> (list->ctx);
    return index < block->count ? block->events[index] : nullptr;
}

bool acceptEvent (const clapabi::OutputEvents*, const clapabi::EventHeader*)
{
    // Whatever the plug-in sends back is accepted and dropped.
    return true;
}
} // namespace

// The main thread is the thread that constructs the object, and the thread check compares against
// it. The eventfd is non-blocking, so neither wake nor idle's drain can block.
BareClapPlugin::BareClapPlugin (bool hostDrivesLoop)
    : drivesLoop (hostDrivesLoop), mainThread (std::this_thread::get_id()),
      wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    host.clapVersion = clapabi::ourVersion;
    host.hostData = this;
    host.name = "bare host";
    host.vendor = "Tumbalo tests";
    host.url = "";
    host.version = "1";
    host.getExtension = &BareClapPlugin::hostExtension;
    host.requestRestart = [] (const clapabi::Host*) {};
    host.requestProcess = [] (const clapabi::Host*) {};
    // May be called from any thread. The flag is atomic and the eventfd write cuts short a poll in
    // progress, so idle runs onMainThread on its next pass.
    host.requestCallback = [] (const clapabi::Host* h)
    {
        of (h).callbackRequested = true;
        of (h).wake();
    };
}

BareClapPlugin::~BareClapPlugin()
{
    audio.stop();

    if (wakeFd >= 0)
        ::close (wakeFd);
}

BareClapPlugin& BareClapPlugin::of (const clapabi::Host* h)
{
    return *static_cast<BareClapPlugin*> (h->hostData);
}

void BareClapPlugin::wake() noexcept
{
    // An eventfd adds each write to its counter, so several wakes before idle reads it collapse
    // into one.
    const uint64_t one = 1;
    if (wakeFd >= 0)
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
}

const void* BareClapPlugin::hostExtension (const clapabi::Host* h, const char* id)
{
    // Main-thread checks compare against the constructing thread. Audio-thread checks compare
    // against audioThread, which renderBlock sets at position 0 and stopAudio sets briefly.
    static const clapabi::HostThreadCheck threadCheck {
        [] (const clapabi::Host* h2) { return std::this_thread::get_id() == of (h2).mainThread; },
        [] (const clapabi::Host* h2) { return std::this_thread::get_id() == of (h2).audioThread; },
    };

    static const clapabi::HostGui hostGui {
        [] (const clapabi::Host*) {},
        [] (const clapabi::Host* h2, uint32_t width, uint32_t height)
        {
            // The window follows at the host's next turn, as a toolkit's window does.
            of (h2).requestedSize = ((long) (width & 0xffff) << 16) | (long) (height & 0xffff);
            of (h2).wake();
            return true;
        },
        [] (const clapabi::Host*) { return true; },
        [] (const clapabi::Host*) { return true; },
        [] (const clapabi::Host* h2, bool) { ++of (h2).closedReports; },
    };

    static const clapabi::HostState hostState { [] (const clapabi::Host*) {} };

    static const clapabi::HostParams hostParams {
        [] (const clapabi::Host*, uint32_t) {},
        [] (const clapabi::Host*, clapabi::ClapId, uint32_t) {},
        [] (const clapabi::Host*) {},
    };

    static const clapabi::HostLog hostLog { [] (const clapabi::Host*, int32_t, const char*) {} };

    static const clapabi::HostTimerSupport hostTimers {
        [] (const clapabi::Host* h2, uint32_t periodMs, clapabi::ClapId* timerId)
        {
            auto& self = of (h2);
            // A period of 0 is raised to 1 ms. The first firing is one period from now, and ids
            // are handed out in increasing order.
            const auto period = std::chrono::milliseconds (std::max<uint32_t> (periodMs, 1));
            *timerId = self.nextTimerId++;
            self.timers.push_back ({ *timerId, period, std::chrono::steady_clock::now() + period });
            return true;
        },
        [] (const clapabi::Host* h2, clapabi::ClapId timerId)
        {
            auto& list = of (h2).timers;
            const auto before = list.size();
            list.erase (std::remove_if (list.begin(), list.end(), [timerId] (const Timer& t) { return t.id == timerId; }), list.end());
            // True only when a timer with that id was removed.
            return list.size() != before;
        },
    };

    static const clapabi::HostPosixFdSupport hostFds {
        [] (const clapabi::Host* h2, int fd, uint32_t)
        {
            auto& list = of (h2).fds;
            // A descriptor already registered is refused, so poll never watches it twice.
            if (std::find (list.begin(), list.end(), fd) != list.end())
                return false;
            list.push_back (fd);
            return true;
        },
        [] (const clapabi::Host*, int, uint32_t) { return true; },
        [] (const clapabi::Host* h2, int fd)
        {
            auto& list = of (h2).fds;
            const auto before = list.size();
            // True only when the descriptor was registered.
            list.erase (std::remove (list.begin(), list.end(), fd), list.end());
            return list.size() != before;
        },
    };

    const auto is = [id] (const char* wanted) { return std::strcmp (id, wanted) == 0; };

    if (is (clapabi::ids::threadCheck)) return &threadCheck;
    if (is (clapabi::ids::gui)) return &hostGui;
    if (is (clapabi::ids::state)) return &hostState;
    if (is (clapabi::ids::params)) return &hostParams;
    if (is (clapabi::ids::log)) return &hostLog;
    // Timer and descriptor support are offered only when this host drives the loop. Otherwise the
    // plug-in gets nullptr and has to drive its own main-thread work.
    if (of (h).drivesLoop && is (clapabi::ids::timerSupport)) return &hostTimers;
    if (of (h).drivesLoop && is (clapabi::ids::posixFdSupport)) return &hostFds;
    return nullptr;
}

template <typename Extension>
const Extension* BareClapPlugin::extension (const char* id) const
{
    return plugin != nullptr ? static_cast<const Extension*> (plugin->getExtension (plugin, id)) : nullptr;
}

std::unique_ptr<BarePlugin> BareClapPlugin::load (const std::string& file, bool hostDrivesLoop, std::string& error)
{
    // On every early return, self is destroyed, which stops audio and closes the eventfd.
    std::unique_ptr<BareClapPlugin> self (new BareClapPlugin (hostDrivesLoop));
    self->library = ::dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (self->library == nullptr)
    {
        error = std::string ("dlopen failed: ") + ::dlerror();
        return nullptr;
    }

    self->entry = static_cast<const clapabi::PluginEntry*> (::dlsym (self->library, "clap_entry"));
    if (self->entry == nullptr || ! self->entry->init (file.c_str()))
    {
        error = "no usable clap_entry";
        // Cleared so that unload does not call deinit on an entry whose init did not succeed.
        self->entry = nullptr;
        return nullptr;
    }

    const auto* factory = static_cast<const clapabi::PluginFactory*> (self->entry->getFactory (clapabi::ids::pluginFactory));
    // Only the factory's first descriptor is used.
    const auto* descriptor = factory != nullptr && factory->getPluginCount (factory) > 0 ? factory->getPluginDescriptor (factory, 0) : nullptr;
    if (descriptor == nullptr)
    {
        error = "the factory offers no plug-in";
        return nullptr;
    }

    self->plugin = factory->createPlugin (factory, &self->host, descriptor->id);
    if (self->plugin == nullptr || ! self->plugin->init (self->plugin))
    {
        error = "the plug-in could not be made";
        return nullptr;
    }

    // Each extension may be absent. idle and the editor calls check for null before using it.
    self->gui = self->extension<clapabi::PluginGui> (clapabi::ids::gui);
    self->pluginTimers = self->extension<clapabi::PluginTimerSupport> (clapabi::ids::timerSupport);
    self->pluginFds = self->extension<clapabi::PluginPosixFdSupport> (clapabi::ids::posixFdSupport);
    return self;
}

bool BareClapPlugin::activate (double rate, int size, std::string& error)
{
    sampleRate = rate;
    blockSize = size;
    // Buffers are sized here, before any block is rendered, and renderBlock always processes
    // exactly size frames into them.
    left.assign ((size_t) size, 0.0f);
    right.assign ((size_t) size, 0.0f);

    // The minimum frame count is 1 and the maximum is the block size.
    if (! plugin->activate (plugin, rate, 1, (uint32_t) size))
    {
        error = "activate failed";
        return false;
    }

    active = true;
    return true;
}

void BareClapPlugin::deactivate()
{
    if (active)
        plugin->deactivate (plugin);

    active = false;
}

void BareClapPlugin::renderBlock (int64_t position)
{
    // The first block starts processing on the audio thread and records that thread for the thread
    // check. A second start of the loop, which begins again at 0, starts it again.
    if (position == 0)
    {
        audioThread = std::this_thread::get_id();
        plugin->startProcessing (plugin);
    }

    clapabi::EventTransport transport {};
    transport.header = { sizeof (transport), 0, clapabi::coreEventSpaceId, clapabi::eventTransport, 0 };
    transport.flags = clapabi::transportHasTempo | clapabi::transportHasBeatsTimeline | clapabi::transportHasSecondsTimeline
                    | clapabi::transportHasTimeSignature | clapabi::transportIsPlaying;
    // At 120 bpm there are two beats a second. At 44100 Hz, position 132300 is 3 s, which is 6
    // beats, bar 1, with the bar starting at beat 4.
    const auto beats = (double) position / sampleRate * 2.0;
    transport.songPosBeats = (clapabi::BeatTime) (beats * (double) clapabi::beatTimeFactor);
    transport.songPosSeconds = (clapabi::SecTime) ((double) position / sampleRate * (double) clapabi::secTimeFactor);
    transport.tempo = 120.0;
    transport.barStart = (clapabi::BeatTime) (4.0 * (double) (int64_t) (beats / 4.0) * (double) clapabi::beatTimeFactor);
    transport.barNumber = (int32_t) (beats / 4.0);
    transport.timeSigNumerator = 4;
    transport.timeSigDenominator = 4;

    // A note every quarter of a second, so that the editor has something to show.
    BlockEvents block;
    block.events[block.count++] = &transport.header;

    clapabi::EventNote note {};
    const auto noteEvery = (int64_t) (sampleRate / 4.0);
    // This is the distance to the next quarter-second boundary. At 44100 Hz the spacing is 11025
    // samples. A 512-sample block at 10752 gets a note at frame 273, while the block at 10240 (785
    // frames short of the boundary) gets none.
    const auto offset = (noteEvery - position % noteEvery) % noteEvery;
    if (offset < blockSize)
    {
        static constexpr int16_t keys[] { 60, 62, 64, 65, 67, 69 };
        note.header = { sizeof (note), (uint32_t) offset, clapabi::coreEventSpaceId, clapabi::eventNoteOn, 0 };
        note.noteId = -1;
        note.portIndex = 0;
        note.channel = 0;
        // Counts quarter seconds since the start and cycles through the six keys: 60 at sample 0,
        // 62 at 11025 and so on.
        note.key = keys[((position + offset) / noteEvery) % 6];
        note.velocity = 0.8;
        block.events[block.count++] = &note.header;
    }

    const clapabi::InputEvents in { &block, eventCount, eventAt };
    const clapabi::OutputEvents out { nullptr, acceptEvent };

    float* channels[] { left.data(), right.data() };
    clapabi::AudioBuffer output {};
    output.data32 = channels;
    output.channelCount = 2;

    clapabi::Process process {};
    // The steady time is the block's sample position, which grows by the block size every call.
    process.steadyTime = position;
    process.framesCount = (uint32_t) blockSize;
    process.transport = &transport;
    process.audioOutputs = &output;
    process.audioOutputsCount = 1;
    process.inEvents = &in;
    process.outEvents = &out;
    plugin->process (plugin, &process);
}

void BareClapPlugin::startAudio()
{
    audio.start (sampleRate, blockSize, [this] (int64_t position) { renderBlock (position); });
}

void BareClapPlugin::stopAudio()
{
    if (! audio.isRunning())
        return;

    audio.stop();
    // The audio thread has ended: its last call is made from here, as hosts stop on their way out.
    audioThread = std::this_thread::get_id();
    plugin->stopProcessing (plugin);
    audioThread = {};
}

bool BareClapPlugin::exerciseWithoutEditor (std::string& error)
{
    const auto* state = extension<clapabi::PluginState> (clapabi::ids::state);
    const auto* params = extension<clapabi::PluginParams> (clapabi::ids::params);
    if (state == nullptr || params == nullptr)
    {
        error = "the plug-in offers no state or params";
        return false;
    }

    ByteSink sink;
    const clapabi::OStream out { &sink, writeBytes };
    // An empty save is treated as a failure.
    if (! state->save (plugin, &out) || sink.bytes.empty())
    {
        error = "state save failed";
        return false;
    }

    ByteSource source { &sink.bytes };
    // The plug-in reads back exactly the bytes it just wrote, so the round trip involves no file.
    const clapabi::IStream in { &source, readBytes };
    if (! state->load (plugin, &in))
    {
        error = "state load failed";
        return false;
    }

    // Every parameter's info, value and text is read, and the results are discarded. Failing calls
    // are not treated as errors.
    for (uint32_t index = 0; index < params->count (plugin); ++index)
    {
        clapabi::ParamInfo info {};
        double value = 0.0;
        char text[256] = {};
        if (params->getInfo (plugin, index, &info) && params->getValue (plugin, info.id, &value))
            params->valueToText (plugin, info.id, value, text, sizeof (text));
    }

    // One parameter set from the main thread, as a host's automation lane does while stopped.
    clapabi::ParamInfo first {};
    // The first parameter is set to its minimum through flush, as the only event in its list.
    if (params->count (plugin) > 0 && params->getInfo (plugin, 0, &first))
    {
        const auto event = clapabi::makeParamValue (0, first.id, first.cookie, first.minValue);
        const clapabi::EventHeader* events[] { &event.header };
        BlockEvents list;
        list.events[0] = events[0];
        list.count = 1;
        const clapabi::InputEvents inEvents { &list, eventCount, eventAt };
        const clapabi::OutputEvents outEvents { nullptr, acceptEvent };
        params->flush (plugin, &inEvents, &outEvents);
    }

    return true;
}

bool BareClapPlugin::openEditor (HostParentWindow& parent, std::string& error)
{
    if (gui == nullptr || ! gui->create (plugin, clapabi::ids::windowApiX11, false))
    {
        error = "gui.create failed";
        return false;
    }

    uint32_t width = 0, height = 0;
    if (! gui->getSize (plugin, &width, &height))
    {
        error = "gui.get_size failed";
        return false;
    }

    // The parent takes the plug-in's reported size before the editor is attached to it.
    parent.setSize ((int) width, (int) height);

    clapabi::Window window {};
    window.api = clapabi::ids::windowApiX11;
    window.x11 = parent.getId();
    if (! gui->setParent (plugin, &window) || ! gui->show (plugin))
    {
        error = "gui.set_parent or gui.show failed";
        return false;
    }

    // Remembered so that idle applies resize requests and drains the parent's events while the
    // editor is open.
    editorParent = &parent;
    return true;
}

bool BareClapPlugin::editorIsRefused()
{
    if (gui == nullptr)
        return true;

    // A created editor is destroyed again at once. Only whether create succeeds matters.
    if (gui->create (plugin, clapabi::ids::windowApiX11, false))
    {
        gui->destroy (plugin);
        return false;
    }

    return true;
}

void BareClapPlugin::closeEditor()
{
    if (gui != nullptr)
        gui->destroy (plugin);

    // Afterwards, idle stops applying size requests, since editorParent is null.
    editorParent = nullptr;
}

void BareClapPlugin::idle (int maxWaitMs)
{
    const auto now = std::chrono::steady_clock::now();
    // The poll timeout is maxWaitMs, cut down to the time until the earliest timer is due. A timer
    // already due gives a wait of 0.
    auto wait = std::chrono::milliseconds (maxWaitMs);

    for (const auto& timer : timers)
        wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (std::max (timer.due - now, std::chrono::steady_clock::duration::zero())));

    std::vector<pollfd> watched;
    for (auto fd : fds)
        watched.push_back ({ fd, POLLIN, 0 });
    const auto fdCount = watched.size();
    // The wake descriptor goes last, after the plug-in's descriptors, which is why only the first
    // fdCount entries go to the plug-in and back() is the eventfd.
    if (wakeFd >= 0)
        watched.push_back ({ wakeFd, POLLIN, 0 });

    ::poll (watched.data(), (nfds_t) watched.size(), (int) wait.count());

    if (wakeFd >= 0 && (watched.back().revents & POLLIN) != 0)
    {
        uint64_t count = 0;
        // Reading resets the eventfd counter to 0, so the next poll blocks again until another
        // wake.
        [[maybe_unused]] const auto got = ::read (wakeFd, &count, sizeof (count));
    }

    // The plug-in's descriptors come first; one that a handler before it unregistered is skipped.
    for (size_t i = 0; i < fdCount; ++i)
        if ((watched[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0 && pluginFds != nullptr
            && std::find (fds.begin(), fds.end(), watched[i].fd) != fds.end())
            pluginFds->onFd (plugin, watched[i].fd, clapabi::posixFdRead);

    const auto afterPoll = std::chrono::steady_clock::now();
    // The size is read again on every pass, so the index stays within the list if a timer handler
    // unregisters timers. Each due timer is rescheduled from the time after the poll, so missed
    // periods are not replayed.
    for (size_t i = 0; i < timers.size(); ++i)
    {
        if (timers[i].due <= afterPoll && pluginTimers != nullptr)
        {
            timers[i].due = afterPoll + timers[i].period;
            pluginTimers->onTimer (plugin, timers[i].id);
        }
    }

    // While callbacks are held, the request stays set and runs on the first idle after the hold
    // ends.
    if (! callbacksHeld && callbackRequested.exchange (false))
        plugin->onMainThread (plugin);

    if (editorParent != nullptr)
    {
        // exchange(0) takes a request at most once, and later requests before this point overwrite
        // earlier ones, so only the latest size is applied.
        if (const auto size = requestedSize.exchange (0); size != 0)
            editorParent->setSize ((int) (size >> 16), (int) (size & 0xffff));

        editorParent->drainEvents();
    }
}

void BareClapPlugin::close()
{
    // Audio stops before destroy, so no block runs on a destroyed plug-in.
    stopAudio();
    plugin->destroy (plugin);
    plugin = nullptr;
    gui = nullptr;
    editorParent = nullptr;
    // Descriptor and timer registrations belong to the destroyed plug-in and are dropped with it.
    fds.clear();
    timers.clear();
}

void BareClapPlugin::unload()
{
    if (entry != nullptr)
        entry->deinit();

    entry = nullptr;

    // The library is closed only after deinit, since the entry's code lives in it.
    if (library != nullptr)
        ::dlclose (library);

    library = nullptr;
}
