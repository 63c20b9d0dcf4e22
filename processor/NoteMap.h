#pragma once

#include <array>

/**
    The notes a new instance answers until the user maps others: each instrument's, in instrument
    order, then the sequencer's start and stop notes; and the product-settings keys the user's own
    map is stored under, in the same order (the order the settings window lists them in).
*/
struct NoteMap
{
    static constexpr int numInstruments = 6;
    static constexpr int startSlot = 6;
    static constexpr int stopSlot = 7;
    static constexpr int numSlots = 8;

    static constexpr std::array<int, numSlots> defaults { 60, 62, 64, 65, 67, 69, 72, 74 };
    static constexpr std::array<const char*, numSlots> settingKeys { "BassDrumNote", "CongaLowNote", "CongaHighNote", "BongoNote",
                                                                     "ClavesNote",   "MaracasNote",  "StartNote",     "StopNote" };

    /** The instruments' part of defaults. */
    static constexpr std::array<int, numInstruments> instrumentDefaults()
    {
        std::array<int, numInstruments> notes {};
        for (size_t i = 0; i < notes.size(); ++i)
            notes[i] = defaults[i];
        return notes;
    }
};
