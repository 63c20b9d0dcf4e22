#include "engine/PlateReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592654;
constexpr double filterDenormalGuard = 1.0e-25;

// asin (maxStableCoefficient / 2): the largest argument of the sine in the filter coefficient.
const double maxCoefficientArgument = std::asin ((double) PlateReverb::maxStableCoefficient / 2.0);

// (int) of a length or tap product, truncated, kept within 0 .. maxLineLength (also for a
// nonsensical sample rate, where the plain cast would be undefined).
int toSamples (double value) noexcept
{
    if (! (value > 0.0))
        return 0;

    return value >= (double) PlateReverb::maxLineLength ? PlateReverb::maxLineLength : (int) value;
}

std::uint32_t nextPowerOfTwo (int value) noexcept
{
    std::uint32_t result = 1;

    while (result < (std::uint32_t) value)
        result <<= 1;

    return result;
}

float allpass (float* data, std::uint32_t mask, std::uint32_t position, int delay, float x, float g) noexcept
{
    auto& slot = data[position & mask];
    const float v = data[(position - (std::uint32_t) delay) & mask] - g * x;
    slot = x + g * v;
    return v;
}
} // namespace

//==============================================================================
float PlateReverb::filterCoefficient (float cutoffHz, float filterRate) noexcept
{
    auto argument = (double) cutoffHz * pi / (double) filterRate;

    if (! (argument > 0.0))
        argument = 0.0;
    else if (argument > maxCoefficientArgument)
        argument = maxCoefficientArgument;

    return 2.0f * std::sin ((float) argument);
}

void PlateReverb::Filter::updateCoefficients() noexcept
{
    coefficient = filterCoefficient (cutoff, rate);

    const auto f = (double) coefficient;
    const auto damping = (double) q;

    // One sample of the four-pass recursion, applied to a basis of (low, band, input, guard).
    const auto step = [f, damping] (double l, double b, double x, double guard, double& lowOut, double& bandOut)
    {
        l = f * b + guard + l;

        for (int pass = 0; pass < 3; ++pass)
        {
            b = (x - l - damping * b) * f + b;
            l = f * b + guard + l;
        }

        const double high = x - l - damping * b;
        b = b + f * high;
        lowOut = l;
        bandOut = b;
    };

    step (1.0, 0.0, 0.0, 0.0, lowFromLow, bandFromLow);
    step (0.0, 1.0, 0.0, 0.0, lowFromBand, bandFromBand);
    step (0.0, 0.0, 1.0, 0.0, lowFromInput, bandFromInput);
    step (0.0, 0.0, 0.0, filterDenormalGuard, lowConstant, bandConstant);
}

void PlateReverb::Filter::copyCoefficientsFrom (const Filter& other) noexcept
{
    rate = other.rate;
    cutoff = other.cutoff;
    q = other.q;
    coefficient = other.coefficient;
    lowFromLow = other.lowFromLow;
    lowFromBand = other.lowFromBand;
    lowFromInput = other.lowFromInput;
    lowConstant = other.lowConstant;
    bandFromLow = other.bandFromLow;
    bandFromBand = other.bandFromBand;
    bandFromInput = other.bandFromInput;
    bandConstant = other.bandConstant;
}

//==============================================================================
void PlateReverb::Line::configure (int newLength, const int* starts, int count)
{
    length = std::clamp (newLength, 0, maxLineLength);
    delay = std::max (length, 1);
    numTaps = std::clamp (count, 0, maxTaps);

    for (int i = 0; i < numTaps; ++i)
    {
        tapStart[i] = starts[i];
        // A start beyond the line (possible only once lengths are clamped at extreme rates) would
        // read outside it; the tap is kept inside the line instead.
        tapDelay[i] = std::clamp (length - 1 - starts[i], 0, std::max (length - 1, 0));
    }
}

void PlateReverb::Line::allocateAndClear()
{
    const auto capacity = nextPowerOfTwo (delay + chunkSize);
    buffer.assign (capacity, 0.0f);
    data = buffer.data();
    mask = capacity - 1;
}

