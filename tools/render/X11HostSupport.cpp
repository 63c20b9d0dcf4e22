/*
 * Loads libX11 at run time to switch Xlib to thread-safe mode and to replace its default error
 * handler with one that counts errors instead of ending the process. The first error's codes are
 * packed into one shared atomic; getErrorCount and describeFirstError read those atomics from any
 * thread. whyNoDisplay separately tries to open the display named by DISPLAY, then closes it, only
 * to explain why none is available.
 */
#include "X11HostSupport.h"

#include <atomic>
#include <cstdlib>

#include <dlfcn.h>

namespace
{
// Xlib's handler types, without Xlib's headers: the host links no X11, as JUCE loads it at run time.
using ErrorHandler = int (*) (void* display, void* event);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
using InitThreads = int (*)();
using OpenDisplay = void* (*) (const char*);
using CloseDisplay = int (*) (void*);

// Xlib's XErrorEvent, laid out as Xlib declares it.
struct ErrorEvent
{
    // Field order and types must follow Xlib's XErrorEvent, since the handler reads Xlib's own
    // event through this struct.
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};

std::atomic<int> errorCount { 0 };
std::atomic<int> firstError { 0 };

int countXError (void*, void* event)
{
    const auto* e = static_cast<const ErrorEvent*> (event);
    if (e == nullptr)
        return 0;

    // Only the call whose fetch_add saw 0 records the error: request 18, minor 0, error 3 packs as
    // (18 << 16) | 3 = 1179651.
    if (errorCount.fetch_add (1) == 0)
        firstError = (e->requestCode << 16) | (e->minorCode << 8) | e->errorCode;

    return 0;
}
} // namespace

void X11HostSupport::prepareProcess()
{
    // A second call returns at once, so XInitThreads and the handler are set up only once per
    // process.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;

    // Kept loaded for the life of the process: the error handler stays installed in it.
    auto* library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    // Without libX11 nothing is prepared, and rendering goes on without a display.
    if (library == nullptr)
        return;

    // XInitThreads has to come before any other Xlib call, which is why this must run before
    // anything opens a display.
    if (auto initThreads = reinterpret_cast<InitThreads> (::dlsym (library, "XInitThreads")))
        initThreads();

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler")))
        setErrorHandler (countXError);
}

int X11HostSupport::getErrorCount() noexcept
{
    return errorCount.load();
}

juce::String X11HostSupport::describeFirstError()
{
    if (errorCount.load() == 0)
        return {};

    const auto code = firstError.load();
    // Unpacks the shifts made in countXError: 1179651 reads back as "request 18.0, error code 3".
    return "request " + juce::String (code >> 16) + "." + juce::String ((code >> 8) & 0xff) + ", error code " + juce::String (code & 0xff);
}

juce::String X11HostSupport::whyNoDisplay()
{
    const auto* const name = std::getenv ("DISPLAY");
    // Both an unset DISPLAY and an empty one get this answer.
    if (name == nullptr || *name == 0)
        return "there is none (DISPLAY is not set)";

    auto* library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    if (library == nullptr)
        return "libX11.so.6 cannot be loaded";

    const auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (library, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (library, "XCloseDisplay"));
    if (openDisplay == nullptr || closeDisplay == nullptr)
        return "libX11.so.6 has no XOpenDisplay";

    // The display is opened only as a test and closed again; an empty result means it can be
    // reached.
    auto* display = openDisplay (name);
    if (display == nullptr)
        return "there is none at DISPLAY=" + juce::String (name).quoted() + " (it cannot be opened)";

    closeDisplay (display);
    return {};
}
