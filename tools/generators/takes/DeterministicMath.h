#pragma once

// The takes must come out byte-identical on every machine and C library, so the generator never
// calls the library's transcendental functions (their last bit may differ between versions).
// These use only +, -, *, / and exact power-of-two scaling, which IEEE 754 rounds the same way
// everywhere.
namespace tumbalo::takes
{
constexpr double pi = 3.14159265358979323846;

/** e^x. */
double detExp (double x);

/** sin (2 pi * cycles): phases are kept in cycles so they never grow large. */
double sinCycles (double cycles);

/** cos (2 pi * cycles). */
double cosCycles (double cycles);

/** Hyperbolic tangent. */
double detTanh (double x);

/** 10^(dB / 20). */
double decibelsToGain (double dB);
} // namespace tumbalo::takes
