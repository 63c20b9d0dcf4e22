#pragma once

#include <array>

/** The six instruments, always in this order: parameters, synthesisers, tracks, notes and keys follow it. */
enum class Instrument : int
{
    BassDrum = 0,
    CongaLow,
    CongaHigh,
    Bongo,
    Claves,
    Maracas
};

constexpr int numInstruments = 6;

/** Display names in instrument order, as the parameters and the editor write them. */
const std::array<const char*, numInstruments>& instrumentNames() noexcept;
