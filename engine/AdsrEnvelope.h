#pragma once

/**
    Exponential attack-decay-sustain-release envelope.

    Each stage is a one-pole recursion towards a target that lies beyond the stage's end level by
    an overshoot ratio, so a stage of n samples reaches its end level in exactly n samples. The
    per-sample step is one multiply-add and a compare; expf and logf run only in the setters.

    Threads: a plain record owned by one voice; set up on the message thread before audio runs,
    then used only on the audio thread.
*/
class AdsrEnvelope
{
public:
    enum Stage : int
    {
        idle = 0,
        attack,
        decay,
        sustain,
        release
    };

    AdsrEnvelope() noexcept;

    void setAttackSamples (float numSamples) noexcept;
    void setDecaySamples (float numSamples) noexcept;
    void setReleaseSamples (float numSamples) noexcept;
    void setSustainLevel (float level) noexcept;

    /** Does not recompute the attack coefficient: set the overshoot before the attack length. */
    void setAttackOvershoot (float ratio) noexcept;

    /** Does not recompute the decay and release coefficients: set it before those lengths. */
    void setDecayOvershoot (float ratio) noexcept;

    void startAttack() noexcept
    {
        currentLevel = 0.0f;
        stage = attack;
    }

    void startRelease() noexcept
    {
        if (stage != idle)
            stage = release;
    }

    float nextLevel() noexcept
    {
        switch (stage)
        {
            case attack:
                currentLevel = currentLevel * attackCoefficient + attackBase;

                if (currentLevel >= 1.0f)
                {
                    currentLevel = 1.0f;
                    stage = decay;
                }
                break;

            case decay:
                currentLevel = currentLevel * decayCoefficient + decayBase;

                if (currentLevel <= sustainLevel)
                {
                    currentLevel = sustainLevel;
                    stage = sustain;
                }
                break;

            case release:
                currentLevel = currentLevel * releaseCoefficient + releaseBase;

                if (currentLevel <= 0.0f)
                {
                    currentLevel = 0.0f;
                    stage = idle;
                }
                break;

            case idle:
            case sustain:
            default:
                break;
        }

        return currentLevel;
    }

    /** expf (-logf ((1 + ratio) / ratio) / numSamples): 0 for a length of 0, so the stage ends on
        its first sample. */
    static float coefficientFor (float numSamples, float ratio) noexcept;

    int stage = idle;
    float currentLevel = 0.0f;
    float attackSamples = 1.0f, decaySamples = 1.0f, releaseSamples = 1.0f;
    float attackCoefficient = 0.0f, decayCoefficient = 0.0f, releaseCoefficient = 0.0f;
    float attackBase = 0.0f, decayBase = 0.0f, releaseBase = 0.0f;
    float sustainLevel = 1.0f;
    float attackOvershoot = 0.01f;
    float decayOvershoot = 0.0001f;
};