//==============================================================================
PlateReverb::PlateReverb()
{
    clear();
}

void PlateReverb::clear()
{
    for (auto* filter : { &inputFilterLeft, &inputFilterRight, &damperLeft, &damperRight })
    {
        *filter = Filter();
        filter->rate = 176400.0f;
        filter->cutoff = 1000.0f;
        filter->q = 2.0f;
    }

    smoothedMix = smoothedInputCutoff = smoothedTankCutoff = smoothedPredelay = smoothedDecay = 0.0f;
    decayDiffusion = 0.0f;
    leftToRight = rightToLeft = 0.0f;

    sampleRate = 44100.0f;
    coefficientInterval = 44;
    inputCutoff = tankCutoff = diffusion = predelay = decay = 0.0f;
    outputGain = 1.0f;
    mix = 1.0f;
    lateMix = 1.0f;
    size = 1.0f;

    prepare();
}

void PlateReverb::silence() noexcept
{
    for (auto& line : lines)
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);

    std::fill (predelayBuffer.begin(), predelayBuffer.end(), 0.0f);
    clearFilterStates();
    leftToRight = rightToLeft = 0.0f;
}

void PlateReverb::computeLayout (bool includeInputSide, bool includeTank)
{
    const auto rate = (double) sampleRate;
    const auto s = [rate] (double seconds) { return toSamples (seconds * rate); };
    const auto t = [rate, this] (double seconds) { return toSamples (seconds * rate * (double) size); };

    if (includeInputSide)
    {
        lines[inputDiffuser1].configure (s (0.0048), nullptr, 0);
        lines[inputDiffuser2].configure (s (0.0036), nullptr, 0);
        lines[inputDiffuser3].configure (s (0.0127), nullptr, 0);
        lines[inputDiffuser4].configure (s (0.0093), nullptr, 0);

        const int leftEarlyTaps[] = { s (0.0219), s (0.0354), s (0.0389), s (0.0414), s (0.0692), 0 };
        const int rightEarlyTaps[] = { s (0.011), s (0.0182), s (0.0189), s (0.0213), s (0.0431), 0 };
        lines[leftEarly].configure (s (0.089), leftEarlyTaps, 6);
        lines[rightEarly].configure (s (0.069), rightEarlyTaps, 6);
    }

    if (includeTank)
    {
        const int leftDelay1Taps[] = { t (0.067), t (0.011), t (0.121) };
        const int leftAllpass2Taps[] = { t (0.006), t (0.041) };
        const int leftDelay2Taps[] = { t (0.036), t (0.089) };
        const int rightDelay1Taps[] = { t (0.0089), t (0.099), 0 };
        const int rightAllpass2Taps[] = { t (0.031), t (0.011) };
        const int rightDelay2Taps[] = { t (0.067), t (0.0041) };

        lines[leftAllpass1].configure (t (0.02), nullptr, 0);
        lines[leftDelay1].configure (t (0.15), leftDelay1Taps, 3);
        lines[leftAllpass2].configure (t (0.06), leftAllpass2Taps, 2);
        lines[leftDelay2].configure (t (0.12), leftDelay2Taps, 2);
        lines[rightAllpass1].configure (t (0.03), nullptr, 0);
        lines[rightDelay1].configure (t (0.14), rightDelay1Taps, 3);
        lines[rightAllpass2].configure (t (0.089), rightAllpass2Taps, 2);
        lines[rightDelay2].configure (t (0.11), rightDelay2Taps, 2);
    }
}

void PlateReverb::clearFilterStates() noexcept
{
    inputFilterLeft.clearState();
    inputFilterRight.clearState();
    damperLeft.clearState();
    damperRight.clearState();
}

