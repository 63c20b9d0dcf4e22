#include "processor/TumbaloAudioProcessor.h"

#include "processor/NoteMap.h"

namespace
{
float limitedLook (double value) noexcept
{
    // A non-number in the file reads as 0 (the neutral look) rather than poisoning the images.
    return std::isfinite (value) ? (float) juce::jlimit (-0.5, 0.5, value) : 0.0f;
}

double limitedWindowSize (double value) noexcept
{
    return std::isfinite (value) ? juce::jlimit (0.5, 2.0, value) : 1.0;
}

int midiNoteOr (int value, int fallback) noexcept
{
    // A note outside the MIDI range could never be played or answered: the instrument would fall silent.
    return juce::isPositiveAndBelow (value, 128) ? value : fallback;
}
} // namespace

void TumbaloAudioProcessor::loadGlobalSettings()
{
    settings.loadVendorSettings();
    leftHandedMouse = settings.getVendorBool ("OL-LHMouse", false);
    accelerateGui = settings.getVendorBool ("OL-AccelerateGUI", false);

    settings.loadProductSettings();
    const auto storedNote = [this] (size_t slot)
    {
        const auto fallback = NoteMap::defaults[slot];
        return midiNoteOr (settings.getProductInt (NoteMap::settingKeys[slot], fallback), fallback);
    };
    for (size_t i = 0; i < (size_t) numInstruments; ++i)
        setInstrumentNote ((int) i, storedNote (i));

    startNote = storedNote (NoteMap::startSlot);
    stopNote = storedNote (NoteMap::stopSlot);
    startWithKey = settings.getProductBool ("StartWithKey", false);
    detectNoteOff = settings.getProductBool ("DetectNoteOff", false);
    arpReset = settings.getProductBool ("ArpReset", true);

    windowSize = limitedWindowSize (settings.getProductDouble ("WindowSize", 1.0));
    brightness = limitedLook (settings.getProductDouble ("Brightness", 0.0));
    contrast = limitedLook (settings.getProductDouble ("Contrast", 0.0));

    // With no callback the store re-renders at once when its images are in use already (so they
    // carry the user's look before any editor of this instance opens), and otherwise keeps the
    // values for the decode that the first editor of the process asks for.
    if ((brightness != 0.0f || contrast != 0.0f) && sharedData != nullptr)
        sharedData->update (brightness, contrast, {});
}

void TumbaloAudioProcessor::saveGlobalSettings()
{
    // Reload first, so keys that other owners of the file wrote meanwhile survive.
    settings.loadProductSettings();

    // Another instance may have stored the user's size since this one read it: unless this
    // instance's user chose one since, that stored size is kept, and is the one its editor opens at.
    if (! windowSizeChosen)
        windowSize = limitedWindowSize (settings.getProductDouble ("WindowSize", windowSize));

    windowSizeChosen = false;
    settings.setProductDouble ("WindowSize", limitedWindowSize (windowSize), false);
    for (size_t i = 0; i < (size_t) numInstruments; ++i)
        settings.setProductInt (NoteMap::settingKeys[i], instrumentNote[i], false);

    settings.setProductInt (NoteMap::settingKeys[NoteMap::startSlot], startNote, false);
    settings.setProductInt (NoteMap::settingKeys[NoteMap::stopSlot], stopNote, false);
    settings.setProductInt ("StartWithKey", startWithKey ? 1 : 0, false);
    settings.setProductInt ("DetectNoteOff", detectNoteOff ? 1 : 0, false);
    settings.setProductInt ("ArpReset", arpReset ? 1 : 0, false);
    settings.setProductDouble ("Brightness", (double) brightness, false);
    settings.setProductDouble ("Contrast", (double) contrast, false);

    settings.saveProductSettings();
}

void TumbaloAudioProcessor::setInstrumentNote (int instrument, int note)
{
    if (! juce::isPositiveAndBelow (instrument, numInstruments))
        return;

    instrumentNote[(size_t) instrument] = note;
    arpeggiator.trackNote[(size_t) instrument] = note;

    if (auto& synth = synths[(size_t) instrument])
        synth->setNoteForAllSounds (note);
}
