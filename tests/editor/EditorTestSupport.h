#pragma once

#include "editor/TumbaloProcessorEditor.h"
#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"
#include "wrappers/common/PendingMessages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace tumbalo::editortest
{
/** Runs the message loop on this (the message) thread, as the plug-ins' loops step it, until done()
    or a generous time-out (scaled by giveUpMs) that only a hang reaches. */
template <typename Done>
bool pumpMessagesUntil (Done&& done, int timeoutMs = test::hangBoundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) test::giveUpMs (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! PendingMessages::dispatchNext())
            juce::Thread::sleep (1);
    }
    return true;
}

inline void pumpPendingMessages()
{
    while (PendingMessages::dispatchNext()) {}
}

/** Everything the parameters report to their listeners, in order: "v<ID>" for a value a host
    would see, "b<ID>" and "e<ID>" for a gesture's begin and end. */
class ParameterLog final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterLog (TumbaloAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.params)
            parameter->addListener (this);
    }

    ~ParameterLog() override
    {
        for (auto* parameter : processor.params)
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { events.push_back ("v" + std::to_string (index)); }
    void parameterGestureChanged (int index, bool starting) override { events.push_back ((starting ? "b" : "e") + std::to_string (index)); }

    int count (const std::string& event) const { return (int) std::count (events.begin(), events.end(), event); }
    void clear() { events.clear(); }

    std::vector<std::string> events;

private:
    TumbaloAudioProcessor& processor;
};

/** Holds the shift key down (as JUCE's current modifiers) for its scope. */
struct ScopedShift
{
    explicit ScopedShift (bool held)
    {
        previous = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = held ? previous.withFlags (juce::ModifierKeys::shiftModifier)
                                                    : previous.withoutFlags (juce::ModifierKeys::shiftModifier);
    }
    ~ScopedShift() { juce::ModifierKeys::currentModifiers = previous; }
    juce::ModifierKeys previous;
};

/** A processor with its editor open, as a host shows it. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        openEditor();
    }

    /** Opens a new editor and waits until its pictures are in place (on a fresh image store they
        are decoded on the store's thread while the window shows its busy overlay). */
    void openEditor()
    {
        editor.reset();
        editor.reset (dynamic_cast<TumbaloProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor->getPluginWindow().graphicsPending; }));
    }

    void TearDown() override { editor.reset(); }

    TumbaloPluginWindow& window() { return editor->getPluginWindow(); }
    juce::AudioProcessorParameter& parameter (int id) { return *processor.params[(size_t) id]; }

    /** The knob bound to a parameter ID. */
    corvel::CorvelKnob* knobFor (int id)
    {
        for (auto* knob : window().knobs)
            if (knob->parameter == &parameter (id))
                return knob;
        return nullptr;
    }

    TumbaloAudioProcessor processor;
    std::unique_ptr<TumbaloProcessorEditor> editor;
};
} // namespace tumbalo::editortest
