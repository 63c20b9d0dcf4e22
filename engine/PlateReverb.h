#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    The instrument's plate reverb: a figure-of-eight tank after Dattorro (1997) with a predelay,
    four input diffusers, state-variable input limiters and dampers, two multi-tap early-reflection
    lines, a balance between tank and early reflections and a dry/wet mix. All lengths are set in
    seconds; the tank's lengths and taps are scaled by a size factor.

    Every line behaves as a fixed delay of its length (a length of 0 or 1 delays by one sample), and
    a tap that starts at s returns the value written (length - 1 - s) samples earlier. The lines are
    stored as power-of-two rings read behind one shared write counter, which gives exactly those
    delays with a mask instead of a wrap test per index.

    Threads: prepare, resetTank, clear and the settings run on the message thread at construction
    and on the host's thread in prepareToPlay, never while process runs; process runs on the audio
    thread and allocates nothing. Nothing is locked.
*/
class PlateReverb
{
public:
    PlateReverb();

    /** Zeroes every line, tap, filter state, smoothed value and cross-feed, restores the settings'
        construction values, then prepares. */
    void clear();

    /** Computes all lengths and taps from sampleRate and size, sizes and clears every line and
        filter state, and recomputes the filter coefficients from their stored cutoffs. Keeps the
        smoothed values, the cross-feeds and every setting. May allocate. */
    void prepare();

    /** Zeroes what the reverb is holding (every line, the predelay, the filter states and the
        cross-feed) so its tail stops at once; the settings and smoothed values stay. No allocation. */
    void silence() noexcept;

    /** size = 0.525; clears the tank's eight lines and recomputes their lengths and taps. */
    void resetTank();

    /** The instrument's fixed settings at a sample rate, applied in the instrument's order:
        rate and coefficient interval, prepare, cutoffs 0.8 and 0.9, diffusion 0.4, no predelay,
        decay 0.4, resetTank (size 0.525), late mix 0.75, output gain 1, mix 0.35, prepare. */
    void setUpForInstrument (float newSampleRate);

    /** Two channels in, two out; input and output may be the same buffers. */
    void process (const float* const* input, float* const* output, int numSamples) noexcept;

    /** True once every smoothed value and filter cutoff sits on what the settings ask for, so
        that a block of silence run now changes nothing but what the lines hold. Audio thread. */
    bool hasSettled() const noexcept;

    //==============================================================================
    float sampleRate = 44100.0f;
    int coefficientInterval = 44;
    float inputCutoff = 0.0f;
    float tankCutoff = 0.0f;
    float diffusion = 0.0f;
    float predelay = 0.0f;
    float decay = 0.0f;
    float outputGain = 1.0f;
    float mix = 1.0f;
    float lateMix = 1.0f;
    float size = 1.0f;

    /** The longest any line may be, in samples. */
    static constexpr int maxLineLength = 96000;

    /** Largest state-variable coefficient used. With q = 2 the four-pass recursion diverges above
        sqrt (8) - 2 (about 0.828), which the 16660 Hz dampers reach below about 31 kHz; 0.8 keeps
        a margin and is never reached by the processor's cutoffs at 32 kHz and above. */
    static constexpr float maxStableCoefficient = 0.8f;

    /** F = 2 sin (pi cutoff / filterRate), with the argument limited to [0, asin (0.4)] so that F
        stays within [0, maxStableCoefficient]. */
    static float filterCoefficient (float cutoffHz, float filterRate) noexcept;

    //==============================================================================
    /**
        Chamberlin state-variable low-pass, run four times per sample at four times the sample
        rate (a pre-step of the low state, three full passes and a closing band update), with 1e-25
        added to every low update to keep the states clear of denormals. The four passes are linear
        in (low, band, input), so they are composed once per coefficient change into one affine
        step; that keeps the per-sample dependency chain to a multiply and two additions.
    */
    struct Filter
    {
        float rate = 176400.0f;
        float cutoff = 1000.0f;
        float q = 2.0f;
        float coefficient = 0.0f;

        double low = 0.0, band = 0.0;

        /** Recomputes the coefficient from cutoff and rate (with the stability limit) and the
            per-sample step from it. */
        void updateCoefficients() noexcept;

        /** Copies another filter's coefficients (same cutoff, rate and q), keeping this state. */
        void copyCoefficientsFrom (const Filter& other) noexcept;

