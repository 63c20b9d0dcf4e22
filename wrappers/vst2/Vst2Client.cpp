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
// JUCE's message thread opens the X connection as it starts, that is as soon as a host makes an
// instance: with DISPLAY unset JUCE takes display :0, so a headless host talks to (and lives as long
// as) whatever server answers there. Here the connection opens with the first editor instead, and
// only to the display DISPLAY names (see EditorDisplay.h): the wrapper's X window system is reached
// through a stand-in (below) whose answer is JUCE's real one, made on first use, and which the
// message thread's bare "make sure it exists" call leaves alone. Without a display, the host's
// effEditGetRect and effEditOpen get no editor.
//
// Closing an instance whose editor is still open (effClose without effEditClose, as hosts that tear
// a track down do) deletes the editor inside JUCE's close, and the editor's last hold on the
// host-driven loop restarts JUCE's own message thread before the editor's window is gone: that
// thread then repaints a window whose component is being destroyed. Here the host's thread stays
// JUCE's message thread until the instance is wholly gone, and only then does JUCE's thread start.
//
// Its calls to the host pass through one function of ours (tumbaloCallHost, below), which keeps the
// reports of an edit's beginning and end from a host that must not get them on the calling thread
// (see HostGestureReports.h: Ardour crashes on them from its plug-in editor thread).
//
// It also answers effGetOutputProperties as VST2 hosts expect. Debian's free VST2 header (FST)
// leaves the pin flags as zero, so JUCE's answer would carry no flags at all and a host would see
// two inactive, unpaired mono outputs. The usual values are defined below, once, and JUCE's code
// reads them in place of the header's; and, as VST2 plug-ins mark a stereo pair, both pins of the
// stereo output are flagged stereo (JUCE flags the left one only). For that the dispatcher the
// host calls is ours, in front of JUCE's.

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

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

// Each call JUCE's wrapper makes through its host callback member (six arguments) becomes a call of
// tumbaloCallHost with that member first; the member's initialisation (one argument) stays as it is.
static juce::pointer_sized_int tumbaloCallHost (Vst2::audioMasterCallback, Vst2::AEffect*, juce::int32, juce::int32,
                                                juce::pointer_sized_int, void*, float);
#define TUMBALO_SEVENTH_ARGUMENT(a, b, c, d, e, f, g, ...) g
#define hostCallback(...) \
    TUMBALO_SEVENTH_ARGUMENT (__VA_ARGS__, tumbaloCallHost (hostCallback, __VA_ARGS__), , , , , hostCallback (__VA_ARGS__), )

// The GUI module's declarations, X11 included, as the wrapper reads them, so that they are read
// before the stand-in below takes the X window system's name.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** The wrapper's way to JUCE's X window system: getInstance() gives something that reaches the real
    one (making it then) when it is used, and nothing when it is not. */
struct TumbaloDeferredXWindowSystem
{
    struct Deferred
    {
        XWindowSystem* operator->() const { return XWindowSystem::getInstance(); }
    };

    static Deferred getInstance() noexcept { return {}; }
};
} // namespace juce

#define XWindowSystem TumbaloDeferredXWindowSystem
#define dispatchNextMessageOnSystemQueue tumbaloVst2DispatchNextMessage
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef dispatchNextMessageOnSystemQueue
#undef XWindowSystem
#undef hostCallback
#undef TUMBALO_SEVENTH_ARGUMENT
#undef dispatcherCB
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker

#if JucePlugin_Build_VST
#include "wrappers/common/EditorDisplay.h"
#include "wrappers/common/HostGestureReports.h"
#include "wrappers/common/ParentWindowWatch.h"
#include "wrappers/common/XErrorFilter.h"
#include "framework/desktop/XWindowTree.h"

namespace
{
/** The instances whose editor is open, each with the watch on its host window; an X error filter
    is held for each (see XErrorFilter.h). JUCE's message thread only (the host's thread while an
    editor is open).

    Never destroyed: a host that ends with exit() while editors are open (some do so from their X
    error handler, with the X connection locked) would otherwise have the watches end, with X calls
    that wait for ever, from a static destructor. Made by the first editor and deleted with the
    last, so that an instance unloaded with no editor open leaves nothing behind. */
using OpenEditors = std::map<Vst2::AEffect*, std::unique_ptr<ParentWindowWatch>>;
OpenEditors* openEditorsIfAny = nullptr;

OpenEditors& openEditors()
{
    if (openEditorsIfAny == nullptr)
        openEditorsIfAny = new OpenEditors();

    return *openEditorsIfAny;
}

void editorClosed (Vst2::AEffect* effect)
{
    if (openEditorsIfAny == nullptr || openEditorsIfAny->erase (effect) == 0)
        return;

    XErrorFilter::release();
    if (openEditorsIfAny->empty())
    {
        delete openEditorsIfAny;
        openEditorsIfAny = nullptr;
    }
}

/** The component that JUCE's wrapper put on the desktop for an editor it has just opened in the
    host's window: the wrapper's own, whose X window is a child of that window. (JUCE's plug-in
    headers define Component as juce::Component, so that the name is written bare here.) */
Component* findEditorWindow (::Window hostWindow)
{
    auto* display = corvel::XWindowTree::display();
    if (display == nullptr || hostWindow == 0)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* component = desktop.getComponent (i);
        if (dynamic_cast<JuceVSTWrapper::EditorCompWrapper*> (component) == nullptr)
            continue;

        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        const auto windows = corvel::XWindowTree::outToRoot (display, (::Window) component->getWindowHandle());
        if (windows.size() > 1 && windows[1] == hostWindow)
            return component;
    }

