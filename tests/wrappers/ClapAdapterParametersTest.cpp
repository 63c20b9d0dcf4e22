/*
 * Tests the parameter extension: the infos and values it reports, conversion to and from text, how
 * host values are applied, and how the processor's own edits are queued and sent to the host as
 * gesture-wrapped events on the next flush or process call. paramEventsOf reduces an output list
 * to its parameter events, so tests can check their order, ids, values and flags. The fixture
 * subclass initialises the plug-in and keeps the extension pointer for every test.
 */
#include "ClapAdapterFixture.h"

#include "wrappers/clap/ClapParameterIds.h"

namespace
{
// One parameter event as read back from an output list; value is 0 for gesture events.
struct ParamEvent
{
    uint16_t type;
    clapabi::ClapId id;
    double value;
    uint32_t flags;
};

// Keeps only parameter value events and gesture begin and end events, in list order; other event
// types are skipped.
std::vector<ParamEvent> paramEventsOf (const ClapOutputEventList& list)
{
    std::vector<ParamEvent> events;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& header = list[i];
        if (header.type == clapabi::eventParamValue)
            events.push_back ({ header.type, list.as<clapabi::EventParamValue> (i).paramId, list.as<clapabi::EventParamValue> (i).value, header.flags });
        else if (header.type == clapabi::eventParamGestureBegin || header.type == clapabi::eventParamGestureEnd)
            events.push_back ({ header.type, list.as<clapabi::EventParamGesture> (i).paramId, 0.0, header.flags });
    }
    return events;
}

// Ids by which the tests below address parameters 0, 1 and 2.
constexpr clapabi::ClapId idOf0 = 48, idOf1 = 49, idOf2 = 50;
} // namespace

class ClapAdapterParameters : public ClapAdapterFixture
{
protected:
    void SetUp() override
    {
        ClapAdapterFixture::SetUp();
        ASSERT_TRUE (plugin->init (plugin));
        params = &ext<clapabi::PluginParams> (clapabi::ids::params);
    }

    // The output list is cleared first, so each check sees only this flush's events; with no input
    // list, the fixture's empty one is passed.
    void flush (const ClapInputEventList* in = nullptr)
    {
        outEvents.clear();
        params->flush (plugin, (in != nullptr ? in : &noEvents)->get(), outEvents.get());
    }

    const clapabi::PluginParams* params = nullptr;
};

TEST_F (ClapAdapterParameters, InfosFollowTheProcessorsParametersInOrder)
{
    // Four parameters: three continuous ones checked in the loop, and a switch at index 3 checked
    // after it.
    ASSERT_EQ (params->count (plugin), 4u);

    const char* names[] = { "Volume", "Pan", "Drive" };
    const double defaults[] = { 1.0, 0.5, 0.0 };

    for (uint32_t i = 0; i < 3; ++i)
    {
        clapabi::ParamInfo info {};
        ASSERT_TRUE (params->getInfo (plugin, i, &info));
        EXPECT_EQ (info.id, ClapParameterIds::forParameterId (juce::String ((int) i)));
        EXPECT_STREQ (info.name, names[i]);
        EXPECT_STREQ (info.module, "");
        // Each of the three continuous parameters spans 0 to 1, is automatable, is not stepped and
        // carries a cookie.
        EXPECT_EQ (info.minValue, 0.0);
        EXPECT_EQ (info.maxValue, 1.0);
        EXPECT_EQ (info.defaultValue, defaults[i]);
        EXPECT_NE (info.flags & clapabi::paramIsAutomatable, 0u);
        EXPECT_EQ (info.flags & clapabi::paramIsStepped, 0u);
        EXPECT_NE (info.cookie, nullptr);

        double value = -1.0;
        ASSERT_TRUE (params->getValue (plugin, info.id, &value));
        EXPECT_EQ (value, defaults[i]);
    }

    clapabi::ParamInfo mute {};
    ASSERT_TRUE (params->getInfo (plugin, 3, &mute));
    EXPECT_EQ (mute.id, ClapParameterIds::forParameterId ("3"));
    EXPECT_NE (mute.flags & clapabi::paramIsStepped, 0u) << "a switch is stepped";
    EXPECT_EQ (mute.maxValue, 1.0);

    clapabi::ParamInfo info {};
    // Index 4 is one past the last parameter and 12345 is no known id, so both are refused.
    EXPECT_FALSE (params->getInfo (plugin, 4, &info));
    double value = 0.0;
    EXPECT_FALSE (params->getValue (plugin, 12345, &value));
}

