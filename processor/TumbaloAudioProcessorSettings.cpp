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
    storedSettingsValues = settingsValues();

    // With no callback the store re-renders at once when its images are in use already (so they
    // carry the user's look before any editor of this instance opens), and otherwise keeps the
    // values for the decode that the first editor of the process asks for.
    if ((brightness != 0.0f || contrast != 0.0f) && sharedData != nullptr)
        sharedData->update (brightness, contrast, {});
}

std::map<juce::String, juce::String> TumbaloAudioProcessor::settingsValues() const
{
    std::map<juce::String, juce::String> values;

    for (size_t i = 0; i < (size_t) numInstruments; ++i)
        values[NoteMap::settingKeys[i]] = juce::String (instrumentNote[i]);

    values[NoteMap::settingKeys[NoteMap::startSlot]] = juce::String (startNote);
    values[NoteMap::settingKeys[NoteMap::stopSlot]] = juce::String (stopNote);
    values["StartWithKey"] = juce::String (startWithKey ? 1 : 0);
    values["DetectNoteOff"] = juce::String (detectNoteOff ? 1 : 0);
    values["ArpReset"] = juce::String (arpReset ? 1 : 0);
    values["Brightness"] = juce::var ((double) brightness).toString();   // as GlobalSettings writes a double
    values["Contrast"] = juce::var ((double) contrast).toString();
    return values;
}

void TumbaloAudioProcessor::saveGlobalSettings()
{
    // Only what this instance's user changed is written, over what the file holds now: another
    // open instance may have stored its own choices since this one read the file.
    const auto values = settingsValues();

    for (const auto& [key, value] : values)
        if (const auto stored = storedSettingsValues.find (key); stored == storedSettingsValues.end() || stored->second != value)
            settings.setProductString (key, value, false);

    storedSettingsValues = values;

    // The size is stored only when this instance's user chose one; otherwise the size another
    // instance stored since is the one this instance's editor opens at.
    if (windowSizeChosen)
    {
        settings.setProductDouble ("WindowSize", limitedWindowSize (windowSize), false);
        settings.markProductKeyChosen ("WindowSize");
    }

    const auto saved = settings.saveProductSettings();

    if (! windowSizeChosen && saved)
    {
        const auto stored = settings.getProductDouble ("WindowSize", windowSize);
        windowSize = limitedWindowSize (stored);

        // A stored size no editor can open at is stored back as the size it opens at.
        if (stored != windowSize)
        {
            settings.setProductDouble ("WindowSize", windowSize, false);
            settings.saveProductSettings();
        }
    }

    windowSizeChosen = false;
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
