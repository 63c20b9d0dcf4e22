#include "engine/Instrument.h"

const std::array<const char*, numInstruments>& instrumentNames() noexcept
{
    static constexpr std::array<const char*, numInstruments> names {
        "Bass Drum", "Conga Low", "Conga High", "Bongo", "Claves", "Maracas"
    };
    return names;
}
