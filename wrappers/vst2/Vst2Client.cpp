// JUCE's VST2 client (the plug-in entry point and JUCE's wrapper around our processor), compiled
// here rather than from JUCE's own plug-in client target, for two changes: how it waits, and the output pins.
//
// While no host drives the loop (no editor open), JUCE keeps a message thread of its own that
// looks at the message queue and then sleeps for one millisecond, over and over: a thousand
// wake-ups a second in every process that has loaded the plug-in, whether anything happens or not.
// Both that thread and the host's idle calls reach the queue through one function, which is
// renamed below for this file only; ours dispatches as JUCE's does, hands on X events that Xlib
// has already read (see PendingMessages.h) and, on JUCE's own message thread only, sleeps until
// there is something to dispatch. The host's idle calls never wait.
//
// It also answers effGetOutputProperties as VST2 hosts expect. Debian's free VST2 header (FST)
// leaves the pin flags as zero, so JUCE's answer would carry no flags at all and a host would see
// two inactive, unpaired mono outputs. The usual values are defined below, once, and JUCE's code
// reads them in place of the header's; and, as VST2 plug-ins mark a stereo pair, both pins of the
// stereo output are flagged stereo (JUCE flags the left one only). For that the dispatcher the
// host calls is ours, in front of JUCE's.

#include <juce_core/juce_core.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
// As JUCE's wrapper includes them, so that its own include of them finds them already read.
namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

// VstPinProperties::flags.
constexpr juce::int32 tumbaloPinIsActive = 1 << 0;
constexpr juce::int32 tumbaloPinIsStereo = 1 << 1;
constexpr juce::int32 tumbaloPinUseSpeaker = 1 << 2;
} // namespace Vst2
#pragma GCC diagnostic pop

#define kVstPinIsActive tumbaloPinIsActive
#define kVstPinIsStereo tumbaloPinIsStereo
#define kVstPinUseSpeaker tumbaloPinUseSpeaker

// JUCE's wrapper hands the host `dispatcherCB`: that name now finds ours (defined below), while
// JUCE's member of that name, defined with a call-like declarator, is renamed.
static juce::pointer_sized_int dispatcherCB (Vst2::AEffect*, juce::int32, juce::int32, juce::pointer_sized_int, void*, float);
#define dispatcherCB(...) juceDispatcherCB (__VA_ARGS__)

#define dispatchNextMessageOnSystemQueue tumbaloVst2DispatchNextMessage
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef dispatchNextMessageOnSystemQueue
#undef dispatcherCB
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker

#if JucePlugin_Build_VST
static juce::pointer_sized_int dispatcherCB (Vst2::AEffect* effect, juce::int32 opcode, juce::int32 index,
                                             juce::pointer_sized_int value, void* ptr, float opt)
{
    const auto result = JuceVSTWrapper::juceDispatcherCB (effect, opcode, index, value, ptr, opt);

    if ((opcode == Vst2::effGetOutputProperties || opcode == Vst2::effGetInputProperties) && result != 0 && ptr != nullptr)
    {
        auto& pin = *static_cast<Vst2::VstPinProperties*> (ptr);
        if ((pin.flags & Vst2::tumbaloPinIsActive) != 0 && pin.arrangementType == Vst2::kSpeakerArrStereo)
            pin.flags |= Vst2::tumbaloPinIsStereo;
    }

    return result;
}
#endif

#if JucePlugin_Build_VST && (JUCE_LINUX || JUCE_BSD)

#include "wrappers/common/MessageLoopWait.h"
#include "wrappers/common/PendingMessages.h"

namespace juce
{
// JUCE's Linux message queue (juce_linux_Messaging.cpp): dispatches what is pending, if anything.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

namespace
{
// The wait's timeout only bounds how long a descriptor JUCE opened meanwhile goes unwatched.
constexpr int idleWaitMs = 500;

/** Sleeps on JUCE's message thread until there is work, and wakes when the thread is asked to stop
    (the host opening an editor takes the loop over, and stops the thread first). */
void waitOnPluginMessageThread (Thread& thread)
{
    // One per library: JUCE keeps one plug-in message thread, started anew whenever the host gives
    // the loop back. A wake left over from an earlier stop only costs one extra look at the queue.
    static MessageLoopWait wait;

    // Listening only for the wait's length: JUCE may delete the thread object as soon as its run
    // has returned, so nothing of ours may outlive that on the thread.
    struct StopWaker final : Thread::Listener
    {
        void exitSignalSent() override { wait.wake(); }
    } waker;

    thread.addListener (&waker);

    if (! thread.threadShouldExit())
        wait.waitForWork (idleWaitMs);

    thread.removeListener (&waker);
}
} // namespace

bool tumbaloVst2DispatchNextMessage (bool returnIfNoPendingMessages)
{
    if (dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages) || PendingMessages::dispatchXEventsAlreadyRead())
        return true;

    auto* messageThread = dynamic_cast<MessageThread*> (Thread::getCurrentThread());
    if (messageThread == nullptr)
        return false;

    waitOnPluginMessageThread (*messageThread);
    return PendingMessages::dispatchNext();
}
} // namespace juce

#endif
