// Take playback: each block reads the take at the pitch ratio under the envelope, the volume ramp
// and the pan law, sample by sample while a ramp moves and in runs through scratch while both
// are idle.

#include "engine/ClapVoice.h"

#include "engine/ClapSound.h"
#include "engine/CpuDispatch.h"

#include <algorithm>
#include <cmath>

namespace OrlindeCorvel
{
float ClapVoice::approximateSine (float x) noexcept
{
    if (x > 6.283185f || x < -6.283185f)
    {
        x = std::fmod (x, 6.283185005187988f);

        if (x < 0.0f)
            x += 6.283185f;
    }

    bool negate = false;

    if (x > 3.1415927f)
    {
        x = 6.283185f - x;
        negate = true;
    }

    float y;

    if (x <= 1.5707964f)
    {
        y = x - 0.14814815f * (x * x * x);
    }
    else
    {
        const float d = x - 3.1415927f;
        y = 0.14814815f * (d * d * d) - d;
    }

    return negate ? -y : y;
}

void ClapVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    gainRamp.applyRequestedTarget();
    panRamp.applyRequestedTarget();

    if (playingSound == nullptr)
        restartedWhileSounding = false;

    renderFadesOnly (outputBuffer, startSample, numSamples);

    if (playingSound != nullptr && outputBuffer.getNumChannels() > 0 && numSamples > 0)
    {
        const auto& sound = *playingSound;
        const float* src = sound.sampleData.getNumChannels() > 0 ? sound.sampleData.getReadPointer (0) : nullptr;
        float* left = outputBuffer.getWritePointer (0, startSample);
        float* right = outputBuffer.getNumChannels() == 2 ? outputBuffer.getWritePointer (1, startSample) : nullptr;

        bool takeEnded;

        if (useBlockProcessing && ! gainRamp.isRamping() && ! panRamp.isRamping())
            takeEnded = right != nullptr ? renderSteady<true> (left, right, src, sound.sampleLength, numSamples)
                                         : renderSteady<false> (left, nullptr, src, sound.sampleLength, numSamples);
        else
            takeEnded = renderPerSample (left, right, src, sound.sampleLength, numSamples);

        if (takeEnded)
        {
            // The take has run out: the voice tails off silently and frees itself later.
            ampEnvelope.startRelease();
            tailingOff = true;
            return;
        }
    }

    if (pitchChangePending.exchange (false, std::memory_order_acquire))
        pitchRatio = pitchRatioForNote (detunedNote());

    if (tailingOff && envelopeLevel < silentLevel)
    {
        clearCurrentNote();
        playingSound = nullptr;
        tailingOff = false;
    }
}

bool ClapVoice::renderPerSample (float* left, float* right, const float* src, int length, int numSamples) noexcept
{
    const float level = hitLevel;
    const double ratio = pitchRatio;
    double position = readPosition;

    // The loop works on a local copy of the envelope: stores into the output buffer could
    // otherwise alias its fields and force a memory round trip per sample.
    AdsrEnvelope envelope = ampEnvelope;
    float lastLevel = envelopeLevel;
    bool takeEnded = false;

    for (int j = 0; j < numSamples; ++j)
    {
        const float gain = gainRamp.getNextValue();
        const float pan = panRamp.getNextValue();
        const auto a = (float) ((double) pan * 0.78539816339745);
        const float leftGain = approximateSine (1.5707964f + a);
        const float rightGain = approximateSine (a);

        const float e = envelope.nextLevel();
        lastLevel = e;

        if (! (e > silentLevel))
            continue;

        if ((int) position + 1 >= length)
        {
            takeEnded = true;
            break;
        }

        const float s = interpolate (src, position);
        const float amp = e * level * gain;

        left[j] += leftGain * amp * s;

        if (right != nullptr)
            right[j] += rightGain * amp * s;

        position += ratio;

        if (position >= (double) length)
        {
            takeEnded = true;
            break;
        }
    }

    ampEnvelope = envelope;
    envelopeLevel = lastLevel;
    readPosition = position;
    return takeEnded;
}

