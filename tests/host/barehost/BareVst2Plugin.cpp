/*
 * Loads a VST2 library with dlopen, gets its effect from VSTPluginMain and drives it only through
 * the dispatcher and the effect's own process and parameter calls. The plug-in calls back through
 * one static hostCallback, which finds its instance through the static `current`: it is set before
 * VSTPluginMain runs and cleared in the destructor, so it serves one instance at a time. On the
 * audio thread, AudioLoop calls renderBlock, which publishes the block's position for
 * audioMasterGetTime. Size requests may arrive on any thread; they wait in an atomic until idle
 * applies them on the main thread.
 */
#include "BareVst2Plugin.h"

#include "HostEditCounts.h"
#include "HostParentWindow.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

std::atomic<BareVst2Plugin*> BareVst2Plugin::current { nullptr };

namespace
{
using MainCall = AEffect* (*) (audioMasterCallback);

// Set before the plug-in loads, read on any thread afterwards.
std::string hostProduct;

// One event list of one note-on, for the audio thread.
struct OneEvent
{
    int numEvents = 1;
    t_fstPtrInt reserved = 0;
    VstEvent* events[1] {};
};
} // namespace

std::unique_ptr<BarePlugin> BareVst2Plugin::load (const std::string& file, std::string& error)
{
    std::unique_ptr<BareVst2Plugin> plugin (new BareVst2Plugin());
    plugin->library = ::dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->library == nullptr)
    {
        error = std::string ("dlopen failed: ") + ::dlerror();
        return nullptr;
    }

    auto entry = reinterpret_cast<MainCall> (::dlsym (plugin->library, "VSTPluginMain"));
    if (entry == nullptr)
    {
        error = "no VSTPluginMain";
        return nullptr;
    }

    // Set before VSTPluginMain runs, because the plug-in may call the host while making its
    // effect.
    current = plugin.get();
    plugin->effect = entry (&BareVst2Plugin::hostCallback);
    if (plugin->effect == nullptr || plugin->effect->magic != kEffectMagic)
    {
        error = "VSTPluginMain gave no effect";
        // Cleared so that dispatch on this object does nothing when it is destroyed.
        plugin->effect = nullptr;
        return nullptr;
    }

    // Only a checked effect is opened; every earlier failure returns nullptr with `error` filled
    // in.
    plugin->dispatch (effOpen);
    return plugin;
}

void BareVst2Plugin::setHostProduct (const std::string& name)
{
    hostProduct = name;
}

BareVst2Plugin::~BareVst2Plugin()
{
    // Audio stops before `current` is cleared, so no block renders against an object on its way
    // out.
    audio.stop();
    current = nullptr;
}

