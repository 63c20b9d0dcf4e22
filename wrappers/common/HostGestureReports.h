#pragma once

/**
    Whether the plug-in may tell its host, from the thread it is on, that an edit by hand begins or
    ends (VST2 audioMasterBeginEdit and audioMasterEndEdit).

    Ardour (7.3) drives VST2 editors on a thread of its own, not its GUI thread. A begin-edit from
    that thread, while the control's automation lane is in Touch or Latch and the transport rolls,
    makes Ardour look up its tempo map there, where that thread has none (at that call, or at the
    next value while the control counts as touched), and Ardour ends with SIGSEGV; a plug-in of a
    few lines that sends the call from its editor brings it down just the same. Without it the
    values alone (audioMasterAutomate) are safe in every lane mode. So to Ardour these two reports
    go only from its GUI thread, the process's main thread, and from any other thread are left
    out: Ardour follows the knob but, never seeing it touched, records nothing of it. Every other
    host hears of every gesture.

    Threads: any (in practice JUCE's message thread, which is whichever thread the host drives the
    editor from).
*/
namespace HostGestureReports
{
/** True when a host that gives this name (its answer to audioMasterGetProductString; null or
    empty for none) takes gesture reports only on the process's main thread. */
bool onlyOnMainThread (const char* hostProduct) noexcept;

/** True on the process's main thread (the thread that started the program). */
bool isMainThread() noexcept;

/** Whether a gesture report may go to a host of this name from the calling thread. */
inline bool mayReport (const char* hostProduct) noexcept
{
    return isMainThread() || ! onlyOnMainThread (hostProduct);
}
} // namespace HostGestureReports
