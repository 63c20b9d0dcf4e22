#include "engine/ClapVoice.h"

#include "engine/ClapSound.h"
#include "engine/CpuDispatch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>

namespace OrlindeCorvel
{
namespace
{
constexpr float silentLevel = 1.0e-6f;
} // namespace

void ClapVoice::applyEnvelopeSettings (AdsrEnvelope& envelope, double sampleRate) noexcept
{
    // The lengths are 44100 Hz samples; 44100 itself keeps them exactly.
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto scaled = [rate] (double samplesAt44100) { return (float) (samplesAt44100 * rate / 44100.0); };

    envelope.setAttackOvershoot (0.0001f);
    envelope.setDecayOvershoot (0.0001f);
    envelope.setAttackSamples (0.0f);
    envelope.setDecaySamples (scaled (1.0));
    envelope.setSustainLevel (1.0f);
    envelope.setReleaseSamples (scaled (220500.0));
}

//==============================================================================
ClapVoice::ReleaseCurve::ReleaseCurve (const AdsrEnvelope& settings)
    : coefficient (settings.releaseCoefficient),
      base (settings.releaseBase)
{
    AdsrEnvelope envelope = settings;
    envelope.currentLevel = 1.0f;
    envelope.stage = AdsrEnvelope::release;

    levels.reserve ((size_t) settings.releaseSamples + 1);

    for (float e = envelope.nextLevel(); e > silentLevel; e = envelope.nextLevel())
        levels.push_back (e);
}

const float* ClapVoice::ReleaseCurve::levelsAfter (float currentLevel, float releaseCoefficient, float releaseBase,
                                                   int& count, size_t& hint) const noexcept
{
    if (releaseCoefficient != coefficient || releaseBase != base || levels.empty())
        return nullptr;

    size_t next;

    if (currentLevel == 1.0f)
    {
        next = 0;
    }
    else if (hint > 0 && hint <= levels.size() && levels[hint - 1] == currentLevel)
    {
        // The levels fall strictly, so this is the one match the search would find.
        next = hint;
    }
    else
    {
        // The levels fall strictly, so an exact match is found by bisection.
        const auto found = std::lower_bound (levels.begin(), levels.end(), currentLevel, std::greater<float>());

        if (found == levels.end() || *found != currentLevel)
            return nullptr;

        next = (size_t) (found - levels.begin()) + 1;
    }

    count = (int) juce::jmin ((size_t) count, levels.size() - next);
    hint = next + (size_t) count;
    return levels.data() + next;
}

std::shared_ptr<const ClapVoice::ReleaseCurve> ClapVoice::releaseCurveForRate (double rate)
{
    // One curve per rate in use, shared by all voices (a few megabytes at the highest rates);
    // a rate no voice uses any more lets its curve go.
    static std::mutex cacheLock;
    static std::vector<std::pair<double, std::weak_ptr<const ReleaseCurve>>> cache;

    const std::lock_guard<std::mutex> guard (cacheLock);

    for (auto& [cachedRate, weak] : cache)
        if (cachedRate == rate)
            if (auto curve = weak.lock())
                return curve;

    AdsrEnvelope envelope;
    applyEnvelopeSettings (envelope, rate);
    auto curve = std::make_shared<const ReleaseCurve> (envelope);

    cache.erase (std::remove_if (cache.begin(), cache.end(), [rate] (const auto& entry)
                                 { return entry.first == rate || entry.second.expired(); }),
                 cache.end());
    cache.emplace_back (rate, curve);
    return curve;
}

//==============================================================================
ClapVoice::ClapVoice()
{
    applyEnvelopeSettings (ampEnvelope);
    fadeLength = juce::jmax (1, (int) (fadeSeconds * playbackSampleRate));
}

ClapVoice::~ClapVoice() = default;

bool ClapVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<ClapSound*> (sound) != nullptr;
}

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