void PlateReverb::prepare()
{
    computeLayout (true, true);

    for (auto& line : lines)
        line.allocateAndClear();

    // The predelay's wrap point follows the smoothed predelay, up to 200 ms.
    const auto predelayCapacity = std::max (1, std::min (toSamples (0.2 * (double) sampleRate) + 1, maxLineLength));
    predelayBuffer.assign ((size_t) predelayCapacity, 0.0f);
    predelayIndex = 0;
    predelayWrap = 0;

    clearFilterStates();

    for (auto* filter : { &inputFilterLeft, &inputFilterRight, &damperLeft, &damperRight })
    {
        filter->rate = 4.0f * sampleRate;
        filter->updateCoefficients();
    }

    coefficientCounter = 0;
    position = 0;

    updateShortestDelay();
    scratch.assign ((size_t) chunkSize * 24, 0.0f);
}

void PlateReverb::updateShortestDelay() noexcept
{
    shortestDelay = maxLineLength;

    for (const auto& line : lines)
        shortestDelay = std::min (shortestDelay, line.delay);
}

void PlateReverb::resetTank()
{
    size = 0.525f;
    computeLayout (false, true);

    for (auto id : { leftAllpass1, leftDelay1, leftAllpass2, leftDelay2,
                     rightAllpass1, rightDelay1, rightAllpass2, rightDelay2 })
        lines[id].allocateAndClear();

    updateShortestDelay();
}

void PlateReverb::setUpForInstrument (float newSampleRate)
{
    sampleRate = newSampleRate;
    coefficientInterval = (int) (sampleRate / 1000.0f);
    prepare();
    inputCutoff = 0.8f;
    tankCutoff = 0.9f;
    diffusion = 0.4f;
    predelay = 0.0f;
    decay = 0.4f;
    resetTank();
    lateMix = 0.75f;
    outputGain = 1.0f;
    mix = 0.35f;
    prepare();
}

int PlateReverb::getLineLength (LineId line) const noexcept
{
    if (line == predelayLine)
        return predelayWrap;

    return line >= 0 && line < predelayLine ? lines[line].length : 0;
}

int PlateReverb::getTapStart (LineId line, int tap) const noexcept
{
    if (line < 0 || line >= predelayLine || tap < 0 || tap >= lines[line].numTaps)
        return -1;

    return lines[line].tapStart[tap];
}

//==============================================================================
void PlateReverb::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    if (numSamples < 1 || input == nullptr || output == nullptr)
        return;

    const auto mixTarget = mix;
    const auto inputCutoffTarget = (float) ((double) inputCutoff * 18400.0 + 100.0);
    const auto tankCutoffTarget = (float) ((double) tankCutoff * 18400.0 + 100.0);
    const auto predelayTarget = 200.0f * predelay * (sampleRate / 1000.0f);
    const auto decayTarget = (float) ((double) (decay * 0.7995f) + 0.005);

    // Once every smoothed value sits on its target the per-sample smoothing and the coefficient
    // updates change nothing, and the block can be computed stage by stage.
    if (useBlockProcessing && shortestDelay >= 16
        && isSteady (mixTarget, inputCutoffTarget, tankCutoffTarget, predelayTarget, decayTarget))
        processSteadyBlock (input[0], input[1], output[0], output[1], numSamples);
    else
        processPerSample (input[0], input[1], output[0], output[1], numSamples);
}

bool PlateReverb::hasSettled() const noexcept
{
    return isSteady (mix, (float) ((double) inputCutoff * 18400.0 + 100.0), (float) ((double) tankCutoff * 18400.0 + 100.0),
                     200.0f * predelay * (sampleRate / 1000.0f), (float) ((double) (decay * 0.7995f) + 0.005));
}

bool PlateReverb::isSteady (float mixTarget, float inputCutoffTarget, float tankCutoffTarget,
                            float predelayTarget, float decayTarget) const noexcept
{
    return smoothedMix == mixTarget && smoothedInputCutoff == inputCutoffTarget
           && smoothedTankCutoff == tankCutoffTarget && smoothedPredelay == predelayTarget
           && smoothedDecay == decayTarget
           && inputFilterLeft.cutoff == inputCutoffTarget && damperLeft.cutoff == tankCutoffTarget;
}

