#pragma once

#include "wrappers/clap/ClapAbi.h"

#include <cstddef>
#include <vector>

/**
    A host's list of input events for one block, kept in time order (events at the same time keep
    the order they were added in).

    Threads: filled on the host's thread before process; read by the plug-in during the call.
*/
class ClapInputEventList
{
public:
    ClapInputEventList();

    void clear() noexcept;
    void add (const clapabi::EventHeader& event);

    void addNote (uint16_t type, uint32_t time, int key, double velocity, int channel = 0, int port = 0);
    void addMidi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void addParamValue (uint32_t time, clapabi::ClapId id, double value, void* cookie = nullptr);

    uint32_t size() const noexcept { return (uint32_t) events.size(); }
    const clapabi::InputEvents* get() const noexcept { return &list; }

private:
    struct Stored
    {
        uint32_t time;
        size_t offset;
    };

    std::vector<std::max_align_t> storage;
    size_t used = 0;
    std::vector<Stored> events;
    clapabi::InputEvents list {};
};

/**
    A host's list of the events a plug-in sends back during a block or a flush. It keeps a copy of
    each; a capacity can be set to see how a plug-in copes with a full list.
*/
class ClapOutputEventList
{
public:
    explicit ClapOutputEventList (size_t capacity = 1u << 16);

    void clear() noexcept;
    void setCapacity (size_t newCapacity) noexcept { capacity = newCapacity; }

    size_t size() const noexcept { return offsets.size(); }
    const clapabi::EventHeader& operator[] (size_t index) const noexcept;

    template <typename Event>
    const Event& as (size_t index) const noexcept { return reinterpret_cast<const Event&> ((*this)[index]); }

    const clapabi::OutputEvents* get() const noexcept { return &list; }

private:
    std::vector<std::max_align_t> storage; // the events one after another, each in whole slots
    std::vector<size_t> offsets;           // where each event starts in storage
    size_t capacity;
    clapabi::OutputEvents list {};
};
