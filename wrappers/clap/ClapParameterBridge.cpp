/*
 * Connects a JUCE processor's parameters to CLAP's parameter interface. The constructor gives each
 * parameter a CLAP id, builds an index sorted by id, and sets up three things per parameter:
 * pending bits, a flag for an open gesture, and the last value the host is known to hold. Host
 * edits enter through applyParamValue. The processor's own edits enter through the listener
 * callbacks, which set pending bits; drainTo later turns those bits into gesture and value events
 * on the host's output list. The thread-local rendering marker decides whether an edit is flagged
 * as not to be recorded, and whether the host must be asked for a flush.
 */
#include "wrappers/clap/ClapParameterBridge.h"

#include "framework/files/Utf8Text.h"
#include "framework/host/TextReadingParameter.h"

#include "wrappers/clap/ClapParameterIds.h"

#include <algorithm>
#include <cstring>

namespace
{
// The bridge whose processor is rendering a block on this thread, if any.
thread_local const ClapParameterBridge* renderingBridge = nullptr;

// A parameter without a hosted parameter id is keyed by its index as text, so index 3 hashes as
// "3".
juce::String parameterIdOf (juce::AudioProcessorParameter& parameter, int index)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return juce::String (index);
}

// Builds a gesture begin or end event at time 0 in the core event space; false means the host's
// list refused it.
bool pushGesture (const clapabi::OutputEvents* out, uint16_t type, clapabi::ClapId id, uint32_t flags) noexcept
{
    clapabi::EventParamGesture event {};
    event.header = { (uint32_t) sizeof (event), 0, clapabi::coreEventSpaceId, type, flags };
    event.paramId = id;
    return out->tryPush (out, &event.header);
}

bool pushValue (const clapabi::OutputEvents* out, clapabi::ClapId id, void* cookie, double value, uint32_t flags) noexcept
{
    const auto event = clapabi::makeParamValue (0, id, cookie, value, flags);
    return out->tryPush (out, &event.header);
}
} // namespace

// Saves the marker and restores it on destruction, so a nested rendering scope hands the thread
// back to the outer bridge.
ClapParameterBridge::ScopedRendering::ScopedRendering (const ClapParameterBridge& bridge) noexcept
    : previous (renderingBridge)
{
    renderingBridge = &bridge;
}

ClapParameterBridge::ScopedRendering::~ScopedRendering()
{
    renderingBridge = previous;
}