float ClapVoice::interpolate (const float* src, double position) noexcept
{
    const int i = (int) position;
    const float f = (float) (position - (double) i);
    return (float) ((double) src[i + 1] * (double) f + (double) src[i] * (double) (1.0f - f));
}

float ClapVoice::detunedNote() noexcept
{
    const float note = (float) noteNumber + pitchOffset.load (std::memory_order_relaxed);
    const float r = voiceRandom.nextFloat();
    float t = note + (2.0f * r - 1.0f) * 0.02f;

    if (t <= 0.0f)
        t = 1.0f;
    else if (t >= 127.0f)
        t = 127.0f;

    return t;
}

double ClapVoice::pitchRatioForNote (float t) const noexcept
{
    return std::pow (2.0, ((double) t - (double) rootNote) / 12.0) * sourceSampleRate / playbackSampleRate;
}

void ClapVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound* sound, int)
{
    // Ramps glide only across sound that is playing: a voice that starts from silence plays its
    // attack at the present settings, whatever changed while it was quiet.
    const bool rampsAreAudible = std::exchange (restartedWhileSounding, false) || isSounding();
    gainRamp.applyRequestedTarget();
    panRamp.applyRequestedTarget();

    if (! rampsAreAudible)
    {
        gainRamp.snapToTarget();
        panRamp.snapToTarget();
    }

    noteNumber = midiNoteNumber;
    playingSound = dynamic_cast<ClapSound*> (sound);

    if (playingSound != nullptr)
    {
        rootNote = playingSound->rootNote.load (std::memory_order_relaxed);
        sourceSampleRate = playingSound->sourceSampleRate;
    }

    hitLevel = 0.89f;
    const float r1 = voiceRandom.nextFloat();
    hitLevel = (float) ((double) hitLevel + (double) (r1 * randomLevelAmount) * 0.42);

    ampEnvelope.startAttack();
    readPosition = 0.0;
    pitchRatio = pitchRatioForNote (detunedNote());
}

void ClapVoice::stopNote (float, bool allowTailOff)
{
    // JUCE asks for a hard stop only when it steals the voice for the next hit: the old hit ends
    // with the short fade instead of a cut, and the voice is free for the new one.
    if (! allowTailOff && isSounding())
    {
        restartedWhileSounding = true;
        fadeOutNow();
        return;
    }

    // Otherwise always a tail-off; the voice frees itself in renderNextBlock once the release
    // has died away.
    ampEnvelope.startRelease();
    tailingOff = true;
}

bool ClapVoice::isSounding() const noexcept
{
    return playingSound != nullptr && envelopeLevel > silentLevel && ampEnvelope.stage != AdsrEnvelope::idle
           && (int) readPosition + 1 < playingSound->sampleLength;
}

bool ClapVoice::isFading() const noexcept
{
    for (const auto& fade : fades)
        if (fade.remaining > 0)
            return true;

    return false;
}

void ClapVoice::beginFade() noexcept
{
    if (! isSounding())
        return;

    // A free slot, or else the one closest to its end.
    auto* slot = &fades[0];

    for (auto& fade : fades)
        if (fade.remaining < slot->remaining)
            slot = &fade;

    const float gain = gainRamp.isRamping() ? gainRamp.currentValue : gainRamp.targetValue;
    const float pan = panRamp.isRamping() ? panRamp.currentValue : panRamp.targetValue;
    const auto a = (float) ((double) pan * 0.78539816339745);

    slot->soundHolder = getCurrentlyPlayingSound();
    slot->sound = playingSound;
    slot->position = readPosition;
    slot->ratio = pitchRatio;
    slot->amp = envelopeLevel * hitLevel * gain;
    slot->leftGain = approximateSine (1.5707964f + a);
    slot->rightGain = approximateSine (a);
    slot->remaining = fadeLength;
}

void ClapVoice::freeVoiceNow() noexcept
{
    if (getCurrentlyPlayingSound() != nullptr || getCurrentlyPlayingNote() >= 0)
        clearCurrentNote();

    playingSound = nullptr;
    tailingOff = false;
    ampEnvelope.stage = AdsrEnvelope::idle;
    ampEnvelope.currentLevel = 0.0f;
    envelopeLevel = 0.0f;
}

