#pragma once

#include "BinaryData.h"

#include <array>

/**
    Where the pictures without resource names of their own are embedded: the image store's 36
    slots, the step grid's four step images and the step-count rail's numbers and play indicator.
    The pictures are drawn at build time by tools/generators/artwork.
*/
namespace tumbalo::artwork
{
struct EmbeddedImage
{
    const char* data;
    int size;
};

/** The shared image store's slots: 0 the window background; 1 to 18 the Volume, Pan and Pitch
    filmstrips of each instrument in instrument order; 19 to 21 Drive, Reverb and Master Gain; 22 to
    35 the down and normal images of the power switch, the play switch and the mute, solo,
    randomize, random-every-cycle and clear buttons. */
inline const std::array<EmbeddedImage, 36>& storeSlots()
{
    static const std::array<EmbeddedImage, 36> slots { {
        { BinaryData::background_new_png, BinaryData::background_new_pngSize },
        { BinaryData::knob_bassdrum_volume_png, BinaryData::knob_bassdrum_volume_pngSize },
        { BinaryData::knob_bassdrum_pan_png, BinaryData::knob_bassdrum_pan_pngSize },
        { BinaryData::knob_bassdrum_pitch_png, BinaryData::knob_bassdrum_pitch_pngSize },
        { BinaryData::knob_congalow_volume_png, BinaryData::knob_congalow_volume_pngSize },
        { BinaryData::knob_congalow_pan_png, BinaryData::knob_congalow_pan_pngSize },
        { BinaryData::knob_congalow_pitch_png, BinaryData::knob_congalow_pitch_pngSize },
        { BinaryData::knob_congahigh_volume_png, BinaryData::knob_congahigh_volume_pngSize },
        { BinaryData::knob_congahigh_pan_png, BinaryData::knob_congahigh_pan_pngSize },
        { BinaryData::knob_congahigh_pitch_png, BinaryData::knob_congahigh_pitch_pngSize },
        { BinaryData::knob_bongo_volume_png, BinaryData::knob_bongo_volume_pngSize },
        { BinaryData::knob_bongo_pan_png, BinaryData::knob_bongo_pan_pngSize },
        { BinaryData::knob_bongo_pitch_png, BinaryData::knob_bongo_pitch_pngSize },
        { BinaryData::knob_claves_volume_png, BinaryData::knob_claves_volume_pngSize },
        { BinaryData::knob_claves_pan_png, BinaryData::knob_claves_pan_pngSize },
        { BinaryData::knob_claves_pitch_png, BinaryData::knob_claves_pitch_pngSize },
        { BinaryData::knob_maracas_volume_png, BinaryData::knob_maracas_volume_pngSize },
        { BinaryData::knob_maracas_pan_png, BinaryData::knob_maracas_pan_pngSize },
        { BinaryData::knob_maracas_pitch_png, BinaryData::knob_maracas_pitch_pngSize },
        { BinaryData::knob_drive_png, BinaryData::knob_drive_pngSize },
        { BinaryData::knob_reverb_png, BinaryData::knob_reverb_pngSize },
        { BinaryData::knob_mastergain_png, BinaryData::knob_mastergain_pngSize },
        { BinaryData::switch_power_down_png, BinaryData::switch_power_down_pngSize },
        { BinaryData::switch_power_normal_png, BinaryData::switch_power_normal_pngSize },
        { BinaryData::switch_play_down_png, BinaryData::switch_play_down_pngSize },
        { BinaryData::switch_play_normal_png, BinaryData::switch_play_normal_pngSize },
        { BinaryData::track_mute_down_png, BinaryData::track_mute_down_pngSize },
        { BinaryData::track_mute_normal_png, BinaryData::track_mute_normal_pngSize },
        { BinaryData::track_solo_down_png, BinaryData::track_solo_down_pngSize },
        { BinaryData::track_solo_normal_png, BinaryData::track_solo_normal_pngSize },
        { BinaryData::track_randomize_down_png, BinaryData::track_randomize_down_pngSize },
        { BinaryData::track_randomize_normal_png, BinaryData::track_randomize_normal_pngSize },
        { BinaryData::track_randomcycle_down_png, BinaryData::track_randomcycle_down_pngSize },
        { BinaryData::track_randomcycle_normal_png, BinaryData::track_randomcycle_normal_pngSize },
        { BinaryData::track_clear_down_png, BinaryData::track_clear_down_pngSize },
        { BinaryData::track_clear_normal_png, BinaryData::track_clear_normal_pngSize },
    } };
    return slots;
}

/** The step grid's images: off and on of the first colour group, then of the second. */
struct StepImages
{
    EmbeddedImage off1, on1, off2, on2;
};

inline StepImages stepImages()
{
    return { { BinaryData::step_off_1_png, BinaryData::step_off_1_pngSize },
             { BinaryData::step_on_1_png, BinaryData::step_on_1_pngSize },
             { BinaryData::step_off_2_png, BinaryData::step_off_2_pngSize },
             { BinaryData::step_on_2_png, BinaryData::step_on_2_pngSize } };
}

/** The step-count rail's numbers as the rail keeps them: entries 0 to 31 are the lit numbers 1 to
    32, entries 32 to 63 the unlit numbers 1 to 32. */
inline const std::array<EmbeddedImage, 64>& stepNumberImages()
{
    static const std::array<EmbeddedImage, 64> numbers { {
        { BinaryData::stepnumber_on_1_png, BinaryData::stepnumber_on_1_pngSize },
        { BinaryData::stepnumber_on_2_png, BinaryData::stepnumber_on_2_pngSize },
        { BinaryData::stepnumber_on_3_png, BinaryData::stepnumber_on_3_pngSize },
        { BinaryData::stepnumber_on_4_png, BinaryData::stepnumber_on_4_pngSize },
        { BinaryData::stepnumber_on_5_png, BinaryData::stepnumber_on_5_pngSize },
        { BinaryData::stepnumber_on_6_png, BinaryData::stepnumber_on_6_pngSize },
        { BinaryData::stepnumber_on_7_png, BinaryData::stepnumber_on_7_pngSize },
        { BinaryData::stepnumber_on_8_png, BinaryData::stepnumber_on_8_pngSize },
        { BinaryData::stepnumber_on_9_png, BinaryData::stepnumber_on_9_pngSize },
        { BinaryData::stepnumber_on_10_png, BinaryData::stepnumber_on_10_pngSize },
        { BinaryData::stepnumber_on_11_png, BinaryData::stepnumber_on_11_pngSize },
        { BinaryData::stepnumber_on_12_png, BinaryData::stepnumber_on_12_pngSize },
        { BinaryData::stepnumber_on_13_png, BinaryData::stepnumber_on_13_pngSize },
        { BinaryData::stepnumber_on_14_png, BinaryData::stepnumber_on_14_pngSize },
        { BinaryData::stepnumber_on_15_png, BinaryData::stepnumber_on_15_pngSize },
        { BinaryData::stepnumber_on_16_png, BinaryData::stepnumber_on_16_pngSize },
        { BinaryData::stepnumber_on_17_png, BinaryData::stepnumber_on_17_pngSize },
        { BinaryData::stepnumber_on_18_png, BinaryData::stepnumber_on_18_pngSize },
        { BinaryData::stepnumber_on_19_png, BinaryData::stepnumber_on_19_pngSize },
        { BinaryData::stepnumber_on_20_png, BinaryData::stepnumber_on_20_pngSize },
        { BinaryData::stepnumber_on_21_png, BinaryData::stepnumber_on_21_pngSize },
        { BinaryData::stepnumber_on_22_png, BinaryData::stepnumber_on_22_pngSize },
        { BinaryData::stepnumber_on_23_png, BinaryData::stepnumber_on_23_pngSize },
        { BinaryData::stepnumber_on_24_png, BinaryData::stepnumber_on_24_pngSize },
        { BinaryData::stepnumber_on_25_png, BinaryData::stepnumber_on_25_pngSize },
        { BinaryData::stepnumber_on_26_png, BinaryData::stepnumber_on_26_pngSize },
        { BinaryData::stepnumber_on_27_png, BinaryData::stepnumber_on_27_pngSize },
        { BinaryData::stepnumber_on_28_png, BinaryData::stepnumber_on_28_pngSize },
        { BinaryData::stepnumber_on_29_png, BinaryData::stepnumber_on_29_pngSize },
        { BinaryData::stepnumber_on_30_png, BinaryData::stepnumber_on_30_pngSize },
        { BinaryData::stepnumber_on_31_png, BinaryData::stepnumber_on_31_pngSize },
        { BinaryData::stepnumber_on_32_png, BinaryData::stepnumber_on_32_pngSize },
        { BinaryData::stepnumber_off_1_png, BinaryData::stepnumber_off_1_pngSize },
        { BinaryData::stepnumber_off_2_png, BinaryData::stepnumber_off_2_pngSize },
        { BinaryData::stepnumber_off_3_png, BinaryData::stepnumber_off_3_pngSize },
        { BinaryData::stepnumber_off_4_png, BinaryData::stepnumber_off_4_pngSize },
        { BinaryData::stepnumber_off_5_png, BinaryData::stepnumber_off_5_pngSize },
        { BinaryData::stepnumber_off_6_png, BinaryData::stepnumber_off_6_pngSize },
        { BinaryData::stepnumber_off_7_png, BinaryData::stepnumber_off_7_pngSize },
        { BinaryData::stepnumber_off_8_png, BinaryData::stepnumber_off_8_pngSize },
        { BinaryData::stepnumber_off_9_png, BinaryData::stepnumber_off_9_pngSize },
        { BinaryData::stepnumber_off_10_png, BinaryData::stepnumber_off_10_pngSize },
        { BinaryData::stepnumber_off_11_png, BinaryData::stepnumber_off_11_pngSize },
        { BinaryData::stepnumber_off_12_png, BinaryData::stepnumber_off_12_pngSize },
        { BinaryData::stepnumber_off_13_png, BinaryData::stepnumber_off_13_pngSize },
        { BinaryData::stepnumber_off_14_png, BinaryData::stepnumber_off_14_pngSize },
        { BinaryData::stepnumber_off_15_png, BinaryData::stepnumber_off_15_pngSize },
        { BinaryData::stepnumber_off_16_png, BinaryData::stepnumber_off_16_pngSize },
        { BinaryData::stepnumber_off_17_png, BinaryData::stepnumber_off_17_pngSize },
        { BinaryData::stepnumber_off_18_png, BinaryData::stepnumber_off_18_pngSize },
        { BinaryData::stepnumber_off_19_png, BinaryData::stepnumber_off_19_pngSize },
        { BinaryData::stepnumber_off_20_png, BinaryData::stepnumber_off_20_pngSize },
        { BinaryData::stepnumber_off_21_png, BinaryData::stepnumber_off_21_pngSize },
        { BinaryData::stepnumber_off_22_png, BinaryData::stepnumber_off_22_pngSize },
        { BinaryData::stepnumber_off_23_png, BinaryData::stepnumber_off_23_pngSize },
        { BinaryData::stepnumber_off_24_png, BinaryData::stepnumber_off_24_pngSize },
        { BinaryData::stepnumber_off_25_png, BinaryData::stepnumber_off_25_pngSize },
        { BinaryData::stepnumber_off_26_png, BinaryData::stepnumber_off_26_pngSize },
        { BinaryData::stepnumber_off_27_png, BinaryData::stepnumber_off_27_pngSize },
        { BinaryData::stepnumber_off_28_png, BinaryData::stepnumber_off_28_pngSize },
        { BinaryData::stepnumber_off_29_png, BinaryData::stepnumber_off_29_pngSize },
        { BinaryData::stepnumber_off_30_png, BinaryData::stepnumber_off_30_pngSize },
        { BinaryData::stepnumber_off_31_png, BinaryData::stepnumber_off_31_pngSize },
        { BinaryData::stepnumber_off_32_png, BinaryData::stepnumber_off_32_pngSize },
    } };
    return numbers;
}

/** The frame that marks the playing step on the rail. */
inline EmbeddedImage stepIndicatorImage()
{
    return { BinaryData::step_indicator_png, BinaryData::step_indicator_pngSize };
}
} // namespace tumbalo::artwork