ClapParameterBridge::ClapParameterBridge (juce::AudioProcessor& p, Owner& o)
    : processor (p), owner (o)
{
    const auto& parameters = processor.getParameters();
    // Reserving the exact size means the push_backs below never reallocate, which keeps the
    // cookies handed to the host, which are addresses of entries, valid for the bridge's life.
    entries.reserve ((size_t) parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        entries.push_back ({ parameter, ClapParameterIds::forParameterId (parameterIdOf (*parameter, i)) });
        // Each pair holds an id and the position of its entry, for the binary search in find.
        indexById.emplace_back (entries.back().id, entries.size() - 1);
    }

    // A stable sort keeps the first of two colliding ids in front, so lookups stay deterministic.
    std::stable_sort (indexById.begin(), indexById.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    pending = std::make_unique<std::atomic<uint32_t>[]> (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        pending[i] = 0;

    // Touched only by drainOne, on the thread that drains, so plain bytes suffice.
    hostGestureOpen.assign (entries.size(), 0);

    // A host scans the values of a new instance: these are the values it starts with.
    hostKnown = std::make_unique<std::atomic<float>[]> (entries.size());
    noteHostKnowsEveryValue();
    processor.addListener (this);
}

ClapParameterBridge::~ClapParameterBridge()
{
    processor.removeListener (this);
}

// Binary search over the sorted index. With duplicate ids, lower_bound lands on the first pair,
// which the stable sort kept as the earlier parameter.
const ClapParameterBridge::Entry* ClapParameterBridge::find (clapabi::ClapId id) const noexcept
{
    const auto it = std::lower_bound (indexById.begin(), indexById.end(), id,
                                      [] (const auto& item, clapabi::ClapId key) { return item.first < key; });

    if (it == indexById.end() || it->first != id)
        return nullptr;

    return &entries[it->second];
}

const ClapParameterBridge::Entry* ClapParameterBridge::fromCookie (void* cookie, clapabi::ClapId id) const noexcept
{
    // A host hands back the cookie we gave it, or null; anything else is looked up by id.
    const auto address = reinterpret_cast<uintptr_t> (cookie);
    const auto first = reinterpret_cast<uintptr_t> (entries.data());
    const auto end = reinterpret_cast<uintptr_t> (entries.data() + entries.size());

    // The address must lie inside entries and on an Entry boundary before it is read. For example,
    // with a 16-byte Entry, first+32 is entry 2 while first+20 is rejected; even a valid entry
    // must carry the event's id.
    if (address >= first && address < end && (address - first) % sizeof (Entry) == 0)
    {
        const auto* entry = reinterpret_cast<const Entry*> (cookie);
        if (entry->id == id)
            return entry;
    }

    return find (id);
}

bool ClapParameterBridge::getInfo (uint32_t index, clapabi::ParamInfo& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = entries[index];
    auto& parameter = *entry.parameter;

    // Values are always normalised to 0..1 and mapped by the parameter itself.
    info = {};
    info.id = entry.id;
    info.cookie = const_cast<Entry*> (&entry);

    if (parameter.isAutomatable())
        info.flags |= clapabi::paramIsAutomatable;

    // A two-state parameter is stepped: hosts then only send 0 or 1, which its texts can express.
    if (parameter.isBoolean() || (parameter.isDiscrete() && parameter.getNumSteps() == 2))
        info.flags |= clapabi::paramIsStepped;

    if (&parameter == processor.getBypassParameter())
        info.flags |= clapabi::paramIsBypass | clapabi::paramIsStepped;

    // The name is cut to nameSize-1 characters so that copyToUTF8 has room for the terminator.
    parameter.getName ((int) clapabi::nameSize - 1).copyToUTF8 (info.name, clapabi::nameSize);
    info.minValue = 0.0;
    info.maxValue = 1.0;
    info.defaultValue = (double) parameter.getDefaultValue();
    return true;
}

bool ClapParameterBridge::getValue (clapabi::ClapId id, double& value) const noexcept
{
    const auto* entry = find (id);
    if (entry == nullptr)
        return false;

    const auto current = entry->parameter->getValue();
    // A value the host has read counts as known, so hostMissesValues stops reporting it.
    hostKnown[(size_t) (entry - entries.data())].store (current, std::memory_order_relaxed);
    value = (double) current;
    return true;
}

// Compares exact floats and stops at the first parameter whose value differs from what the host
// last read or was sent.
bool ClapParameterBridge::hostMissesValues() const noexcept
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].parameter->getValue() != hostKnown[i].load (std::memory_order_relaxed))
            return true;

    return false;
}

void ClapParameterBridge::noteHostKnowsEveryValue() noexcept
{
    for (size_t i = 0; i < entries.size(); ++i)
        hostKnown[i].store (entries[i].parameter->getValue(), std::memory_order_relaxed);
}

