#pragma once

/*
    The part of the CLAP 1.2.7 C ABI that Tumbalo uses, written out for this project.

    Only the binary layout, the id strings and the numeric constants matter to a host: type and
    member names are ours. Every struct below is a plain C struct with natural alignment, every
    function pointer uses the platform's C calling convention, and every id string is byte-for-byte
    the one the ABI defines. The static_asserts at the end pin the x86_64 layout, so a change that
    would break a host fails the build instead.

    This header holds the core (entry, factory, plug-in, host, events, processing, streams); the
    extensions are in ClapAbiExtensions.h, which it includes at the end, so one include gives all.

    Plug-in side and host side (tools/render) both include this header.
*/

#include <cstddef>
#include <cstdint>

namespace clapabi
{
extern "C"
{
//==============================================================================
// Basic types

using ClapId = uint32_t;
constexpr ClapId invalidId = UINT32_MAX;

using BeatTime = int64_t;   // beats, fixed point with 31 fractional bits
using SecTime = int64_t;    // seconds, fixed point with 31 fractional bits
constexpr int64_t beatTimeFactor = int64_t (1) << 31;
constexpr int64_t secTimeFactor = int64_t (1) << 31;

constexpr uint32_t nameSize = 256;   // capacity of display names, including the terminator
constexpr uint32_t pathSize = 1024;  // capacity of module paths, including the terminator

struct Version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// The version this layer is written against; hosts reject major versions below 1.
constexpr Version ourVersion { 1, 2, 7 };

constexpr bool isCompatible (const Version& v) noexcept { return v.major >= 1; }

//==============================================================================
// Host

struct Host
{
    Version clapVersion;
    void* hostData;

    const char* name;
    const char* vendor;
    const char* url;
    const char* version;

    const void* (*getExtension) (const Host* host, const char* extensionId);  // [thread-safe]
    void (*requestRestart) (const Host* host);                                 // [thread-safe]
    void (*requestProcess) (const Host* host);                                 // [thread-safe]
    void (*requestCallback) (const Host* host);                                // [thread-safe]
};

//==============================================================================
// Events

constexpr uint16_t coreEventSpaceId = 0;

struct EventHeader
{
    uint32_t size;      // size of the whole event, this header included
    uint32_t time;      // sample offset within the block
    uint16_t spaceId;
    uint16_t type;
    uint32_t flags;
};

enum EventFlags : uint32_t
{
    eventIsLive = 1u << 0,
    eventDontRecord = 1u << 1,
};

enum EventType : uint16_t
{
    eventNoteOn = 0,
    eventNoteOff = 1,
    eventNoteChoke = 2,
    eventNoteEnd = 3,
    eventNoteExpression = 4,
    eventParamValue = 5,
    eventParamMod = 6,
    eventParamGestureBegin = 7,
    eventParamGestureEnd = 8,
    eventTransport = 9,
    eventMidi = 10,
    eventMidiSysex = 11,
    eventMidi2 = 12,
};

// Note on, off, choke and end. -1 in noteId, portIndex, channel or key means "any".
struct EventNote
{
    EventHeader header;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;    // 0..15
    int16_t key;        // 0..127
    double velocity;    // 0..1
};

struct EventParamValue
{
    EventHeader header;
    ClapId paramId;
    void* cookie;
    int32_t noteId;
    int16_t portIndex;
    int16_t channel;
    int16_t key;
    double value;
};

struct EventParamGesture
{
    EventHeader header;
    ClapId paramId;
};

enum TransportFlags : uint32_t
{
    transportHasTempo = 1u << 0,
    transportHasBeatsTimeline = 1u << 1,
    transportHasSecondsTimeline = 1u << 2,
    transportHasTimeSignature = 1u << 3,
    transportIsPlaying = 1u << 4,
    transportIsRecording = 1u << 5,
    transportIsLoopActive = 1u << 6,
    transportIsWithinPreRoll = 1u << 7,
};

struct EventTransport
{
    EventHeader header;
    uint32_t flags;

    BeatTime songPosBeats;
    SecTime songPosSeconds;

    double tempo;       // beats per minute
    double tempoInc;    // tempo change per sample until the next transport event

    BeatTime loopStartBeats;
    BeatTime loopEndBeats;
    SecTime loopStartSeconds;
    SecTime loopEndSeconds;

    BeatTime barStart;
    int32_t barNumber;

    uint16_t timeSigNumerator;
    uint16_t timeSigDenominator;
};

struct EventMidi
{
    EventHeader header;
    uint16_t portIndex;
    uint8_t data[3];
};

struct EventMidiSysex
{
    EventHeader header;
    uint16_t portIndex;
    const uint8_t* buffer;
    uint32_t size;
};

struct EventMidi2
{
    EventHeader header;
    uint16_t portIndex;
    uint32_t data[4];
};

// Events of one block, sorted by time. Owned by the host.
struct InputEvents
{
    void* ctx;
    uint32_t (*size) (const InputEvents* list);
    const EventHeader* (*get) (const InputEvents* list, uint32_t index);
};

// Events the plug-in sends back, pushed in time order; the list copies each event.
struct OutputEvents
{
    void* ctx;
    bool (*tryPush) (const OutputEvents* list, const EventHeader* event);
};

//==============================================================================
// Audio and processing

struct AudioBuffer
{
    float** data32;
    double** data64;
    uint32_t channelCount;
    uint32_t latency;
    uint64_t constantMask;
};

enum ProcessStatus : int32_t
{
    processError = 0,
    processContinue = 1,
    processContinueIfNotQuiet = 2,
    processTail = 3,
    processSleep = 4,
};

struct Process
{
    int64_t steadyTime;
    uint32_t framesCount;
    const EventTransport* transport;    // null when the host has no transport

    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    uint32_t audioInputsCount;
    uint32_t audioOutputsCount;

    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

//==============================================================================
// Plug-in, descriptor, factory and entry

struct PluginDescriptor
{
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features;    // null-terminated list
};

struct Plugin
{
    const PluginDescriptor* desc;
    void* pluginData;

    bool (*init) (const Plugin* plugin);                                       // [main-thread]
    void (*destroy) (const Plugin* plugin);                                    // [main-thread]
    bool (*activate) (const Plugin* plugin, double sampleRate,
                      uint32_t minFramesCount, uint32_t maxFramesCount);       // [main-thread]
    void (*deactivate) (const Plugin* plugin);                                 // [main-thread]
    bool (*startProcessing) (const Plugin* plugin);                            // [audio-thread]
    void (*stopProcessing) (const Plugin* plugin);                             // [audio-thread]
    void (*reset) (const Plugin* plugin);                                      // [audio-thread]
    int32_t (*process) (const Plugin* plugin, const Process* process);         // [audio-thread]
    const void* (*getExtension) (const Plugin* plugin, const char* id);        // [thread-safe]
    void (*onMainThread) (const Plugin* plugin);                               // [main-thread]
};

struct PluginFactory
{
    uint32_t (*getPluginCount) (const PluginFactory* factory);
    const PluginDescriptor* (*getPluginDescriptor) (const PluginFactory* factory, uint32_t index);
    const Plugin* (*createPlugin) (const PluginFactory* factory, const Host* host, const char* pluginId);
};

struct PluginEntry
{
    Version clapVersion;
    bool (*init) (const char* pluginPath);
    void (*deinit) ();
    const void* (*getFactory) (const char* factoryId);
};

//==============================================================================
// Streams

struct IStream
{
    void* ctx;
    // Bytes read; 0 at the end of the stream, -1 on error.
    int64_t (*read) (const IStream* stream, void* buffer, uint64_t size);
};

struct OStream
{
    void* ctx;
    // Bytes written; -1 on error.
    int64_t (*write) (const OStream* stream, const void* buffer, uint64_t size);
};
} // extern "C"

//==============================================================================
// Events both sides make often.

/** A value event for a whole parameter: every note, port, channel and key. */
inline EventParamValue makeParamValue (uint32_t time, ClapId paramId, void* cookie, double value, uint32_t flags = 0) noexcept
{
    EventParamValue event {};
    event.header = { (uint32_t) sizeof (event), time, coreEventSpaceId, eventParamValue, flags };
    event.paramId = paramId;
    event.cookie = cookie;
    event.noteId = -1;
    event.portIndex = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

//==============================================================================
// Id strings, exactly as hosts spell them.
namespace ids
{
constexpr const char* pluginFactory = "clap.plugin-factory";

constexpr const char* featureInstrument = "instrument";
constexpr const char* featureDrumMachine = "drum-machine";
constexpr const char* featureSampler = "sampler";
constexpr const char* featureStereo = "stereo";
constexpr const char* featureMono = "mono";
} // namespace ids

//==============================================================================
// Layout checks for x86_64 Linux (LP64): these are the sizes and offsets hosts are built with.
#if defined(__x86_64__)
static_assert (sizeof (Version) == 12);
static_assert (sizeof (Host) == 88);
static_assert (offsetof (Host, hostData) == 16);
static_assert (offsetof (Host, getExtension) == 56);
static_assert (offsetof (Host, requestCallback) == 80);

static_assert (sizeof (EventHeader) == 16);
static_assert (offsetof (EventHeader, time) == 4);
static_assert (offsetof (EventHeader, spaceId) == 8);
static_assert (offsetof (EventHeader, type) == 10);
static_assert (offsetof (EventHeader, flags) == 12);
static_assert (sizeof (EventNote) == 40);
static_assert (offsetof (EventNote, noteId) == 16);
static_assert (offsetof (EventNote, portIndex) == 20);
static_assert (offsetof (EventNote, channel) == 22);
static_assert (offsetof (EventNote, key) == 24);
static_assert (offsetof (EventNote, velocity) == 32);
static_assert (sizeof (EventParamValue) == 56);
static_assert (offsetof (EventParamValue, paramId) == 16);
static_assert (offsetof (EventParamValue, cookie) == 24);
static_assert (offsetof (EventParamValue, noteId) == 32);
static_assert (offsetof (EventParamValue, key) == 40);
static_assert (offsetof (EventParamValue, value) == 48);
static_assert (sizeof (EventParamGesture) == 20);
static_assert (sizeof (EventTransport) == 104);
static_assert (offsetof (EventTransport, flags) == 16);
static_assert (offsetof (EventTransport, songPosBeats) == 24);
static_assert (offsetof (EventTransport, songPosSeconds) == 32);
static_assert (offsetof (EventTransport, tempo) == 40);
static_assert (offsetof (EventTransport, tempoInc) == 48);
static_assert (offsetof (EventTransport, loopStartBeats) == 56);
static_assert (offsetof (EventTransport, barStart) == 88);
static_assert (offsetof (EventTransport, barNumber) == 96);
static_assert (offsetof (EventTransport, timeSigNumerator) == 100);
static_assert (offsetof (EventTransport, timeSigDenominator) == 102);
static_assert (sizeof (EventMidi) == 24);
static_assert (offsetof (EventMidi, portIndex) == 16);
static_assert (offsetof (EventMidi, data) == 18);
static_assert (sizeof (EventMidiSysex) == 40);
static_assert (offsetof (EventMidiSysex, buffer) == 24);
static_assert (sizeof (EventMidi2) == 36);
static_assert (sizeof (InputEvents) == 24);
static_assert (sizeof (OutputEvents) == 16);

static_assert (sizeof (AudioBuffer) == 32);
static_assert (offsetof (AudioBuffer, channelCount) == 16);
static_assert (offsetof (AudioBuffer, constantMask) == 24);
static_assert (sizeof (Process) == 64);
static_assert (offsetof (Process, framesCount) == 8);
static_assert (offsetof (Process, transport) == 16);
static_assert (offsetof (Process, audioOutputs) == 32);
static_assert (offsetof (Process, audioInputsCount) == 40);
static_assert (offsetof (Process, audioOutputsCount) == 44);
static_assert (offsetof (Process, inEvents) == 48);
static_assert (offsetof (Process, outEvents) == 56);

static_assert (sizeof (PluginDescriptor) == 88);
static_assert (offsetof (PluginDescriptor, id) == 16);
static_assert (offsetof (PluginDescriptor, version) == 64);
static_assert (offsetof (PluginDescriptor, features) == 80);
static_assert (sizeof (Plugin) == 96);
static_assert (offsetof (Plugin, init) == 16);
static_assert (offsetof (Plugin, activate) == 32);
static_assert (offsetof (Plugin, reset) == 64);
static_assert (offsetof (Plugin, process) == 72);
static_assert (offsetof (Plugin, getExtension) == 80);
static_assert (offsetof (Plugin, onMainThread) == 88);
static_assert (sizeof (PluginFactory) == 24);
static_assert (sizeof (PluginEntry) == 40);
static_assert (offsetof (PluginEntry, init) == 16);
static_assert (offsetof (PluginEntry, getFactory) == 32);

static_assert (sizeof (IStream) == 16);
static_assert (sizeof (OStream) == 16);
#endif
} // namespace clapabi

#include "wrappers/clap/ClapAbiExtensions.h"