namespace
{
// Samples that can be read from position on before the take's end needs testing: every one
// starts below length - 1 and leaves the position below length. One sample of margin covers the
// rounding of the repeated additions.
int samplesBeforeTheEnd (double position, double ratio, int length) noexcept
{
    if (! (ratio > 0.0))
        return 0;

    const double room = ((double) length - 1.0 - ratio - position) / ratio;
    return room > 1.0 ? (int) juce::jmin (room - 1.0, 1.0e9) : 0;
}

// L += (leftGain * amp) * s, and the same for R: the last steps of the per-sample arithmetic,
// done over a run of samples.
template <bool stereo>
void mixRun (float* __restrict left, float* __restrict right, const float* __restrict samples,
             const float* __restrict amps, float leftGain, float rightGain, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        left[k] += leftGain * amps[k] * samples[k];

        if constexpr (stereo)
            right[k] += rightGain * amps[k] * samples[k];
    }
}
} // namespace

// Interpolates count samples of src from position on, the position advancing by ratio after each
// as position += ratio would; returns the position after the last.
//
// Within one binade [top / 2, top) every position is a multiple of the binade's ulp, so each such
// addition rounds to the position plus the same step (ratio rounded to that ulp) unless ratio is
// a tie at that ulp. Between binade crossings the positions are then exactly position + j * step,
// which frees the samples from the serial chain of additions; every other case steps serially.
TUMBALO_WITH_AVX2_CLONE
double ClapVoice::interpolateRun (const float* src, double position, double ratio, float* __restrict out, int count) noexcept
{
    int k = 0;

    while (k < count)
    {
        const double next = position + ratio;
        int exponent = 0;
        int steps = 0;
        double step = 0.0;

        if (position > 0.0 && position < 1.0e15)
        {
            std::frexp (position, &exponent);
            const double top = std::ldexp (1.0, exponent);
            const double halfUlp = std::ldexp (1.0, exponent - 54);
            step = next - position;

            if (next < top && std::abs (ratio - step) != halfUlp)
            {
                const int available = count - k;
                steps = step > 0.0 ? (int) std::min ((top - position) / step, (double) available) : available;

                while (steps > 0 && ! (position + (double) steps * step < top))
                    --steps;
            }
        }

        if (steps <= 1)
        {
            out[k++] = interpolate (src, position);
            position = next;
            continue;
        }

        float* const run = out + k;

        for (int j = 0; j < steps; ++j)
            run[j] = interpolate (src, position + (double) j * step);

        position += (double) steps * step;
        k += steps;
    }

    return position;
}

int ClapVoice::fillSustainRun (AdsrEnvelope& envelope, double& position, const float* src, float level, float gain,
                               float* samples, float* amps, int run) const noexcept
{
    // Sustain holds the level, so every sample of the run has the same amplitude.
    const float e = envelope.currentLevel;

    if (! (e > silentLevel))
        return 0;

    const float amp = e * level * gain;
    position = interpolateRun (src, position, pitchRatio, samples, run);
    std::fill (amps, amps + run, amp);
    return run;
}

int ClapVoice::fillReleaseRun (AdsrEnvelope& envelope, double& position, const float* src, float level, float gain,
                               float* samples, float* amps, int run) noexcept
{
    const double ratio = pitchRatio;
    double p = position;

    // A release that follows the stored curve takes its levels from it: the same values the
    // recursion would give, without its multiply-add latency on every sample. The run stops
    // where the curve ends, just above silence, and the general step takes that sample.
    const float* levels = releaseCurve != nullptr ? releaseCurve->levelsAfter (envelope.currentLevel, envelope.releaseCoefficient,
                                                                                envelope.releaseBase, run, releaseCurveHint)
                                                  : nullptr;
    if (levels != nullptr)
    {
        position = interpolateRun (src, p, ratio, samples, run);

        for (int k = 0; k < run; ++k)
            amps[k] = levels[k] * level * gain;

        if (run > 0)
            envelope.currentLevel = levels[run - 1];

        return run;
    }

    float e = envelope.currentLevel;
    const float coefficient = envelope.releaseCoefficient;
    const float base = envelope.releaseBase;
    int done = 0;

    for (; done < run; ++done)
    {
        const float next = e * coefficient + base;

        // The sample that ends the release goes to the general step.
        if (! (next > silentLevel))
            break;

        e = next;
        samples[done] = interpolate (src, p);
        amps[done] = e * level * gain;
        p += ratio;
    }

    envelope.currentLevel = e;
    position = p;
    return done;
}

