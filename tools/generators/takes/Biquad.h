#pragma once

namespace tumbalo::takes
{
/** A second-order section (direct form I) with the usual audio-cookbook designs. */
class Biquad
{
public:
    static Biquad lowPass (double sampleRate, double frequency, double q);
    static Biquad highPass (double sampleRate, double frequency, double q);
    /** Band pass with 0 dB gain at the centre. */
    static Biquad bandPass (double sampleRate, double frequency, double q);

    double process (double x);
    void reset();

private:
    Biquad (double b0, double b1, double b2, double a0, double a1, double a2);

    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};
} // namespace tumbalo::takes