long BareVst2Plugin::dispatch (int opcode, int index, long value, void* ptr, float opt)
{
    // Returns 0 once `effect` is null (after close or a failed load), so every later dispatch is a
    // no-op.
    return effect != nullptr ? (long) effect->dispatcher (effect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr BareVst2Plugin::hostCallback (AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float)
{
    auto* self = current.load();

    switch (opcode)
    {
        case audioMasterVersion:
            return 2400;

        case audioMasterGetTime:
        {
            if (self == nullptr)
                return 0;

            // Only the audio thread asks, one block at a time.
            static thread_local VstTimeInfo info;
            // The position renderBlock stored for the block now being processed.
            const auto position = self->audioPosition.load();
            // thread_local storage keeps the returned pointer valid until the same thread asks
            // again; it is reset so no field from the last block remains.
            info = {};
            info.samplePos = (double) position;
            info.sampleRate = self->sampleRate;
            info.tempo = 120.0;
            // At 120 beats per minute there are two quarter notes per second: position 96000 at
            // 48000 Hz is 2 s, so ppqPos is 4.0.
            info.ppqPos = (double) position / self->sampleRate * 2.0;
            // Rounds down to a multiple of four quarters: a ppqPos of 5.5 gives a bar start of
            // 4.0.
            info.barStartPos = 4.0 * (double) (int64_t) (info.ppqPos / 4.0);
            info.timeSigNumerator = 4;
            info.timeSigDenominator = 4;
            info.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
            return (long) &info;
        }

        case audioMasterCanDo:
            return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;

        case audioMasterSizeWindow:
            // The window follows at the host's next turn, as a toolkit's window does.
            if (self != nullptr && index > 0 && value > 0)
                self->requestedSize = ((long) (index & 0xffff) << 16) | (value & 0xffff);
            return 1;

        case audioMasterGetProductString:
            // An empty product name, which is the default, gives no answer.
            if (hostProduct.empty() || ptr == nullptr)
                return 0;
            // The VST2 limit: 64 characters with the terminating zero.
            std::strncpy (static_cast<char*> (ptr), hostProduct.c_str(), 63);
            static_cast<char*> (ptr)[63] = '\0';
            return 1;

        case audioMasterAutomate:
            HostEditCounts::countValue();
            return 0;

        case audioMasterBeginEdit:
            HostEditCounts::countGestureBegin();
            return 0;

        case audioMasterEndEdit:
            HostEditCounts::countGestureEnd();
            return 0;

        case audioMasterGetSampleRate:
            return self != nullptr ? (long) self->sampleRate : 0;

        case audioMasterGetBlockSize:
            return self != nullptr ? self->blockSize : 0;

        default:
            return 0;
    }
}

bool BareVst2Plugin::activate (double rate, int size, std::string&)
{
    sampleRate = rate;
    blockSize = size;
    // The buffers are sized before the plug-in is switched on, so the first processReplacing has
    // room for a whole block.
    left.assign ((size_t) size, 0.0f);
    right.assign ((size_t) size, 0.0f);
    // Sample rate, then block size, then mains on, as the plug-in should know both before it
    // starts.
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) rate);
    dispatch (effSetBlockSize, 0, size);
    dispatch (effMainsChanged, 0, 1);
    return true;
}

void BareVst2Plugin::deactivate()
{
    dispatch (effMainsChanged, 0, 0);
}

void BareVst2Plugin::renderBlock (int64_t position)
{
    audioPosition = position;

    // A note every quarter of a second, so that the editor has something to show.
    const auto noteEvery = (int64_t) (sampleRate / 4.0);
    // With 48000 Hz, notes are due every 12000 samples. A block at 11904 gets offset 96; since 96
    // is less than a 256-sample block, a note goes at frame 96.
    const auto offset = noteEvery - position % noteEvery;

    // Position 0 is a special case: its offset is a full period, so without this the first note
    // would be skipped.
    if (offset < blockSize || position == 0)
    {
        VstMidiEvent note {};
        note.type = kVstMidiType;
        note.byteSize = sizeof (VstMidiEvent);
        note.deltaFrames = position == 0 ? 0 : (int) offset;
        static constexpr unsigned char keys[] { 60, 62, 64, 65, 67, 69 };
        note.midiData[0] = 0x90;
        // The key follows the block's position: block 11904 is in period 0, which gives key 60;
        // the six keys repeat.
        note.midiData[1] = keys[(position / noteEvery) % 6];
        note.midiData[2] = 100;

        // The list and the note live on the stack; they only need to last for this one
        // effProcessEvents call.
        OneEvent list;
        list.events[0] = reinterpret_cast<VstEvent*> (&note);
        dispatch (effProcessEvents, 0, 0, &list);
    }

    float* outputs[] { left.data(), right.data() };
    effect->processReplacing (effect, nullptr, outputs, blockSize);
}

void BareVst2Plugin::startAudio()
{
    audio.start (sampleRate, blockSize, [this] (int64_t position) { renderBlock (position); });
}

void BareVst2Plugin::stopAudio()
{
    audio.stop();
}