template <bool stereo>
bool ClapVoice::renderSteady (float* left, float* right, const float* src, int length, int numSamples) noexcept
{
    // Idle ramps return their targets unchanged, so gain and pan gains are constant here.
    const float gain = gainRamp.targetValue;
    const auto a = (float) ((double) panRamp.targetValue * 0.78539816339745);
    const float leftGain = approximateSine (1.5707964f + a);
    const float rightGain = approximateSine (a);

    const float level = hitLevel;
    const double ratio = pitchRatio;
    double position = readPosition;
    AdsrEnvelope envelope = ampEnvelope;
    float lastLevel = envelopeLevel;
    bool takeEnded = false;
    bool silentToTheEnd = false;

    float* const samples = sampleScratch.data();
    float* const amps = ampScratch.data();

    // Adds scratch[from, to) into the output at chunk offset from.
    const auto mix = [&] (int chunkStart, int from, int to)
    {
        mixRun<stereo> (left + chunkStart + from, stereo ? right + chunkStart + from : nullptr, samples + from, amps + from,
                        leftGain, rightGain, to - from);
    };

    // The serial part (envelope, read position, interpolation) fills runs of scratch; the
    // products and sums into the output follow per run.
    for (int chunkStart = 0; chunkStart < numSamples && ! takeEnded && ! silentToTheEnd; chunkStart += scratchSize)
    {
        const int count = juce::jmin (scratchSize, numSamples - chunkStart);
        int runStart = 0;
        int produced = 0;

        for (int k = 0; k < count; ++k)
        {
            // Runs that cannot reach the take's end, with the envelope holding or releasing, skip
            // the end tests and the stage dispatch; the arithmetic per sample is the same.
            if (envelope.stage == AdsrEnvelope::sustain || envelope.stage == AdsrEnvelope::release)
            {
                const int run = juce::jmin (count - k, samplesBeforeTheEnd (position, ratio, length));
                const int done = run <= 0 ? 0
                                 : envelope.stage == AdsrEnvelope::sustain
                                     ? fillSustainRun (envelope, position, src, level, gain, samples + k, amps + k, run)
                                     : fillReleaseRun (envelope, position, src, level, gain, samples + k, amps + k, run);

                if (done > 0)
                {
                    lastLevel = envelope.currentLevel;
                    k += done - 1;
                    produced = k + 1;
                    continue;
                }
            }

            const float e = envelope.nextLevel();
            lastLevel = e;

            if (! (e > silentLevel))
            {
                mix (chunkStart, runStart, produced);
                runStart = produced = k + 1;

                // Released or idle, the level never rises again: the rest of the block is silent
                // and only the envelope moves on.
                if (envelope.stage == AdsrEnvelope::release || envelope.stage == AdsrEnvelope::idle)
                {
                    for (int j = chunkStart + k + 1; j < numSamples; ++j)
                        lastLevel = envelope.nextLevel();

                    silentToTheEnd = true;
                    break;
                }

                continue;
            }

            if ((int) position + 1 >= length)
            {
                takeEnded = true;
                break;
            }

            samples[k] = interpolate (src, position);
            amps[k] = e * level * gain;
            produced = k + 1;
            position += ratio;

            if (position >= (double) length)
            {
                takeEnded = true;
                break;
            }
        }

        if (! silentToTheEnd)
            mix (chunkStart, runStart, produced);
    }

    ampEnvelope = envelope;
    envelopeLevel = lastLevel;
    readPosition = position;
    return takeEnded;
}
} // namespace OrlindeCorvel