TEST_F (ClapAdapterParameters, TextsComeFromTheParameterAndConvertBack)
{
    // For each value, the text must equal the parameter's own text, and converting that text back
    // must land within 0.01 of the value rather than exactly on it.
    for (const double v : { 0.0, 0.25, 0.5, 0.999 })
    {
        char text[clapabi::nameSize] = {};
        ASSERT_TRUE (params->valueToText (plugin, idOf1, v, text, sizeof (text)));
        EXPECT_EQ (juce::String (text), static_cast<juce::AudioProcessorParameter&> (processor().parameter (1)).getText ((float) v, 255));

        double back = -1.0;
        ASSERT_TRUE (params->textToValue (plugin, idOf1, text, &back));
        EXPECT_NEAR (back, v, 0.01) << text;
    }

    const auto muteId = ClapParameterIds::forParameterId ("3");
    for (const double v : { 0.0, 1.0 })
    {
        char text[clapabi::nameSize] = {};
        ASSERT_TRUE (params->valueToText (plugin, muteId, v, text, sizeof (text)));
        double back = -1.0;
        ASSERT_TRUE (params->textToValue (plugin, muteId, text, &back));
        EXPECT_EQ (back, v) << text;
    }

    // A 3-byte buffer still succeeds: the text is cut to fit and the last byte is set to the
    // terminating zero.
    char tiny[3] = { 'x', 'x', 'x' };
    EXPECT_TRUE (params->valueToText (plugin, idOf1, 0.5, tiny, sizeof (tiny)));
    EXPECT_EQ (tiny[2], 0);

    char text[16];
    // An unknown id, a NaN value and a null text are each refused.
    EXPECT_FALSE (params->valueToText (plugin, 999, 0.5, text, sizeof (text)));
    EXPECT_FALSE (params->valueToText (plugin, idOf1, std::nan (""), text, sizeof (text)));
    double value = 0.0;
    EXPECT_FALSE (params->textToValue (plugin, idOf1, nullptr, &value));
}

// Host values in the process call's input list are applied before the block renders, even the one
// timed at sample 40. The value 7.0 is clamped to 1.0, and the NaN and the unknown id 777 are
// skipped. None of them is sent back to the host or causes a flush request.
TEST_F (ClapAdapterParameters, HostValuesApplyBeforeTheBlockAndAreNeverEchoed)
{
    ASSERT_TRUE (start());

    ClapInputEventList in;
    in.addParamValue (40, idOf0, 0.125);
    in.addParamValue (0, idOf2, 7.0);                        // clamped to the range
    in.addParamValue (1, idOf1, std::nan (""));              // ignored
    in.addParamValue (2, 777, 0.5);                          // unknown id: ignored

    ASSERT_EQ (processBlock (64, &in), clapabi::processContinue);
    EXPECT_FLOAT_EQ (record->firstParameterAtBlockStart.back(), 0.125f);
    EXPECT_FLOAT_EQ (processor().parameter (2).get(), 1.0f);
    EXPECT_FLOAT_EQ (processor().parameter (1).get(), 0.5f);
    EXPECT_TRUE (paramEventsOf (outEvents).empty());
    EXPECT_EQ (host.flushRequests(), 0);
}

// A cookie that matches the event's id is used. A cookie of another parameter, or a pointer that
// is no cookie, is ignored and the id decides, so all three values still land.
TEST_F (ClapAdapterParameters, CookiesAreUsedWhenTheyMatchAndIgnoredWhenStale)
{
    clapabi::ParamInfo info {};
    ASSERT_TRUE (params->getInfo (plugin, 1, &info));

    ClapInputEventList in;
    in.addParamValue (0, idOf1, 0.75, info.cookie);
    in.addParamValue (0, idOf2, 0.5, info.cookie);           // a cookie of another parameter
    in.addParamValue (0, idOf0, 0.25, &info);                // not one of ours
    flush (&in);

    EXPECT_FLOAT_EQ (processor().parameter (1).get(), 0.75f);
    EXPECT_FLOAT_EQ (processor().parameter (2).get(), 0.5f);
    EXPECT_FLOAT_EQ (processor().parameter (0).get(), 0.25f);
}

// Drive gets two values inside one gesture and Pan gets one value with no gesture. A single flush
// request covers all edits until a flush sends them, and the next edit requests again (2). The
// flush wraps Pan's lone value in its own begin and end and sends only Drive's last value, 0.75.
// The expected order puts Pan before Drive, although Drive was edited first.
TEST_F (ClapAdapterParameters, PluginEditsReachTheHostInsideGestures)
{
    auto& drive = processor().parameter (2);
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (0.5f);
    drive.setValueNotifyingHost (0.75f);
    drive.endChangeGesture();
    processor().parameter (1).setValueNotifyingHost (0.25f);

    EXPECT_EQ (host.flushRequests(), 1);

    flush();
    const auto events = paramEventsOf (outEvents);
    ASSERT_EQ (events.size(), 6u);
    EXPECT_EQ (events[0].type, clapabi::eventParamGestureBegin);
    EXPECT_EQ (events[0].id, idOf1);
    EXPECT_EQ (events[1].type, clapabi::eventParamValue);
    EXPECT_EQ (events[1].value, 0.25);
    EXPECT_EQ (events[2].type, clapabi::eventParamGestureEnd);
    EXPECT_EQ (events[3].type, clapabi::eventParamGestureBegin);
    EXPECT_EQ (events[3].id, idOf2);
    EXPECT_EQ (events[4].value, 0.75);
    EXPECT_EQ (events[5].type, clapabi::eventParamGestureEnd);
    for (const auto& e : events)
        EXPECT_EQ (e.flags, 0u);

    // Sent edits are not repeated, so a second flush with no new edit sends nothing.
    flush();
    EXPECT_TRUE (paramEventsOf (outEvents).empty());

    processor().parameter (0).setValueNotifyingHost (0.5f);
    EXPECT_EQ (host.flushRequests(), 2);
}

