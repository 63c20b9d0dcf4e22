// Writes the fuzzers' seed corpora from what the plug-in itself writes: a state chunk, preset and
// pattern files, both settings files, a MIDI-learn file, a notifications reply, a preset archive and
// a favourites file. Run from tools/make-fuzz-seeds.sh; the output is committed in tests/fuzz/corpus.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/StoreWorld.h"

#include "framework/notifications/PluginNotifications.h"
#include "framework/settings/GlobalSettings.h"
#include "processor/Arpeggiator.h"
#include "processor/MidiLearnMap.h"
#include "processor/StateXml.h"
#include "processor/TumbaloAudioProcessor.h"

#include <cstdio>

using namespace tumbalo::fuzz;

namespace
{
juce::File corpus;

void seed (const juce::String& fuzzer, const juce::String& name, const void* data, size_t size)
{
    auto file = corpus.getChildFile (fuzzer).getChildFile (name);
    require (file.getParentDirectory().createDirectory().wasOk(), "a corpus folder could not be made");
    require (file.replaceWithData (data, size), "a seed could not be written");
}

void seed (const juce::String& fuzzer, const juce::String& name, const juce::MemoryBlock& bytes)
{
    seed (fuzzer, name, bytes.getData(), bytes.getSize());
}

void seedText (const juce::String& fuzzer, const juce::String& name, const juce::String& text)
{
    seed (fuzzer, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void seedFile (const juce::String& fuzzer, const juce::String& name, const juce::File& file)
{
    juce::MemoryBlock bytes;
    require (file.loadFileAsData (bytes), "a written file could not be read");
    seed (fuzzer, name, bytes);
}

/** A pattern with every kind of value set: some steps, random tracks, a short triplet count. */
void setPattern (TumbaloAudioProcessor& processor)
{
    auto xml = processor.createStateXml();

    for (int track = 0; track < Arpeggiator::numTracks; ++track)
        for (int step = 0; step < Arpeggiator::maxSteps; step += track + 2)
            xml.setAttribute (StateXml::stepKey (track, step), 1);

    xml.setAttribute (StateXml::randomKey (2), 1);
    xml.setAttribute ("SequencerSteps", 12);
    xml.setAttribute ("StepperTriplet", 1);
    xml.setAttribute ("CurrentRate", 4);
    require (processor.applyStateText (xml.toString()).wasOk(), "the pattern was refused");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }

    initialise();
    corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    {
        GlobalSettings vendor;
        vendor.setVendorInt ("OL-pn1", 0, true);
    }

    auto& processor = sharedProcessor();

    // Host state: as new, with a pattern and a locked parameter, and cut short.
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    seed ("fuzz_host_state", "default", chunk);
    setPattern (processor);
    processor.setLockedParameters ({ processor.getParameters()[1]->getName (50) });
    processor.getStateInformation (chunk);
    seed ("fuzz_host_state", "pattern", chunk);
    seed ("fuzz_host_state", "truncated", chunk.getData(), chunk.getSize() / 2);

    // The CLAP stream: four bytes choosing the piece sizes, then the chunk.
    for (const uint32_t pieces : { 0u, 0x12345678u, 0xffffffffu })
    {
        juce::MemoryBlock stream (&pieces, 4);
        stream.append (chunk.getData(), chunk.getSize());
        seed ("fuzz_clap_state", "pieces-" + juce::String::toHexString ((int) pieces), stream);
    }

    // Preset and pattern files as the plug-in saves them, and the state as text (clipboard form).
    const auto saved = dataFolder().getChildFile ("Seeds");
    require (processor.savePresetToFile (saved.getChildFile ("Preset.olp")).wasOk(), "the preset was not saved");
    seedFile ("fuzz_preset_file", "saved", saved.getChildFile ("Preset.olp"));
    seedText ("fuzz_preset_file", "state-text", processor.createStateXml().toString());
    require (processor.savePatternFile (processor.getPatternFile ("Seed")).wasOk(), "the pattern was not saved");
    seedFile ("fuzz_pattern_file", "saved", processor.getPatternFile ("Seed"));
    seedFile ("fuzz_pattern_file", "preset", saved.getChildFile ("Preset.olp"));

    // Both settings files with every key the plug-in keeps.
    {
        GlobalSettings settings;
        for (const auto* key : { "BassDrumNote", "CongaLowNote", "CongaHighNote", "BongoNote", "ClavesNote", "MaracasNote" })
            settings.setProductInt (key, 61, false);
        settings.setProductInt ("StartNote", 72, false);
        settings.setProductInt ("StopNote", 74, false);
        settings.setProductInt ("StartWithKey", 1, false);
        settings.setProductInt ("DetectNoteOff", 1, false);
        settings.setProductInt ("ArpReset", 0, false);
        settings.setProductDouble ("WindowSize", 1.5, false);
        settings.setProductDouble ("Brightness", 0.25, false);
        settings.setProductDouble ("Contrast", -0.25, false);
        require (settings.saveProductSettings(), "the product settings were not saved");
        seedFile ("fuzz_product_settings", "saved", juce::File (settings.getProductSettingsFile()));

        settings.setVendorInt ("OL-LHMouse", 1, false);
        settings.setVendorInt ("OL-AccelerateGUI", 1, false);
        settings.setVendorString ("OL-pnEndpoint", "https://notifications.orlinde.invalid/pn/", false);
        require (settings.saveVendorSettings(), "the vendor settings were not saved");
        seedFile ("fuzz_vendor_settings", "saved", juce::File (settings.getVendorSettingsFile()));
    }

    // A MIDI-learn file with a few controllers.
    {
        MidiLearnMap map (processor);
        map.setNumParameters (processor.getParameters().size());
        map.assign (0, 7);
        map.assign (3, 74);
        map.assign (processor.getParameters().size() - 1, 127);
        seedText ("fuzz_midi_learn_file", "saved", map.toFileText());
    }

    // Notification replies: a newer version, an older one, and a notice of another kind.
    for (const auto& [name, version, type] : { std::tuple { "newer", "9.1.0", "update" },
                                                std::tuple { "older", "1.0", "update" },
                                                std::tuple { "other", "10", "news" } })
    {
        juce::XmlElement reply (corvel::PluginNotifications::rootTag);
        reply.setAttribute (corvel::PluginNotifications::versionAttribute, version);
        reply.setAttribute (corvel::PluginNotifications::typeAttribute, type);
        seedText ("fuzz_notifications_reply", name, reply.toString());
    }
    seedText ("fuzz_notifications_reply", "endpoint", "https://notifications.orlinde.test/pn/");

    // Preset store files: a preset with metadata, the older attribute form, an archive, favourites.
    {
        StoreWorld world;
        seedText ("fuzz_preset_metadata", "element", StoreWorld::keepText());
        seedText ("fuzz_preset_metadata", "attributes",
                  "<Tumbalo_SETTINGS Version=\"1\" presetRating=\"3\" presetTags=\"a b\" presetAuthor=\"me\"/>");
        seedFile ("fuzz_preset_metadata", "saved", saved.getChildFile ("Preset.olp"));

        const auto bank = world.root.getChildFile ("Exported");
        bank.getChildFile ("Pads").createDirectory();
        saved.getChildFile ("Preset.olp").copyFileTo (bank.getChildFile ("Pads/Soft.olp"));
        bank.getChildFile ("Lead.olp").replaceWithText (StoreWorld::keepText());

        juce::Array<juce::File> files { bank.getChildFile ("Pads/Soft.olp"), bank.getChildFile ("Lead.olp") };
        const auto archive = saved.getChildFile ("Exported.zip");
        require (world.store.writePresetArchive (files, archive).wasOk(), "the archive was not written");
        seedFile ("fuzz_preset_archive", "exported", archive);

        world.store.rescanPresets();
        world.store.finishScanNow();
        for (const auto& preset : world.store.presets)
            world.store.favorites.add (preset.key);
        require (world.store.saveFavorites().wasOk(), "the favourites were not saved");
        seedFile ("fuzz_favourites_file", "saved", world.store.getFavoritesFile());
    }

    // Every fuzzer also starts from an empty input.
    for (const auto& folder : corpus.findChildFiles (juce::File::findDirectories, false, "fuzz_*"))
        folder.getChildFile ("empty").replaceWithText ({});

    std::printf ("seeds written to %s\n", corpus.getFullPathName().toRawUTF8());
    std::fflush (stdout);
    std::_Exit (0);
}
