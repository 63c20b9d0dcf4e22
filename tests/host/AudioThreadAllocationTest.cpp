// The audio thread never calls the heap: every malloc, calloc, realloc and free made on the
// thread that runs the blocks is counted here, from the second block to the last, through each
// deliverable, while a demanding session runs: every instrument on every 1/32 step, random tracks
// re-rolled at each wrap, parameter changes in every block, host MIDI in every block (more events
// than the host's buffer holds room for), learned controllers, transport jumps, tempo and
// signature changes, host stops and starts, and the start and stop keys.
//
// The counting allocator replaces glibc's entry points for the whole test executable; it only
// counts on a thread that has switched counting on, and hands every call on to glibc.

#include "HostTestSupport.h"

#include "tests/TestSupport.h"
#include "tools/render/TransportClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <link.h>
#include <execinfo.h>
#include <unistd.h>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Counting is on only on the thread that runs the blocks, and only for calls whose stack passes
// through the loaded deliverable: the test host's own buffers (JUCE's VST2 hosting swaps the MIDI
// buffer it is given with one of its own) are not the plug-in's doing.
thread_local bool countHeapCallsHere = false;
thread_local bool insideCounter = false;
std::atomic<long> heapCallsCounted { 0 };
std::atomic<std::uintptr_t> pluginStart { 0 }, pluginEnd { 0 };

inline void countOne() noexcept
{
    if (! countHeapCallsHere || insideCounter)
        return;

    insideCounter = true;
    void* frames[128];
    const int numFrames = backtrace (frames, 128);
    const auto start = pluginStart.load(), end = pluginEnd.load();

    for (int i = 0; i < numFrames; ++i)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (frames[i]);

        if (address >= start && address < end)
        {
            heapCallsCounted.fetch_add (1, std::memory_order_relaxed);

            if (std::getenv ("TUMBALO_TRACE_HEAP") != nullptr)
            {
                backtrace_symbols_fd (frames, numFrames, 2);
                (void) ! write (2, "----\n", 5);
            }

            break;
        }
    }

    insideCounter = false;
}

/** Finds where a loaded library's code is mapped (by its path; "" for the executable itself);
    false if it is not loaded. */
bool locateCode (const std::string& path)
{
    struct Search
    {
        std::string path;
        std::uintptr_t start = 0, end = 0;
    } search { path };

    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
    {
        auto& s = *static_cast<Search*> (data);

        if (info->dlpi_name == nullptr || s.path != info->dlpi_name)
            return 0;

        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& header = info->dlpi_phdr[i];

            if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0)
            {
                s.start = info->dlpi_addr + header.p_vaddr;
                s.end = s.start + header.p_memsz;
            }
        }

        return 1;
    }, &search);

    pluginStart = search.start;
    pluginEnd = search.end;
    return search.end > search.start;
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    countOne();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countOne();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    countOne();
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    if (pointer != nullptr)
        countOne();
    __libc_free (pointer);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countOne();
    void* pointer = __libc_memalign (alignment, size);
    if (pointer == nullptr)
        return 12; // ENOMEM
    *result = pointer;
    return 0;
}
}

using namespace tumbalo::host;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;
constexpr int numInstruments = 6;
constexpr int firstLearnedController = 20;
constexpr int startNote = 72;
constexpr int stopNote = 74;

/** Every step of every track on, at 1/32, with every track re-rolled at each wrap. */
juce::MemoryBlock denseState()
{
    const char* tracks[] = { "BassDrum", "CongaLow", "CongaHigh", "Bongo", "Claves", "Maracas" };
    juce::XmlElement xml ("Tumbalo_SETTINGS");

    for (auto* track : tracks)
    {
        for (int step = 0; step < 32; ++step)
            xml.setAttribute (juce::String (track) + "Step" + juce::String (step), 1);

        xml.setAttribute (juce::String (track) + "Random", 1);
    }

    xml.setAttribute ("SequencerPower", 1);
    xml.setAttribute ("SequencerSteps", 32);
    xml.setAttribute ("StepperTriplet", 0);
    xml.setAttribute ("CurrentRate", 5);

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    return chunk;
}

/** The settings and learn files a user would have: the start key on or off, four learned controllers. */
void writeUserFiles (bool startWithKey)
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                            .getChildFile ("Orlinde/Settings");
    ASSERT_TRUE (folder.createDirectory());

    juce::XmlElement settings ("Tumbalo_GLOBAL_SETTINGS");
    settings.setAttribute ("StartWithKey", startWithKey ? 1 : 0);
    settings.setAttribute ("DetectNoteOff", 1);
    settings.setAttribute ("StartNote", startNote);
    settings.setAttribute ("StopNote", stopNote);
    ASSERT_TRUE (settings.writeTo (folder.getChildFile ("Tumbalo.ols")));

    juce::XmlElement learn ("Tumbalo_MidiLearn");
    for (const auto id : { 0, 5, 24, 26 })
        learn.setAttribute (juce::String (id), firstLearnedController + id % 7);
    ASSERT_TRUE (learn.writeTo (folder.getChildFile ("Tumbalo.oml")));
}