        void clearState() noexcept { low = band = 0.0; }

        float process (float x) noexcept
        {
            const double in = (double) x;
            const double newLow = lowFromLow * low + lowFromBand * band + (lowFromInput * in + lowConstant);
            const double newBand = bandFromLow * low + bandFromBand * band + (bandFromInput * in + bandConstant);
            low = newLow;
            band = newBand;
            return (float) newLow;
        }

        double lowFromLow = 1.0, lowFromBand = 0.0, lowFromInput = 0.0, lowConstant = 0.0;
        double bandFromLow = 0.0, bandFromBand = 1.0, bandFromInput = 0.0, bandConstant = 0.0;
    };

    enum LineId
    {
        inputDiffuser1 = 0,
        inputDiffuser2,
        inputDiffuser3,
        inputDiffuser4,
        leftAllpass1,
        leftDelay1,
        leftAllpass2,
        leftDelay2,
        rightAllpass1,
        rightDelay1,
        rightAllpass2,
        rightDelay2,
        leftEarly,
        rightEarly,
        predelayLine,
        numLines
    };

    /** Whether blocks in which no smoothed value moves are computed stage by stage over chunks of
        samples (vectorised) rather than sample by sample. Both give identical output; the switch
        exists so the two can be compared. */
    bool useBlockProcessing = true;

    /** A line's length (its wrap point) as prepare computed it; for the predelay line, the wrap
        point in use. */
    int getLineLength (LineId line) const noexcept;

    /** The start index of a line's tap, or -1 when the line has no such tap. */
    int getTapStart (LineId line, int tap) const noexcept;

    static constexpr int maxTaps = 6;

private:
    struct Line
    {
        std::vector<float> buffer;
        float* data = nullptr;
        std::uint32_t mask = 0;
        int length = 0;
        int delay = 1;                  // max (length, 1)
        int numTaps = 0;
        int tapStart[maxTaps] {};
        int tapDelay[maxTaps] {};       // length - 1 - start, limited to the line

        void configure (int newLength, const int* starts, int count);
        void allocateAndClear();

        float read (std::uint32_t at, int delaySamples) const noexcept
        {
            return data[(at - (std::uint32_t) delaySamples) & mask];
        }

        float tap (std::uint32_t at, int index) const noexcept { return read (at, tapDelay[index]); }
        void write (std::uint32_t at, float value) noexcept { data[at & mask] = value; }

        /** count values from ring index start on: a pointer into the ring, or into scratch when
            the window wraps. */
        const float* window (std::uint32_t start, int count, float* scratch) const noexcept;

        /** Where count values for ring index start on are to be written; commitWrite copies them
            into the ring when that was scratch. */
        float* writeTarget (std::uint32_t start, int count, float* scratch) noexcept;
        void commitWrite (std::uint32_t start, int count, const float* written) noexcept;
    };

    // Chunks of the block path; ring capacities leave room for a chunk beyond every delay, so a
    // chunk's writes never overwrite a value that one of its reads still needs.
    static constexpr int chunkSize = 256;

    void computeLayout (bool includeInputSide, bool includeTank);
    void clearFilterStates() noexcept;
    void updateShortestDelay() noexcept;
    bool isSteady (float mixTarget, float inputCutoffTarget, float tankCutoffTarget,
                   float predelayTarget, float decayTarget) const noexcept;

    void processPerSample (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
    void processSteadyBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
    void processChunk (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) noexcept;
    float* scratchBuffer (int index) noexcept { return scratch.data() + (std::size_t) index * (std::size_t) chunkSize; }

    Line lines[numLines - 1];           // every line but the predelay
    std::vector<float> predelayBuffer;
    int predelayIndex = 0;
    int predelayWrap = 0;

    Filter inputFilterLeft, inputFilterRight, damperLeft, damperRight;

    float smoothedMix = 0.0f;
    float smoothedInputCutoff = 0.0f;
    float smoothedTankCutoff = 0.0f;
    float smoothedPredelay = 0.0f;
    float smoothedDecay = 0.0f;
    float decayDiffusion = 0.0f;

    float leftToRight = 0.0f;
    float rightToLeft = 0.0f;

    int coefficientCounter = 0;
    std::uint32_t position = 0;

    int shortestDelay = 1;
    std::vector<float> scratch;
};
