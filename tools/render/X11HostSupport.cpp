#include "X11HostSupport.h"

#include <dlfcn.h>

namespace
{
// Xlib's handler types, without Xlib's headers: the host links no X11, as JUCE loads it at run time.
using ErrorHandler = int (*) (void* display, void* event);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
using InitThreads = int (*)();

int ignoreXError (void*, void*)
{
    return 0;
}
} // namespace

void X11HostSupport::prepareProcess()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;

    // Kept loaded for the life of the process: the error handler stays installed in it.
    auto* library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    if (library == nullptr)
        return;

    if (auto initThreads = reinterpret_cast<InitThreads> (::dlsym (library, "XInitThreads")))
        initThreads();

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler")))
        setErrorHandler (ignoreXError);
}
