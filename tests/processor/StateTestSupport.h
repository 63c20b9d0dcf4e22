/*
 * Helpers for state round-trip tests. SoundSnapshot copies every parameter value and all sequencer
 * settings out of a processor, so two processors, or one at two moments, compare with ==. PrintTo
 * lets googletest show a snapshot when a comparison fails. scrambleSound moves those values away
 * from their construction values, and editedSettings yields a processor's settings XML with chosen
 * attributes changed or removed.
 */
#pragma once

#include "processor/CorvelParameter.h"
#include "processor/TumbaloAudioProcessor.h"

#include <array>
#include <cstdint>
#include <ostream>

namespace tumbalo::test
{
/** Everything a state, preset or pattern carries, copied out of a processor for comparison. */
struct SoundSnapshot
{
    // One slot per processor parameter, holding what getValue reports.
    std::array<float, TumbaloAudioProcessor::numParameters> parameters {};
    // Every step of every track up to maxSteps, not only the numSteps in use, so steps beyond the
    // pattern's length are compared too.
    std::array<std::array<std::uint8_t, Arpeggiator::maxSteps>, Arpeggiator::numTracks> steps {};
    std::array<bool, Arpeggiator::numTracks> random {};
    bool power = false;
    int numSteps = 0;
    int sequencerSteps = 0;
    bool triplet = false;
    int rate = 0;

    // Each atomic is loaded separately, so a snapshot taken while another thread changes the
    // processor need not show one single moment.
    static SoundSnapshot of (const TumbaloAudioProcessor& processor)
    {
        SoundSnapshot s;
        for (size_t i = 0; i < s.parameters.size(); ++i)
            s.parameters[i] = processor.params[i]->getValue();
        for (size_t t = 0; t < s.steps.size(); ++t)
        {
            for (size_t j = 0; j < s.steps[t].size(); ++j)
                s.steps[t][j] = processor.arpeggiator.steps[t][j].load();
            s.random[t] = processor.arpeggiator.randomTrack[t].load();
        }
        s.power = processor.sequencerPower.load();
        // arpeggiator.numSteps and sequencerSteps are both kept, so a round trip must restore each
        // of them.
        s.numSteps = (int) processor.arpeggiator.numSteps;
        s.sequencerSteps = processor.sequencerSteps.load();
        s.triplet = processor.stepperTriplet.load();
        s.rate = processor.currentRate.load();
        return s;
    }

    bool operator== (const SoundSnapshot& other) const
    {
        // Exact float equality: a round trip must give back the very same parameter values.
        return parameters == other.parameters && steps == other.steps && random == other.random
            && power == other.power && numSteps == other.numSteps && sequencerSteps == other.sequencerSteps
            && triplet == other.triplet && rate == other.rate;
    }

    bool operator!= (const SoundSnapshot& other) const { return ! operator== (other); }
};

// googletest finds PrintTo by argument-dependent lookup in the type's namespace and uses it in
// failure messages.
inline void PrintTo (const SoundSnapshot& s, std::ostream* os)
{
    *os << "{ parameters";
    for (auto v : s.parameters)
        *os << ' ' << v;
    *os << "; steps ";
    for (const auto& track : s.steps)
    {
        // Each step prints as a 0 or 1 digit; the int cast keeps a uint8_t from printing as a
        // character.
        for (auto step : track)
            *os << (int) step;
        *os << ' ';
    }
    *os << "; random";
    for (auto r : s.random)
        *os << ' ' << r;
    *os << "; power " << s.power << ", numSteps " << s.numSteps << ", sequencerSteps " << s.sequencerSteps
        << ", triplet " << s.triplet << ", rate " << s.rate << " }";
}

/** Puts every value a state carries away from its construction value, differently for each seed. */
inline void scrambleSound (TumbaloAudioProcessor& processor, int seed)
{
    // Seeded, so a given seed gives the same values on every run.
    juce::Random random (seed);

    // Values well inside 0..1 with many significant bits, so a lossy round trip would show.
    for (auto* parameter : processor.params)
        parameter->setValueNotifyingHost (0.01f + 0.98f * random.nextFloat());

    for (auto& track : processor.arpeggiator.steps)
        for (auto& step : track)
            step = random.nextBool() ? std::uint8_t { 1 } : std::uint8_t { 0 };

    for (auto& flag : processor.arpeggiator.randomTrack)
        flag = random.nextBool();

    // Power and triplet are flipped rather than drawn, so they differ from their starting value
    // whatever the seed.
    processor.sequencerPower = ! processor.sequencerPower.load();
    // nextInt (31) gives 0..30, so count is 1..31, and both step counts get the same value.
    const auto count = 1 + random.nextInt (31);
    processor.arpeggiator.numSteps = count;
    processor.sequencerSteps = count;
    processor.stepperTriplet = ! processor.stepperTriplet.load();
    // nextInt (6) gives a rate in 0..5.
    processor.currentRate = random.nextInt (6);
}

/** A copy of the processor's settings element with some attributes replaced or removed (an empty
    value removes the attribute). */
inline juce::XmlElement editedSettings (TumbaloAudioProcessor& processor,
                                        std::initializer_list<std::pair<const char*, const char*>> edits)
{
    // Starts from the processor's current settings XML, so only the listed attributes differ from
    // what a save would write.
    auto xml = processor.createStateXml();
    for (const auto& [key, value] : edits)
    {
        if (juce::String (value).isEmpty())
            xml.removeAttribute (key);
        else
            xml.setAttribute (key, value);
    }
    return xml;
}
} // namespace tumbalo::test