/** Runs the session and returns the heap calls the blocks made after the first one. */
long heapCallsWhileBlocksRun (const juce::File& deliverable, bool startWithKey)
{
    writeUserFiles (startWithKey);

    auto plugin = load (deliverable);
    if (plugin == nullptr)
        return -1;

    if (! locateCode (deliverable.getFullPathName().toStdString()))
    {
        ADD_FAILURE() << "the deliverable's code was not found in memory";
        return -1;
    }

    // The first stack walk loads the unwinder; it happens here, not inside a counted call.
    void* frames[4];
    backtrace (frames, 4);

    plugin->loadState (denseState());

    if (! plugin->prepare (sampleRate, blockSize, 2))
    {
        ADD_FAILURE() << "prepare failed";
        return -1;
    }

    // Everything the blocks need is made before the first block: the MIDI buffer gets its room
    // from a first fill, and the transports are plain values.
    juce::MidiBuffer midi;
    for (int i = 0; i < 4 * blockSize; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), i % blockSize);
    midi.clear();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);
    constexpr int numBlocks = 1600; // about 9.3 s
    juce::int64 position = 0;
    double bpm = 120.0;
    int numerator = 4;
    bool playing = true;

    heapCallsCounted = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        // The host's side of a block: automation, notes, controllers and the transport.
        plugin->setParameter (random.nextInt (27), random.nextDouble());

        if (b % 97 == 50)
            plugin->setParameter (27, 1.0); // bypass for a few blocks
        if (b % 97 == 55)
            plugin->setParameter (27, 0.0);

        if (b % 150 == 0)
            bpm = 60.0 + random.nextInt (180);
        if (b % 230 == 0)
            numerator = 2 + random.nextInt (6);
        if (b % 400 == 300)
            playing = false;
        if (b % 400 == 360)
            playing = true;
        if (b % 120 == 77)
            position = random.nextInt (10000000); // a jump

        midi.clear();

        // Every instrument on every 1/32 step at 120 bpm is a note every 689 samples; the host
        // sends far more, every few samples, so the sequencer's own notes outnumber nothing.
        for (int i = 0; i < blockSize; i += 7)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + 2 * (i % 6), (juce::uint8) 100), i);
        for (int i = 3; i < blockSize; i += 11)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + 2 * (i % 6)), i);
        for (int c = 0; c < 7; ++c)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, firstLearnedController + c, random.nextInt (128)), 5 * c);

        if (b % 40 == 10)
            midi.addEvent (juce::MidiMessage::noteOn (1, startNote, (juce::uint8) 100), 100);
        if (b % 40 == 20)
            midi.addEvent (juce::MidiMessage::noteOff (1, startNote), 30);
        if (b % 40 == 30)
            midi.addEvent (juce::MidiMessage::noteOn (1, stopNote, (juce::uint8) 100), 200);

        const TransportClock clock (sampleRate, bpm, numerator, 4, playing);
        const auto transport = clock.at (position);
        buffer.clear();

        countHeapCallsHere = b > 0;
        plugin->process (buffer, midi, transport);
        countHeapCallsHere = false;

        if (playing)
            position += blockSize;
    }

    plugin->release();
    return heapCallsCounted.load();
}
} // namespace

TEST_P (HostDeliverable, TheAudioThreadNeverCallsTheHeapInADemandingSession)
{
    // The user files written here must not reach the tests that run after this one.
    const auto dataFolder = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    for (const bool startWithKey : { false, true })
    {
        tumbalo::test::useFreshDataFolder();
        EXPECT_EQ (heapCallsWhileBlocksRun (deliverable(), startWithKey), 0)
            << (startWithKey ? "started and stopped by keys" : "following the host");
    }

    ::setenv ("XDG_DATA_HOME", dataFolder.toRawUTF8(), 1);
}

TEST (AudioThreadHeapCounter, CountsCallsThatComeFromTheWatchedCode)
{
    // Watching this test executable's own code: a counted thread's calls count, others do not.
    ASSERT_TRUE (locateCode (""));
    void* frames[4];
    backtrace (frames, 4);

    heapCallsCounted = 0;
    countHeapCallsHere = true;
    auto* volatile p = static_cast<char*> (std::malloc (100));
    p[0] = 1;
    countHeapCallsHere = false;
    std::free (p);
    auto* volatile q = static_cast<char*> (std::malloc (100));
    std::free (q);
    EXPECT_EQ (heapCallsCounted.load(), 1);
}
