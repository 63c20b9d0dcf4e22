#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tumbalo::host
{
/**
    The top-level windows of an X display as another client sees them (a window manager, a
    compositor), from the moment each is made: the sizes each takes once it has been mapped, and
    the sizes its WM_NORMAL_HINTS ask for from then on.

    Threads: the test's thread calls everything; a thread of its own reads the server's events as
    they come, on a connection of its own, so that none is missed while the test waits elsewhere.
*/
class TopLevelWindowWatch
{
public:
    explicit TopLevelWindowWatch (const juce::String& display);
    ~TopLevelWindowWatch();

    /** False when the display could not be watched. */
    bool isWatching() const noexcept { return events != nullptr && queries != nullptr; }

    struct Record
    {
        bool mapped = false;
        std::vector<juce::Point<int>> sizesShown;    // the size it was mapped at, and every size it took then
        juce::Point<int> sizeBeforeMapping;         // (the size it last took before it was mapped)
        std::vector<juce::Point<int>> sizesHinted;   // every size its size hints asked for once mapped
    };

    /** What has been seen of a window, up to every event the server sent before this call. */
    Record recordOf (juce::uint64 window);

    /** The top-level window around window that a window manager manages (or, without one, the one
        right below the root): the host's window around an editor's. 0 when it cannot be read. */
    juce::uint64 topLevelOf (juce::uint64 window) const;

    /** A window's size as the server has it; empty when it cannot be read. */
    juce::Point<int> sizeOf (juce::uint64 window) const;

    /** The size a window's WM_NORMAL_HINTS ask for now (JUCE's last request for its window);
        empty when they give none. */
    juce::Point<int> hintedSizeOf (juce::uint64 window) const;

    TopLevelWindowWatch (const TopLevelWindowWatch&) = delete;
    TopLevelWindowWatch& operator= (const TopLevelWindowWatch&) = delete;

private:
    void readEvents();

    void* events = nullptr;    // the reading thread's connection
    void* queries = nullptr;   // the test thread's
    juce::uint64 markAtom = 0;
    std::atomic<bool> stopping { false };
    std::atomic<long> marksSeen { 0 };
    long marksSent = 0;
    std::mutex lock;
    std::map<juce::uint64, Record> records;
    std::thread reader;
};
} // namespace tumbalo::host