void ClapVoice::fadeOutNow() noexcept
{
    beginFade();
    freeVoiceNow();
}

void ClapVoice::silenceNow() noexcept
{
    for (auto& fade : fades)
    {
        fade.remaining = 0;
        fade.sound = nullptr;
        fade.soundHolder = nullptr;
    }

    freeVoiceNow();
    restartedWhileSounding = false;

    gainRamp.applyRequestedTarget();
    gainRamp.snapToTarget();
    panRamp.applyRequestedTarget();
    panRamp.snapToTarget();
}

void ClapVoice::renderFades (float* left, float* right, int numSamples) noexcept
{
    const float scale = 1.0f / (float) (fadeLength + 1);

    for (auto& fade : fades)
    {
        if (fade.remaining <= 0)
            continue;

        const int length = fade.sound != nullptr ? fade.sound->sampleLength : 0;
        const float* src = fade.sound != nullptr && fade.sound->sampleData.getNumChannels() > 0
                               ? fade.sound->sampleData.getReadPointer (0) : nullptr;
        int j = 0;

        for (; j < numSamples && fade.remaining > 0 && src != nullptr; ++j)
        {
            if ((int) fade.position + 1 >= length)
            {
                fade.remaining = 0;
                break;
            }

            const float s = interpolate (src, fade.position);
            const float amp = fade.amp * ((float) fade.remaining * scale);

            left[j] += fade.leftGain * amp * s;

            if (right != nullptr)
                right[j] += fade.rightGain * amp * s;

            fade.position += fade.ratio;
            --fade.remaining;
        }

        if (src == nullptr)
            fade.remaining = 0;

        if (fade.remaining <= 0)
        {
            fade.remaining = 0;
            fade.sound = nullptr;
            fade.soundHolder = nullptr;
        }
    }
}

void ClapVoice::renderFadesOnly (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) noexcept
{
    if (! isFading() || outputBuffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    renderFades (outputBuffer.getWritePointer (0, startSample),
                 outputBuffer.getNumChannels() == 2 ? outputBuffer.getWritePointer (1, startSample) : nullptr,
                 numSamples);
}

void ClapVoice::pitchWheelMoved (int) {}
void ClapVoice::controllerMoved (int, int) {}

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

void ClapVoice::setCurrentPlaybackSampleRate (double newRate)
{
    const double rate = newRate > 0.0 ? newRate : 44100.0;
    const int steps = LinearRamp::stepsForRate (rate);

    // The stored curve waits for a real rate: a synthesiser tells its voices 0 when they are added,
    // and a host gives the rate it plays at when it prepares. Until then the recursion gives the
    // same levels.
    if (rate != playbackSampleRate || (releaseCurve == nullptr && newRate > 0.0))
    {
        releaseCurve = newRate > 0.0 ? releaseCurveForRate (rate) : nullptr;
        releaseCurveHint = 0;
        applyEnvelopeSettings (ampEnvelope, rate);
        fadeLength = juce::jmax (1, (int) (fadeSeconds * rate));
    }

    gainRamp.applyRequestedTarget();
    gainRamp.reset (rate, steps);
    panRamp.applyRequestedTarget();
    panRamp.reset (rate, steps);
    playbackSampleRate = rate;
}

void ClapVoice::setGain (float gain) noexcept
{
    gainRamp.requestTarget (gain);
}

void ClapVoice::setPan (float normalisedPan) noexcept
{
    panRamp.requestTarget (2.0f * normalisedPan);
}

void ClapVoice::setPitch (float normalisedPitch) noexcept
{
    pitchOffset.store (24.0f * normalisedPitch - 12.0f, std::memory_order_relaxed);
    pitchChangePending.store (true, std::memory_order_release);
}
} // namespace OrlindeCorvel