    return nullptr;
}

void editorOpened (Vst2::AEffect* effect, void* parentWindow)
{
    // An editor opened again without a close in between is watched in its new window instead.
    if (openEditors().count (effect) == 0)
        XErrorFilter::acquire();

    // When the host's window goes, the editor's window goes with it, but the editor stays until
    // the host closes it (effEditClose, or effClose through closeInstance below): deleting it here
    // as well left a later effEditClose waiting forever. So only its place on the screen is given
    // up here, and with it the drawing surface and the display ticks that drive its refreshes;
    // nothing draws into the vanished window any more, and the X errors about it reach no host.
    const auto hostWindow = (::Window) (juce::pointer_sized_uint) parentWindow;
    const Component::SafePointer<Component> editorWindow (findEditorWindow (hostWindow));

    openEditors()[effect] = std::make_unique<ParentWindowWatch> ((unsigned long) hostWindow, [editorWindow]
    {
        if (auto* window = editorWindow.getComponent(); window != nullptr && window->isOnDesktop())
        {
            const XErrorFilter::Teardown errorsStayOurs;
            window->removeFromDesktop();
        }
    });
}

juce::pointer_sized_int closeInstance (Vst2::AEffect* effect, juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt)
{
    // Declared first, so JUCE shuts down (when this was its last instance) only after the hold on
    // the host-driven loop below has let JUCE's own message thread go.
    const juce::ScopedJuceInitialiser_GUI keepJuce;

    {
        // Until the wrapper, its editor and the editor's window are gone, the host's thread is
        // JUCE's message thread, as it is while the host drives an open editor.
        const juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostLoop;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        const auto result = [&]
        {
            const XErrorFilter::Teardown errorsStayOurs;
            return JuceVSTWrapper::juceDispatcherCB (effect, Vst2::effClose, index, value, ptr, opt);
        }();
        editorClosed (effect);
        return result;
    }
}
} // namespace

static juce::pointer_sized_int tumbaloCallHost (Vst2::audioMasterCallback host, Vst2::AEffect* effect, juce::int32 opcode,
                                                juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt)
{
    if ((opcode == Vst2::audioMasterBeginEdit || opcode == Vst2::audioMasterEndEdit) && ! HostGestureReports::isMainThread())
    {
        // Asked each time: gestures come at the pace of a hand, and the answer costs the host a copy.
        char product[256] {};
        host (effect, Vst2::audioMasterGetProductString, 0, 0, product, 0);
        product[sizeof (product) - 1] = '\0';

        if (! HostGestureReports::mayReport (product))
            return 0;
    }

    return host (effect, opcode, index, value, ptr, opt);
}

static juce::pointer_sized_int dispatcherCB (Vst2::AEffect* effect, juce::int32 opcode, juce::int32 index,
                                             juce::pointer_sized_int value, void* ptr, float opt)
{
    if (opcode == Vst2::effClose)
        return closeInstance (effect, index, value, ptr, opt);

    if (opcode == Vst2::effEditGetRect || opcode == Vst2::effEditOpen)
    {
        if (! EditorDisplay::isNamed())
            return 0;

        // As JUCE's own handlers of these do: the host's thread is the message thread from here on.
        const juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostLoop;
        if (! EditorDisplay::isOpen())
            return 0;
    }

    if (opcode == Vst2::effEditClose)
    {
        // JUCE's close lets its own message thread run the loop again as soon as the editor is
        // gone, and that loop still turns the window watch's connection until editorClosed ends
        // the watch: were the host's thread to close that connection while JUCE's thread reads
        // it, the two would wait on each other for good. So the host's thread stays the message
        // thread until the watch is gone too.
        //
        // With one of the editor's boxes up, JUCE leaves the editor's deletion for later (its timer,
        // or effClose at the latest), when the host may well have destroyed the window the editor
        // sits in: the X errors of that deletion are ours to keep from the host, so the filter and
        // the watch stay until effClose.
        //
        // The host may have destroyed its window before this call, with its end not yet read: what
        // the editor's deletion sends about its window then fails, and those errors are ours too.
        const bool deletionLeftForLater = Component::getCurrentlyModalComponent() != nullptr;
        const juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostLoop;
        const auto result = [&]
        {
            const XErrorFilter::Teardown errorsStayOurs;
            return JuceVSTWrapper::juceDispatcherCB (effect, opcode, index, value, ptr, opt);
        }();
        if (! deletionLeftForLater)
            editorClosed (effect);
        return result;
    }

    const auto result = JuceVSTWrapper::juceDispatcherCB (effect, opcode, index, value, ptr, opt);

    if (opcode == Vst2::effEditOpen && result != 0)
        editorOpened (effect, ptr);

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

#include "framework/ThreadNames.h"
#include "wrappers/common/MessageLoopWait.h"
#include "wrappers/common/PendingMessages.h"

#include <pthread.h>
#include <utility>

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

    // JUCE names this thread "JUCE Plugin Message Thread", longer than Linux takes, so the name
    // never holds and profilers show the thread under the host's name. Its first idle wait renames
    // it (each start of the thread is a new one, named again).
    static thread_local bool named = false;
    if (! std::exchange (named, true))
        pthread_setname_np (pthread_self(), corvel::ThreadNames::messageLoop);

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