// A gesture still open at a flush sends only its begin and its value. The end goes out with the
// flush after endChangeGesture, so the second list holds the new value and the end, with no second
// begin.
TEST_F (ClapAdapterParameters, AGestureSpanningFlushesStaysOpenUntilItEnds)
{
    auto& pan = processor().parameter (1);
    pan.beginChangeGesture();
    pan.setValueNotifyingHost (0.6f);
    flush();
    auto events = paramEventsOf (outEvents);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].type, clapabi::eventParamGestureBegin);
    EXPECT_EQ (events[1].type, clapabi::eventParamValue);

    pan.setValueNotifyingHost (0.7f);
    pan.endChangeGesture();
    flush();
    events = paramEventsOf (outEvents);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].value, 0.7f);
    EXPECT_EQ (events[1].type, clapabi::eventParamGestureEnd);
}

// A host value for a parameter whose edit has not been sent yet wins: the parameter takes 0.1 and
// the edit's value event is dropped. Only value events are checked, so gesture events may still
// appear.
TEST_F (ClapAdapterParameters, AHostValueReplacesAnUnsentEditInsteadOfEchoing)
{
    processor().parameter (1).setValueNotifyingHost (0.9f);

    ClapInputEventList in;
    in.addParamValue (0, idOf1, 0.1);
    flush (&in);

    EXPECT_FLOAT_EQ (processor().parameter (1).get(), 0.1f);
    for (const auto& e : paramEventsOf (outEvents))
        EXPECT_NE (e.type, clapabi::eventParamValue);
}

// The MIDI message at sample 5 makes the test processor set parameter 0 to 1.0 while rendering.
// That edit goes out in the block's own output list as begin, value and end, each flagged
// dontRecord, and no flush is requested from the audio thread.
TEST_F (ClapAdapterParameters, ChangesMadeWhileRenderingGoOutWithTheBlockMarkedDontRecord)
{
    ASSERT_TRUE (start());

    ClapInputEventList in;
    in.addMidi (5, 0xb0, 7, 127);
    ASSERT_EQ (processBlock (32, &in), clapabi::processContinue);

    const auto events = paramEventsOf (outEvents);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[1].id, idOf0);
    EXPECT_EQ (events[1].value, 1.0);
    for (const auto& e : events)
        EXPECT_EQ (e.flags, (uint32_t) clapabi::eventDontRecord);

    EXPECT_EQ (host.flushRequests(), 0) << "no flush request from the audio thread";
}

TEST_F (ClapAdapterParameters, AFullOutputListKeepsTheRestForTheNextFlush)
{
    processor().parameter (2).setValueNotifyingHost (0.3f);

    // With room for one event, the flush sends the gesture begin and keeps the value and the end.
    // The next flush, with room, sends them in order.
    outEvents.setCapacity (1);
    flush();
    ASSERT_EQ (outEvents.size(), 1u);
    EXPECT_EQ (outEvents[0].type, clapabi::eventParamGestureBegin);

    outEvents.setCapacity (100);
    flush();
    const auto events = paramEventsOf (outEvents);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].type, clapabi::eventParamValue);
    EXPECT_FLOAT_EQ ((float) events[0].value, 0.3f);
    EXPECT_EQ (events[1].type, clapabi::eventParamGestureEnd);
}

// The same flush from another thread is ignored while the plug-in is inactive, so Pan keeps its
// default of 0.5. Once the plug-in is active, the flush is applied and Pan becomes 0.1.
TEST_F (ClapAdapterParameters, AnInactiveFlushBelongsToTheMainThreadAnActiveOneIsAudioWorkOnAnyThread)
{
    ClapInputEventList in;
    in.addParamValue (0, idOf1, 0.1);

    // Inactive: the flush belongs to the main thread.
    std::thread ([&] { params->flush (plugin, in.get(), outEvents.get()); }).join();
    EXPECT_FLOAT_EQ (processor().parameter (1).get(), 0.5f);

    // Active: it is audio work, done even where the host's thread-check calls the thread no audio
    // thread (as an offline export's thread may be).
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 64));
    std::thread ([&] { params->flush (plugin, in.get(), outEvents.get()); }).join();
    EXPECT_FLOAT_EQ (processor().parameter (1).get(), 0.1f);
}