bool ClapParameterBridge::valueToText (clapabi::ClapId id, double value, char* buffer, uint32_t capacity) const
{
    const auto* entry = find (id);
    if (entry == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;

    // Values outside 0..1 are clamped first, e.g. 1.4 is shown as 1.0's text.
    const auto text = entry->parameter->getText ((float) juce::jlimit (0.0, 1.0, value), (int) capacity - 1);
    text.copyToUTF8 (buffer, capacity);
    return true;
}

bool ClapParameterBridge::textToValue (clapabi::ClapId id, const char* text, double& value) const
{
    const auto* entry = find (id);
    // Text that is not well-formed UTF-8 is refused before any parsing.
    if (entry == nullptr || text == nullptr || ! Utf8Text::isWellFormed (text, std::strlen (text)))
        return false;

    const auto typed = juce::String::fromUTF8 (text);
    double parsed = 0.0;

    // getValueForText has to give some value even for unreadable text; where the parameter can
    // tell, such text is refused, as the host expects.
    if (const auto* reading = dynamic_cast<const TextReadingParameter*> (entry->parameter))
    {
        const auto read = reading->readValueText (typed);
        if (! read.has_value())
            return false;

        parsed = (double) *read;
    }
    else
    {
        parsed = (double) entry->parameter->getValueForText (typed);
    }

    if (! std::isfinite (parsed))
        return false;

    // A parsed value outside the normalised range is clamped, e.g. 1.7 becomes 1.0.
    value = juce::jlimit (0.0, 1.0, parsed);
    return true;
}

void ClapParameterBridge::applyParamValue (const clapabi::EventParamValue& event) noexcept
{
    const auto* entry = fromCookie (event.cookie, event.paramId);
    if (entry == nullptr || ! std::isfinite (event.value))
        return;

    // The host's value replaces any edit of ours it has not heard of yet, so nothing echoes back.
    const auto index = (size_t) (entry - entries.data());
    const auto value = (float) juce::jlimit (0.0, 1.0, event.value);
    // Only the value bit is dropped: pending gesture bits still go out so that any gesture the
    // host saw begin also ends.
    pending[index].fetch_and (~(uint32_t) valueChanged);
    entry->parameter->setValue (value);
    hostKnown[index].store (entry->parameter->getValue(), std::memory_order_relaxed);
}

// Takes every bit at once. It returns false when the list refused an event, which stops drainTo.
// Trace: bits = valueChanged with no gesture open pushes a begin, sets open, makes closeAfterValue
// true, pushes the value, then pushes an end. If the value push fails, valueChanged|gestureEnded
// is requeued and the gesture stays open, so the retry sends no second begin.
bool ClapParameterBridge::drainOne (size_t index, const clapabi::OutputEvents* out) noexcept
{
    const auto bits = pending[index].exchange (0);
    if (bits == 0)
        return true;

    const auto& entry = entries[index];
    const auto origin = bits & (uint32_t) madeWhileRendering;
    // origin is requeued with the undelivered bits, so a retried event keeps its recording flag.
    const auto flags = origin != 0 ? (uint32_t) clapabi::eventDontRecord : 0u;
    auto& open = hostGestureOpen[index];

    // What the list refused stays queued for the next process or flush.
    auto keep = [this, index, origin] (uint32_t undelivered)
    {
        pending[index].fetch_or (undelivered | origin);
        anyPending = true;
        return false;
    };

    // Every edit of ours reaches the host inside a gesture: a one-off change gets one of its own.
    bool closeAfterValue = (bits & gestureEnded) != 0;

    if ((bits & (gestureBegan | valueChanged)) != 0 && ! open)
    {
        if (! pushGesture (out, clapabi::eventParamGestureBegin, entry.id, flags))
            return keep (bits);

        open = 1;
        // A begin of our own, made for a lone value change, must be closed right after that value.
        closeAfterValue = closeAfterValue || (bits & gestureBegan) == 0;
    }

    if ((bits & valueChanged) != 0)
    {
        const auto value = entry.parameter->getValue();
        if (! pushValue (out, entry.id, const_cast<Entry*> (&entry), (double) value, flags))
            return keep (valueChanged | (closeAfterValue ? (uint32_t) gestureEnded : 0u));

        hostKnown[index].store (value, std::memory_order_relaxed);
    }

    if (closeAfterValue && open)
    {
        if (! pushGesture (out, clapabi::eventParamGestureEnd, entry.id, flags))
            return keep (gestureEnded);

        open = 0;
    }

    return true;
}

void ClapParameterBridge::drainTo (const clapabi::OutputEvents* out) noexcept
{
    // anyPending is cleared before the scan; an edit made meanwhile, or a refused event requeued
    // by keep, sets it again so the next drain rescans.
    if (out == nullptr || out->tryPush == nullptr || ! anyPending.exchange (false))
        return;

    for (size_t i = 0; i < entries.size(); ++i)
        if (! drainOne (i, out))
            return;
}

bool ClapParameterBridge::isRenderingOnThisThread() const noexcept
{
    return renderingBridge == this;
}

void ClapParameterBridge::markPending (int index, uint32_t bits)
{
    // Out-of-range indices and edits made while reporting is suspended are ignored.
    if (reportingSuspended || index < 0 || (size_t) index >= entries.size())
        return;

    const bool rendering = isRenderingOnThisThread();
    // An edit made during rendering is tagged so that its events carry the don't-record flag.
    pending[(size_t) index].fetch_or (bits | (rendering ? (uint32_t) madeWhileRendering : 0u));
    anyPending = true;

    // Inside process the changes go out at the end of the block; elsewhere the host must be asked.
    if (! rendering)
        owner.parametersNeedFlush();
}

void ClapParameterBridge::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    markPending (index, valueChanged);
}

void ClapParameterBridge::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    markPending (index, gestureBegan);
}

void ClapParameterBridge::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    markPending (index, gestureEnded);
}

// Other processor changes are forwarded to the owner unless reporting is suspended.
void ClapParameterBridge::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (! reportingSuspended)
        owner.processorChanged (details);
}