bool BareVst2Plugin::exerciseWithoutEditor (std::string& error)
{
    void* chunk = nullptr;
    const auto size = dispatch (effGetChunk, 0, 0, &chunk);
    if (size <= 0 || chunk == nullptr)
    {
        error = "effGetChunk gave no state";
        return false;
    }

    // The state is copied into the host's own vector before it is given back, so effSetChunk
    // receives a buffer the host owns rather than the plug-in's pointer.
    const std::vector<char> state (static_cast<const char*> (chunk), static_cast<const char*> (chunk) + size);
    dispatch (effSetChunk, 0, (long) state.size(), const_cast<char*> (state.data()));

    for (int program = 0; program < effect->numPrograms; ++program)
    {
        char name[64] = {};
        dispatch (effGetProgramNameIndexed, program, 0, name);
    }

    dispatch (effSetProgram, 0, 0);

    for (int index = 0; index < effect->numParams; ++index)
    {
        // One 64-byte buffer is shared by name, display and label; each call writes over the last.
        char text[64] = {};
        dispatch (effGetParamName, index, 0, text);
        dispatch (effGetParamDisplay, index, 0, text);
        dispatch (effGetParamLabel, index, 0, text);
    }

    if (effect->numParams > 0)
    {
        // Parameter 0 is set and read back only when the plug-in has parameters.
        effect->setParameter (effect, 0, 0.25f);
        effect->getParameter (effect, 0);
    }

    char text[256] = {};
    dispatch (effGetEffectName, 0, 0, text);
    dispatch (effGetVendorString, 0, 0, text);
    dispatch (effCanDo, 0, 0, const_cast<char*> ("receiveVstMidiEvent"));
    return true;
}

bool BareVst2Plugin::openEditor (HostParentWindow& parent, std::string& error)
{
    ERect* rect = nullptr;
    dispatch (effEditGetRect, 0, 0, &rect);
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
    {
        error = "effEditGetRect gave no size";
        return false;
    }

    // The window takes the plug-in's size before effEditOpen, so the editor opens into a window
    // already sized for it.
    parent.setSize (rect->right - rect->left, rect->bottom - rect->top);
    editorParent = &parent;

    if (dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (parent.getId())) == 0)
    {
        // Cleared on failure, so idle does not run effEditIdle for an editor that never opened.
        editorParent = nullptr;
        error = "effEditOpen failed";
        return false;
    }

    return true;
}

bool BareVst2Plugin::editorIsRefused()
{
    ERect* rect = nullptr;
    dispatch (effEditGetRect, 0, 0, &rect);
    const bool sized = rect != nullptr && rect->right > rect->left && rect->bottom > rect->top;

    // A window id that no server knows: a plug-in that would open an editor anyway fails on it
    // only after it reached for a display.
    const bool opened = dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> ((uintptr_t) 0x7f00001)) != 0;
    // When the plug-in opened an editor anyway, that editor is closed again right away, leaving
    // nothing behind.
    if (opened)
        dispatch (effEditClose);

    // Counts as refused only when both the size request and the open failed.
    return ! sized && ! opened;
}

void BareVst2Plugin::closeEditor()
{
    dispatch (effEditClose);
    editorParent = nullptr;
}

void BareVst2Plugin::idle (int maxWaitMs)
{
    if (editorParent != nullptr)
    {
        // A pending size is taken and cleared in one step, so each request resizes the window
        // once, before the editor idles.
        if (const auto size = requestedSize.exchange (0); size != 0)
            editorParent->setSize ((int) (size >> 16), (int) (size & 0xffff));

        dispatch (effEditIdle);
        editorParent->drainEvents();
    }

    // Hosts call effEditIdle some 30 to 60 times a second.
    std::this_thread::sleep_for (std::chrono::milliseconds (std::min (maxWaitMs, 20)));
}

void BareVst2Plugin::close()
{
    // Audio stops before effClose, so processReplacing never runs on a closed effect.
    audio.stop();
    dispatch (effClose);
    // After this, dispatch does nothing; unload can still follow.
    effect = nullptr;
    editorParent = nullptr;
}

void BareVst2Plugin::unload()
{
    if (library != nullptr)
        ::dlclose (library);

    library = nullptr;
}
