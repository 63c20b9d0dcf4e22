// The reverb's block path: for blocks in which no smoothed value moves, each stage of the signal
// flow runs over a chunk of samples before the next one, so the loops over delay lines, taps and
// mixing vectorise. Every element is computed with exactly the operations of the per-sample path,
// in the same order, so both paths give identical output.

#include "engine/PlateReverb.h"
#include "engine/CpuDispatch.h"

#include <algorithm>
#include <cstring>

namespace
{
void copyFloats (float* dest, const float* source, int count) noexcept
{
    std::memcpy (dest, source, sizeof (float) * (size_t) count);
}

// v = read - g x is the all-pass output; x + g v is written back into the line.
void allpassChunk (const float* __restrict read, const float* __restrict x, float* __restrict v,
                   float* __restrict written, float g, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        v[k] = read[k] - g * x[k];
        written[k] = x[k] + g * v[k];
    }
}

void earlyWrites (const float* __restrict xL, const float* __restrict xR, float* __restrict written,
                  double fromLeft, double fromRight, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        written[k] = (float) (fromLeft * (double) xL[k] + fromRight * (double) xR[k]);
}

void earlySum (const float* __restrict p, const float* const* taps, const float* __restrict xL,
               const float* __restrict xR, double directLeft, double directRight, float* __restrict out, int count) noexcept
{
    const float* __restrict t0 = taps[0];
    const float* __restrict t1 = taps[1];
    const float* __restrict t2 = taps[2];
    const float* __restrict t3 = taps[3];
    const float* __restrict t4 = taps[4];
    const float* __restrict t5 = taps[5];

    for (int k = 0; k < count; ++k)
        out[k] = (float) ((double) p[k] + 0.6 * t0[k] + 0.4 * t1[k] + 0.3 * t2[k] + 0.3 * t3[k]
                          + 0.1 * t4[k] + 0.1 * t5[k] + 0.5 * (directLeft * (double) xL[k] + directRight * (double) xR[k]));
}

// 0.6 (a + b - c + d - e - f - g), summed in double.
void wetSum (const float* const* t, float* __restrict out, int count) noexcept
{
    const float* __restrict a = t[0];
    const float* __restrict b = t[1];
    const float* __restrict c = t[2];
    const float* __restrict d = t[3];
    const float* __restrict e = t[4];
    const float* __restrict f = t[5];
    const float* __restrict g = t[6];

    for (int k = 0; k < count; ++k)
        out[k] = (float) (0.6 * ((double) a[k] + (double) b[k] - (double) c[k] + (double) d[k]
                                 - (double) e[k] - (double) f[k] - (double) g[k]));
}

// Input and output may be the same buffer: each element is read before it is written, so only
// the other arrays are declared free of aliasing.
void outputMix (const float* dry, const float* __restrict wet, const float* __restrict early,
                float* out, float late, float earlyShare, float mix, float gain, int count) noexcept
{
    if (dry == out)
    {
        for (int k = 0; k < count; ++k)
            out[k] = (out[k] + (wet[k] * late + early[k] * earlyShare - out[k]) * mix) * gain;
    }
    else
    {
        for (int k = 0; k < count; ++k)
            out[k] = (dry[k] + (wet[k] * late + early[k] * earlyShare - dry[k]) * mix) * gain;
    }
}
} // namespace

//==============================================================================
const float* PlateReverb::Line::window (std::uint32_t start, int count, float* scratchSpace) const noexcept
{
    const auto first = start & mask;
    const auto capacity = mask + 1;

    if (first + (std::uint32_t) count <= capacity)
        return data + first;

    const auto head = (int) (capacity - first);
    copyFloats (scratchSpace, data + first, head);
    copyFloats (scratchSpace + head, data, count - head);
    return scratchSpace;
}

float* PlateReverb::Line::writeTarget (std::uint32_t start, int count, float* scratchSpace) noexcept
{
    const auto first = start & mask;
    return first + (std::uint32_t) count <= mask + 1 ? data + first : scratchSpace;
}

void PlateReverb::Line::commitWrite (std::uint32_t start, int count, const float* written) noexcept
{
    const auto first = start & mask;

    if (written == data + first)
        return;

    const auto head = std::min (count, (int) (mask + 1 - first));
    copyFloats (data + first, written, head);
    copyFloats (data, written + head, count - head);
}

