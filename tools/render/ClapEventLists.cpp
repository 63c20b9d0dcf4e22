#include "ClapEventLists.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t slot = sizeof (std::max_align_t);

size_t slotsFor (size_t bytes) noexcept
{
    return (bytes + slot - 1) / slot;
}
} // namespace

ClapInputEventList::ClapInputEventList()
{
    storage.resize (1024);
    list.ctx = this;
    list.size = [] (const clapabi::InputEvents* l) { return static_cast<const ClapInputEventList*> (l->ctx)->size(); };
    list.get = [] (const clapabi::InputEvents* l, uint32_t index) -> const clapabi::EventHeader*
    {
        const auto& self = *static_cast<const ClapInputEventList*> (l->ctx);
        if (index >= self.events.size())
            return nullptr;

        return reinterpret_cast<const clapabi::EventHeader*> (self.storage.data() + self.events[index].offset);
    };
}

void ClapInputEventList::clear() noexcept
{
    used = 0;
    events.clear();
}

void ClapInputEventList::add (const clapabi::EventHeader& event)
{
    const auto slots = slotsFor (std::max<size_t> (event.size, sizeof (clapabi::EventHeader)));
    if (used + slots > storage.size())
        storage.resize (std::max (storage.size() * 2, used + slots));

    std::memcpy (storage.data() + used, &event, event.size);

    const auto position = std::upper_bound (events.begin(), events.end(), event.time,
                                            [] (uint32_t time, const Stored& s) { return time < s.time; });
    events.insert (position, { event.time, used });
    used += slots;
}

void ClapInputEventList::addNote (uint16_t type, uint32_t time, int key, double velocity, int channel, int port)
{
    clapabi::EventNote note {};
    note.header = { (uint32_t) sizeof (note), time, clapabi::coreEventSpaceId, type, 0 };
    note.noteId = -1;
    note.portIndex = (int16_t) port;
    note.channel = (int16_t) channel;
    note.key = (int16_t) key;
    note.velocity = velocity;
    add (note.header);
}

void ClapInputEventList::addMidi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clapabi::EventMidi midi {};
    midi.header = { (uint32_t) sizeof (midi), time, clapabi::coreEventSpaceId, clapabi::eventMidi, 0 };
    midi.portIndex = 0;
    midi.data[0] = status;
    midi.data[1] = data1;
    midi.data[2] = data2;
    add (midi.header);
}

void ClapInputEventList::addParamValue (uint32_t time, clapabi::ClapId id, double value, void* cookie)
{
    const auto event = clapabi::makeParamValue (time, id, cookie, value);
    add (event.header);
}

//==============================================================================
ClapOutputEventList::ClapOutputEventList (size_t c) : capacity (c)
{
    // Room for a busy block up front, and cleared without giving memory back, so a plug-in's
    // events reach the host on its audio thread without a heap call once blocks run.
    storage.reserve (16384);
    offsets.reserve (1024);

    list.ctx = this;
    list.tryPush = [] (const clapabi::OutputEvents* l, const clapabi::EventHeader* event)
    {
        auto& self = *static_cast<ClapOutputEventList*> (l->ctx);
        if (event == nullptr || event->size < sizeof (clapabi::EventHeader) || self.offsets.size() >= self.capacity)
            return false;

        const size_t offset = self.storage.size();
        self.storage.resize (offset + slotsFor (event->size));
        std::memcpy (self.storage.data() + offset, event, event->size);
        self.offsets.push_back (offset);
        return true;
    };
}

void ClapOutputEventList::clear() noexcept
{
    storage.clear();
    offsets.clear();
}

const clapabi::EventHeader& ClapOutputEventList::operator[] (size_t index) const noexcept
{
    return *reinterpret_cast<const clapabi::EventHeader*> (storage.data() + offsets[index]);
}