void PlateReverb::processPerSample (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                    int numSamples) noexcept
{
    // Each smoothed value moves linearly over the block and sits on its target at the last sample.
    const auto count = (float) numSamples;
    const float mixTarget = mix;
    const auto inputCutoffTarget = (float) ((double) inputCutoff * 18400.0 + 100.0);
    const auto tankCutoffTarget = (float) ((double) tankCutoff * 18400.0 + 100.0);
    const float predelayTarget = 200.0f * predelay * (sampleRate / 1000.0f);
    const auto decayTarget = (float) ((double) (decay * 0.7995f) + 0.005);

    const float mixStep = (mixTarget - smoothedMix) / count;
    const float inputCutoffStep = (inputCutoffTarget - smoothedInputCutoff) / count;
    const float tankCutoffStep = (tankCutoffTarget - smoothedTankCutoff) / count;
    const float predelayStep = (predelayTarget - smoothedPredelay) / count;
    const float decayStep = (decayTarget - smoothedDecay) / count;

    const int predelayCapacity = (int) predelayBuffer.size();
    float* const predelayData = predelayBuffer.data();

    auto& diffuser1 = lines[inputDiffuser1];
    auto& diffuser2 = lines[inputDiffuser2];
    auto& diffuser3 = lines[inputDiffuser3];
    auto& diffuser4 = lines[inputDiffuser4];
    auto& earlyL = lines[leftEarly];
    auto& earlyR = lines[rightEarly];
    auto& lAp1 = lines[leftAllpass1];
    auto& lDel1 = lines[leftDelay1];
    auto& lAp2 = lines[leftAllpass2];
    auto& lDel2 = lines[leftDelay2];
    auto& rAp1 = lines[rightAllpass1];
    auto& rDel1 = lines[rightDelay1];
    auto& rAp2 = lines[rightAllpass2];
    auto& rDel2 = lines[rightDelay2];

    const float late = lateMix;
    const float early = 1.0f - lateMix;
    const float gain = outputGain;
    const float inputDiffusion = diffusion;

    for (int j = 0; j < numSamples; ++j)
    {
        const float dryL = inLeft[j];
        const float dryR = inRight[j];

        if (j == numSamples - 1)
        {
            smoothedMix = mixTarget;
            smoothedInputCutoff = inputCutoffTarget;
            smoothedTankCutoff = tankCutoffTarget;
            smoothedPredelay = predelayTarget;
            smoothedDecay = decayTarget;
        }
        else
        {
            smoothedMix += mixStep;
            smoothedInputCutoff += inputCutoffStep;
            smoothedTankCutoff += tankCutoffStep;
            smoothedPredelay += predelayStep;
            smoothedDecay += decayStep;
        }

        if (coefficientCounter >= coefficientInterval)
        {
            // Both input filters share one cutoff and rate, as do both dampers; an unchanged
            // cutoff gives unchanged coefficients, so the sine is only taken while one moves.
            if (inputFilterLeft.cutoff != smoothedInputCutoff)
            {
                inputFilterLeft.cutoff = smoothedInputCutoff;
                inputFilterLeft.updateCoefficients();
                inputFilterRight.copyCoefficientsFrom (inputFilterLeft);
            }

            if (damperLeft.cutoff != smoothedTankCutoff)
            {
                damperLeft.cutoff = smoothedTankCutoff;
                damperLeft.updateCoefficients();
                damperRight.copyCoefficientsFrom (damperLeft);
            }

            coefficientCounter = 0;
        }

        ++coefficientCounter;

        decayDiffusion = std::clamp ((float) ((double) smoothedDecay + 0.15), 0.25f, 0.5f);

        const float xL = inputFilterLeft.process (dryL);
        const float xR = inputFilterRight.process (dryR);

        // Early reflections: the line's output before this sample's write, plus its taps after it.
        const auto earlyReflection = [&] (Line& line, double fromLeft, double fromRight, double directLeft, double directRight)
        {
            const float p = line.read (position, line.delay);
            line.write (position, (float) (fromLeft * (double) xL + fromRight * (double) xR));
            return (float) ((double) p + 0.6 * line.tap (position, 0) + 0.4 * line.tap (position, 1)
                            + 0.3 * line.tap (position, 2) + 0.3 * line.tap (position, 3)
                            + 0.1 * line.tap (position, 4) + 0.1 * line.tap (position, 5)
                            + 0.5 * (directLeft * (double) xL + directRight * (double) xR));
        };

        const float earlyLeft = earlyReflection (earlyL, 0.5, 0.3, 0.4, 0.2);
        const float earlyRight = earlyReflection (earlyR, 0.3, 0.5, 0.2, 0.4);

        // Predelay: a ring whose wrap point follows the smoothed predelay.
        predelayWrap = smoothedPredelay > 0.0f ? (smoothedPredelay < (float) predelayCapacity ? (int) smoothedPredelay
                                                                                             : predelayCapacity)
                                               : 0;
        float y = predelayData[predelayIndex];
        predelayData[predelayIndex] = (float) (0.5 * (double) (xL + xR));

        if (++predelayIndex >= predelayWrap || predelayIndex >= predelayCapacity)
            predelayIndex = 0;

        y = allpass (diffuser1.data, diffuser1.mask, position, diffuser1.delay, y, 0.75f);
        y = allpass (diffuser2.data, diffuser2.mask, position, diffuser2.delay, y, 0.75f);
        y = allpass (diffuser3.data, diffuser3.mask, position, diffuser3.delay, y, 0.625f);
        y = allpass (diffuser4.data, diffuser4.mask, position, diffuser4.delay, y, 0.625f);

        // One half of the tank: the first all-pass into delay 1, whose output goes through the
        // damper and the second all-pass into delay 2; returns delay 2's output.
        const auto half = [&] (float input, Line& allpass1, Line& delay1, Filter& damper, Line& allpass2, Line& delay2)
        {
            float v = allpass (allpass1.data, allpass1.mask, position, allpass1.delay, input, inputDiffusion);
            const float delayed1 = delay1.read (position, delay1.delay);
            delay1.write (position, v);
            v = damper.process (delayed1);
            v = allpass (allpass2.data, allpass2.mask, position, allpass2.delay, v, decayDiffusion);
            const float delayed2 = delay2.read (position, delay2.delay);
            delay2.write (position, v);
            return delayed2;
        };

        // The right half takes the left half's output of the previous sample, and vice versa.
        const float leftDelayed2 = half (y + rightToLeft, lAp1, lDel1, damperLeft, lAp2, lDel2);
        const float rightDelayed2 = half (y + leftToRight, rAp1, rDel1, damperRight, rAp2, rDel2);

        leftToRight = leftDelayed2 * smoothedDecay;
        rightToLeft = rightDelayed2 * smoothedDecay;

        const auto wetL = (float) (0.6 * ((double) rDel1.tap (position, 0) + (double) rDel1.tap (position, 1)
                                          - (double) rAp2.tap (position, 0) + (double) rDel2.tap (position, 0)
                                          - (double) lDel1.tap (position, 0) - (double) lAp2.tap (position, 0)
                                          - (double) lDel2.tap (position, 0)));
        const auto wetR = (float) (0.6 * ((double) lDel1.tap (position, 1) + (double) lDel1.tap (position, 2)
                                          - (double) lAp2.tap (position, 1) + (double) lDel2.tap (position, 1)
                                          - (double) rDel1.tap (position, 2) - (double) rAp2.tap (position, 1)
                                          - (double) rDel2.tap (position, 1)));

        outLeft[j] = (dryL + (wetL * late + earlyLeft * early - dryL) * smoothedMix) * gain;
        outRight[j] = (dryR + (wetR * late + earlyRight * early - dryR) * smoothedMix) * gain;

        ++position;
    }
}
