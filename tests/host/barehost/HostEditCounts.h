#pragma once

#include <string>

/**
    What a VST2 plug-in told the bare host of edits made by hand: each audioMasterAutomate (a
    value), audioMasterBeginEdit and audioMasterEndEdit, and how many of the two gesture reports
    came from a thread other than the process's main thread. Ardour 7.3 ends with SIGSEGV on such
    a report from its plug-in editor thread; the bare host that poses as Ardour (--host-product)
    and drives the editor from a thread of its own (--editor-thread) counts what would have
    brought Ardour down.

    Threads: counted on whichever thread the plug-in calls the host from; read on any.
*/
namespace HostEditCounts
{
void countValue() noexcept;
void countGestureBegin() noexcept;
void countGestureEnd() noexcept;

/** "V values, B gesture begins, E gesture ends", as tumbalo-render reports them. */
std::string report();

/** Begin and end reports that came from a thread other than the process's main thread. */
int gesturesOffMainThread() noexcept;
} // namespace HostEditCounts
