#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoopStep.h"
#include "TestSupport.h"

#include <map>
#include <vector>

namespace tumbalo::test
{
/** Records what parameters tell their listeners: gesture starts and ends and value changes, in
    order, per parameter. */
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    struct Event
    {
        enum Kind { begin, set, end } kind;
        float value;
    };

    explicit ParameterRecorder (juce::Array<juce::AudioProcessorParameter*> watched) : parameters (std::move (watched))
    {
        for (auto* p : parameters)
            p->addListener (this);
    }

    ~ParameterRecorder() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { events[index].push_back ({ Event::set, value }); }

    void parameterGestureChanged (int index, bool starting) override
    {
        events[index].push_back ({ starting ? Event::begin : Event::end, 0.0f });
    }

    int count (int index, Event::Kind kind) const
    {
        int n = 0;
        if (auto found = events.find (index); found != events.end())
            for (const auto& e : found->second)
                n += e.kind == kind ? 1 : 0;
        return n;
    }

    /** Every write lies inside a begin/end pair, pairs do not nest, every gesture ends, no value is
        outside 0..1 and no value is written twice in a row. Empty when all holds. */
    juce::String problems() const
    {
        juce::String found;

        for (const auto& [index, list] : events)
        {
            bool open = false;
            float last = -1.0f;

            for (const auto& e : list)
            {
                if (e.kind == Event::begin)
                {
                    if (open)
                        found << "parameter " << index << ": nested begin\n";
                    open = true;
                }
                else if (e.kind == Event::end)
                {
                    if (! open)
                        found << "parameter " << index << ": end without begin\n";
                    open = false;
                }
                else
                {
                    if (! open)
                        found << "parameter " << index << ": write outside a gesture\n";
                    if (e.value < 0.0f || e.value > 1.0f)
                        found << "parameter " << index << ": value " << e.value << " outside 0..1\n";
                    if (e.value == last)
                        found << "parameter " << index << ": value " << e.value << " sent twice\n";
                    last = e.value;
                }
            }

            if (open)
                found << "parameter " << index << ": gesture never ended\n";
        }

        return found;
    }

    void clear() { events.clear(); }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::map<int, std::vector<Event>> events;
};

/** A synthesised mouse event on a component. */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                    juce::Point<float> downPos, int clicks = 1, bool dragged = false)
{
    static juce::int64 ms = 1000000;
    ms += 500; // every event its own time, so JUCE never takes two for one
    const auto now = juce::Time (ms);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPos, now, clicks, dragged);
}

/** Runs the message loop for about the given time and then delivers whatever is queued by then,
    however little of that time this thread got: what was posted before the call always arrives. */
inline void runMessageLoop (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Runs the message loop until done(); false when it has not happened within the give-up bound,
    which only a hang reaches. */
template <typename Done>
bool runMessageLoopUntil (Done&& done, int timeoutMs = hangBoundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) giveUpMs (timeoutMs);

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

/** Collects action strings. */
struct ActionLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** Describes a menu as lines: "id text" for items ("-" for separators), sub-menus indented, a
    disabled item marked "(off)", a ticked one "(on)". */
inline juce::String describeMenu (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::String text;
    juce::PopupMenu::MenuItemIterator it (menu);

    while (it.next())
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            text << indent << "-\n";
            continue;
        }

        text << indent;
        if (item.subMenu == nullptr)
            text << item.itemID << " ";
        text << item.text;
        if (! item.isEnabled)
            text << " (off)";
        if (item.isTicked)
            text << " (on)";
        if (item.image != nullptr)
            text << " [icon]";
        text << "\n";

        if (item.subMenu != nullptr)
            text << describeMenu (*item.subMenu, indent + "  ");
    }

    return text;
}
} // namespace tumbalo::test