//==============================================================================
void PlateReverb::processSteadyBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                      int numSamples) noexcept
{
    // A chunk never outlasts the shortest line, so the values a chunk reads from a line (and the
    // tank's cross-feed) were all written before it started.
    const int chunk = std::min (chunkSize, shortestDelay);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        processChunk (inLeft + start, inRight + start, outLeft + start, outRight + start, count);
    }

    // The coefficient counter as the per-sample path would leave it; the updates themselves
    // change nothing while the cutoffs stand still.
    if (coefficientInterval <= 0)
    {
        coefficientCounter = 1;
    }
    else
    {
        const int from = coefficientCounter >= coefficientInterval ? 0 : coefficientCounter;
        coefficientCounter = (from + numSamples - 1) % coefficientInterval + 1;
    }

    decayDiffusion = std::clamp ((float) ((double) smoothedDecay + 0.15), 0.25f, 0.5f);
}

// Wider vectors where the CPU has AVX2, chosen at load time (see CpuDispatch.h).
TUMBALO_WITH_AVX2_CLONE
void PlateReverb::processChunk (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) noexcept
{
    enum Scratch
    {
        sxL, sxR, sDampedL, sDampedR, sEarlyL, sEarlyR, sY, sA, sB, sWetL, sWetR, sWrite, firstWindow
    };

    float* const xL = scratchBuffer (sxL);
    float* const xR = scratchBuffer (sxR);
    float* const dampedL = scratchBuffer (sDampedL);
    float* const dampedR = scratchBuffer (sDampedR);
    float* const earlyOutL = scratchBuffer (sEarlyL);
    float* const earlyOutR = scratchBuffer (sEarlyR);
    float* const y = scratchBuffer (sY);
    float* const a = scratchBuffer (sA);
    float* const b = scratchBuffer (sB);
    float* const wetL = scratchBuffer (sWetL);
    float* const wetR = scratchBuffer (sWetR);
    float* const writeScratch = scratchBuffer (sWrite);
    const auto windowScratch = [this] (int i) { return scratchBuffer (firstWindow + i); };

    const std::uint32_t pos = position;
    const float decayFactor = smoothedDecay;
    const float tankDiffusion = std::clamp ((float) ((double) smoothedDecay + 0.15), 0.25f, 0.5f);
    const float inputDiffusion = diffusion;

    const auto output = [pos, count] (const Line& line, const float* scratchSpace)
    {
        return line.window (pos - (std::uint32_t) line.delay, count, const_cast<float*> (scratchSpace));
    };

    // Every line output a chunk needs lies wholly before it, so within a chunk the two tank halves
    // only meet through values already written: the delays' outputs (which the dampers and the
    // cross-feeds take) can be read up front, and all four filters run side by side.
    const float* const delayed1L = output (lines[leftDelay1], windowScratch (0));
    const float* const delayed1R = output (lines[rightDelay1], windowScratch (1));
    const float* const delayed2L = output (lines[leftDelay2], windowScratch (2));
    const float* const delayed2R = output (lines[rightDelay2], windowScratch (3));

    {
        auto inL = inputFilterLeft, inR = inputFilterRight, dampL = damperLeft, dampR = damperRight;

        for (int k = 0; k < count; ++k)
        {
            xL[k] = inL.process (inLeft[k]);
            xR[k] = inR.process (inRight[k]);
            dampedL[k] = dampL.process (delayed1L[k]);
            dampedR[k] = dampR.process (delayed1R[k]);
        }

        for (auto [filter, local] : { std::pair { &inputFilterLeft, &inL }, std::pair { &inputFilterRight, &inR },
                                      std::pair { &damperLeft, &dampL }, std::pair { &damperRight, &dampR } })
        {
            filter->low = local->low;
            filter->band = local->band;
        }
    }

    const auto write = [pos, count, writeScratch] (Line& line, auto&& produce)
    {
        float* target = line.writeTarget (pos, count, writeScratch);
        produce (target);
        line.commitWrite (pos, count, target);
    };

    // v = output - g x goes on; x + g v goes into the line.
    const auto allpass = [&] (Line& line, const float* x, float* v, float g)
    {
        const float* read = output (line, windowScratch (4));
        write (line, [&] (float* target) { allpassChunk (read, x, v, target, g, count); });
    };

    // Early reflections: the line's output and its taps after this chunk's writes.
    const auto early = [&] (Line& line, double fromLeft, double fromRight, double directLeft, double directRight, float* out)
    {
        const float* p = output (line, windowScratch (4));
        write (line, [&] (float* target) { earlyWrites (xL, xR, target, fromLeft, fromRight, count); });

        const float* taps[maxTaps];
        for (int t = 0; t < maxTaps; ++t)
            taps[t] = line.window (pos - (std::uint32_t) line.tapDelay[t], count, windowScratch (5 + t));

        earlySum (p, taps, xL, xR, directLeft, directRight, out, count);
    };

    early (lines[leftEarly], 0.5, 0.3, 0.4, 0.2, earlyOutL);
    early (lines[rightEarly], 0.3, 0.5, 0.2, 0.4, earlyOutR);

    // Predelay: a ring whose wrap point is fixed while the smoothed predelay stands still.
    {
        const int capacity = (int) predelayBuffer.size();
        float* const ring = predelayBuffer.data();
        const int wrap = smoothedPredelay > 0.0f ? (smoothedPredelay < (float) capacity ? (int) smoothedPredelay : capacity) : 0;
        int index = predelayIndex;
        int k = 0;

        // Without predelay the ring holds one value after the first sample: each sample returns
        // the one before it, which needs no round trip through memory per sample.
        if (wrap <= 1 && count > 1)
        {
            y[0] = ring[index];
            ring[index] = (float) (0.5 * (double) (xL[0] + xR[0]));
            y[1] = ring[0];

            for (k = 1; k < count - 1; ++k)
                y[k + 1] = (float) (0.5 * (double) (xL[k] + xR[k]));

            ring[0] = (float) (0.5 * (double) (xL[k] + xR[k]));
            index = 0;
            k = count;
        }

        for (; k < count; ++k)
        {
            y[k] = ring[index];
            ring[index] = (float) (0.5 * (double) (xL[k] + xR[k]));

            if (++index >= wrap || index >= capacity)
                index = 0;
        }

        predelayIndex = index;
        predelayWrap = wrap;
    }

    allpass (lines[inputDiffuser1], y, a, 0.75f);
    allpass (lines[inputDiffuser2], a, b, 0.75f);
    allpass (lines[inputDiffuser3], b, a, 0.625f);
    allpass (lines[inputDiffuser4], a, y, 0.625f);

    // One half of the tank: the input plus the other half's output of the previous sample, the
    // first all-pass into delay 1; the damped delay-1 output through the second all-pass into
    // delay 2.
    const auto half = [&] (const float* otherDelayed2, float previousCrossFeed, Line& allpass1, Line& delay1,
                           const float* damped, Line& allpass2, Line& delay2)
    {
        a[0] = y[0] + previousCrossFeed;
        for (int k = 1; k < count; ++k)
            a[k] = y[k] + otherDelayed2[k - 1] * decayFactor;

        allpass (allpass1, a, b, inputDiffusion);
        write (delay1, [&] (float* target) { copyFloats (target, b, count); });
        allpass (allpass2, damped, a, tankDiffusion);
        write (delay2, [&] (float* target) { copyFloats (target, a, count); });
    };

    half (delayed2R, rightToLeft, lines[leftAllpass1], lines[leftDelay1], dampedL, lines[leftAllpass2], lines[leftDelay2]);
    half (delayed2L, leftToRight, lines[rightAllpass1], lines[rightDelay1], dampedR, lines[rightAllpass2], lines[rightDelay2]);

    leftToRight = delayed2L[count - 1] * decayFactor;
    rightToLeft = delayed2R[count - 1] * decayFactor;

    // Taps, read after every write of the chunk.
    const auto tapWindow = [&] (LineId id, int tap, int scratchIndex)
    {
        auto& line = lines[id];
        return line.window (pos - (std::uint32_t) line.tapDelay[tap], count, windowScratch (scratchIndex));
    };

    const float* leftTaps[] = { tapWindow (rightDelay1, 0, 0), tapWindow (rightDelay1, 1, 1), tapWindow (rightAllpass2, 0, 2),
                                tapWindow (rightDelay2, 0, 3), tapWindow (leftDelay1, 0, 4), tapWindow (leftAllpass2, 0, 5),
                                tapWindow (leftDelay2, 0, 6) };
    wetSum (leftTaps, wetL, count);

    const float* rightTaps[] = { tapWindow (leftDelay1, 1, 0), tapWindow (leftDelay1, 2, 1), tapWindow (leftAllpass2, 1, 2),
                                 tapWindow (leftDelay2, 1, 3), tapWindow (rightDelay1, 2, 4), tapWindow (rightAllpass2, 1, 5),
                                 tapWindow (rightDelay2, 1, 6) };
    wetSum (rightTaps, wetR, count);

    const float late = lateMix;
    const float earlyShare = 1.0f - lateMix;
    outputMix (inLeft, wetL, earlyOutL, outLeft, late, earlyShare, smoothedMix, outputGain, count);
    outputMix (inRight, wetR, earlyOutR, outRight, late, earlyShare, smoothedMix, outputGain, count);

    position = pos + (std::uint32_t) count;
}
