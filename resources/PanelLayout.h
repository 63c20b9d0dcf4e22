#pragma once

#include <array>

/**
    Where the editor places the controls that sit on the painted panel, in the window's 915 x 585
    design space. The background is painted around exactly these places, and the knob filmstrips are
    cut to exactly these frame sizes. The artwork generator and the editor both include this one
    table, so the painted panel and the controls placed on it cannot drift apart.
*/
namespace PanelLayout
{
constexpr int width = 915;
constexpr int height = 585;

enum class KnobKind { volume, pan, pitch, drive, reverb, masterGain };

struct KnobPlace
{
    const char* fileStem;   // resource file name without ".png"
    KnobKind kind;
    int instrument;         // 0..5 in instrument order, -1 for the master section
    int x, y;               // top-left of the knob in the window
    int frameWidth, frameHeight;
};

constexpr int framesPerStrip = 65;

/** The 21 knobs in image-store slot order (slots 1 to 21). */
constexpr std::array<KnobPlace, 21> knobs { {
    { "knob_bassdrum_volume",  KnobKind::volume, 0,  45, 243, 104, 88 },
    { "knob_bassdrum_pan",     KnobKind::pan,    0,  50,  96,  97, 37 },
    { "knob_bassdrum_pitch",   KnobKind::pitch,  0,  54, 140,  91, 88 },
    { "knob_congalow_volume",  KnobKind::volume, 1, 174, 243,  89, 88 },
    { "knob_congalow_pan",     KnobKind::pan,    1, 169,  96, 102, 37 },
    { "knob_congalow_pitch",   KnobKind::pitch,  1, 174, 140,  89, 88 },
    { "knob_congahigh_volume", KnobKind::volume, 2, 290, 243,  94, 88 },
    { "knob_congahigh_pan",    KnobKind::pan,    2, 293,  96, 100, 37 },
    { "knob_congahigh_pitch",  KnobKind::pitch,  2, 292, 140,  94, 88 },
    { "knob_bongo_volume",     KnobKind::volume, 3, 411, 243,  94, 88 },
    { "knob_bongo_pan",        KnobKind::pan,    3, 410,  96, 101, 37 },
    { "knob_bongo_pitch",      KnobKind::pitch,  3, 411, 140,  92, 88 },
    { "knob_claves_volume",    KnobKind::volume, 4, 531, 243,  94, 88 },
    { "knob_claves_pan",       KnobKind::pan,    4, 528,  96, 106, 37 },
    { "knob_claves_pitch",     KnobKind::pitch,  4, 530, 140,  94, 88 },
    { "knob_maracas_volume",   KnobKind::volume, 5, 651, 243,  96, 88 },
    { "knob_maracas_pan",      KnobKind::pan,    5, 648,  96, 101, 37 },
    { "knob_maracas_pitch",    KnobKind::pitch,  5, 646, 140, 104, 88 },
    { "knob_drive",            KnobKind::drive,      -1, 763,  82, 103,  88 },
    { "knob_reverb",           KnobKind::reverb,     -1, 764, 184, 103,  88 },
    { "knob_mastergain",       KnobKind::masterGain, -1, 764, 286, 110, 100 },
} };

constexpr std::array<const char*, 6> instrumentNames { "BASS DRUM", "CONGA LOW", "CONGA HIGH", "BONGO", "CLAVES", "MARACAS" };

/** Instrument columns of the upper panel: left and right edges of each. */
constexpr std::array<int, 7> columnEdges { 16, 159, 280, 399, 519, 639, 756 };

// The sequencer. Step cells are 19 x 19 on a 20-pixel pitch; row 0 is the top (maracas) row.
constexpr int gridX = 148, gridY = 410, gridWidth = 645, gridHeight = 145;
constexpr int firstCellX = gridX + 2, firstCellY = gridY + 22, cellPitch = 20, cellSize = 19;
constexpr int stripX = 146, stripY = 413;
constexpr int numberX = stripX + 4, numberWidth = 19, numberHeight = 16;

/** y of the per-track buttons of each instrument (instrument order). */
constexpr std::array<int, 6> trackButtonY { 535, 515, 495, 475, 455, 435 };
constexpr int muteX = 101, soloX = 123, randomCycleX = 801, randomizeX = 831, clearX = 862;

// Transport row of the sequencer.
constexpr int powerX = 24, powerY = 365, playX = 96, playY = 365;
constexpr int patternLabelX = 159, tempoLabelX = 259, menuLabelY = 377, menuLabelWidth = 85, menuLabelHeight = 14;
constexpr int midiIconX = 356, midiIconY = 366, midiIconWidth = 52, midiIconHeight = 34;

// Top bar.
constexpr int logoX = 28, logoY = 25, logoWidth = 230, logoHeight = 46;
constexpr int presetBoxX = 321, presetBoxY = 21, presetBoxWidth = 322, presetBoxHeight = 29;
constexpr int toolsBoxX = 804, toolsBoxWidth = 92;
} // namespace PanelLayout
