#pragma once

/*
    The part of the CLAP 1.2.7 C ABI that Tumbalo uses, written out for this project.

    Only the binary layout, the id strings and the numeric constants matter to a host: type and
    member names are ours. Every struct below is a plain C struct with natural alignment, every
    function pointer uses the platform's C calling convention, and every id string is byte-for-byte
    the one the ABI defines. The static_asserts at the end pin the x86_64 layout, so a change that
    would break a host fails the build instead.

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

//==============================================================================
// Extensions: audio ports

enum AudioPortFlags : uint32_t
{
    audioPortIsMain = 1u << 0,
    audioPortSupports64Bits = 1u << 1,
    audioPortPrefers64Bits = 1u << 2,
    audioPortRequiresCommonSampleSize = 1u << 3,
};

struct AudioPortInfo
{
    ClapId id;
    char name[nameSize];
    uint32_t flags;
    uint32_t channelCount;
    const char* portType;
    ClapId inPlacePair;
};

struct PluginAudioPorts
{
    uint32_t (*count) (const Plugin* plugin, bool isInput);
    bool (*get) (const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};

enum AudioPortsRescanFlags : uint32_t
{
    audioPortsRescanNames = 1u << 0,
    audioPortsRescanFlags = 1u << 1,
    audioPortsRescanChannelCount = 1u << 2,
    audioPortsRescanPortType = 1u << 3,
    audioPortsRescanInPlacePair = 1u << 4,
    audioPortsRescanList = 1u << 5,
};

struct HostAudioPorts
{
    bool (*isRescanFlagSupported) (const Host* host, uint32_t flag);
    void (*rescan) (const Host* host, uint32_t flags);
};

struct AudioPortsConfig
{
    ClapId id;
    char name[nameSize];
    uint32_t inputPortCount;
    uint32_t outputPortCount;

    bool hasMainInput;
    uint32_t mainInputChannelCount;
    const char* mainInputPortType;

    bool hasMainOutput;
    uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

struct PluginAudioPortsConfig
{
    uint32_t (*count) (const Plugin* plugin);
    bool (*get) (const Plugin* plugin, uint32_t index, AudioPortsConfig* config);
    bool (*select) (const Plugin* plugin, ClapId configId);    // [main-thread & !active]
};

//==============================================================================
// Extensions: note ports

enum NoteDialect : uint32_t
{
    noteDialectClap = 1u << 0,
    noteDialectMidi = 1u << 1,
    noteDialectMidiMpe = 1u << 2,
    noteDialectMidi2 = 1u << 3,
};

struct NotePortInfo
{
    ClapId id;
    uint32_t supportedDialects;
    uint32_t preferredDialect;
    char name[nameSize];
};

struct PluginNotePorts
{
    uint32_t (*count) (const Plugin* plugin, bool isInput);
    bool (*get) (const Plugin* plugin, uint32_t index, bool isInput, NotePortInfo* info);
};

//==============================================================================
// Extensions: parameters

enum ParamInfoFlags : uint32_t
{
    paramIsStepped = 1u << 0,
    paramIsPeriodic = 1u << 1,
    paramIsHidden = 1u << 2,
    paramIsReadonly = 1u << 3,
    paramIsBypass = 1u << 4,
    paramIsAutomatable = 1u << 5,
    paramIsAutomatablePerNoteId = 1u << 6,
    paramIsAutomatablePerKey = 1u << 7,
    paramIsAutomatablePerChannel = 1u << 8,
    paramIsAutomatablePerPort = 1u << 9,
    paramIsModulatable = 1u << 10,
    paramIsModulatablePerNoteId = 1u << 11,
    paramIsModulatablePerKey = 1u << 12,
    paramIsModulatablePerChannel = 1u << 13,
    paramIsModulatablePerPort = 1u << 14,
    paramRequiresProcess = 1u << 15,
    paramIsEnum = 1u << 16,
};

struct ParamInfo
{
    ClapId id;
    uint32_t flags;
    void* cookie;
    char name[nameSize];
    char module[pathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams
{
    uint32_t (*count) (const Plugin* plugin);
    bool (*getInfo) (const Plugin* plugin, uint32_t paramIndex, ParamInfo* info);
    bool (*getValue) (const Plugin* plugin, ClapId paramId, double* outValue);
    bool (*valueToText) (const Plugin* plugin, ClapId paramId, double value, char* outBuffer, uint32_t outBufferCapacity);
    bool (*textToValue) (const Plugin* plugin, ClapId paramId, const char* text, double* outValue);
    void (*flush) (const Plugin* plugin, const InputEvents* in, const OutputEvents* out);  // [active ? audio-thread : main-thread]
};

enum ParamRescanFlags : uint32_t
{
    paramRescanValues = 1u << 0,
    paramRescanText = 1u << 1,
    paramRescanInfo = 1u << 2,
    paramRescanAll = 1u << 3,
};

enum ParamClearFlags : uint32_t
{
    paramClearAll = 1u << 0,
    paramClearAutomations = 1u << 1,
    paramClearModulations = 1u << 2,
};

struct HostParams
{
    void (*rescan) (const Host* host, uint32_t flags);                 // [main-thread]
    void (*clear) (const Host* host, ClapId paramId, uint32_t flags);  // [main-thread]
    void (*requestFlush) (const Host* host);                           // [thread-safe, !audio-thread]
};

//==============================================================================
// Extensions: state, latency, tail

struct PluginState
{
    bool (*save) (const Plugin* plugin, const OStream* stream);
    bool (*load) (const Plugin* plugin, const IStream* stream);
};

struct HostState
{
    void (*markDirty) (const Host* host);
};

struct PluginLatency
{
    uint32_t (*get) (const Plugin* plugin);
};

struct HostLatency
{
    void (*changed) (const Host* host);
};

struct PluginTail
{
    uint32_t (*get) (const Plugin* plugin);
};

//==============================================================================
// Extensions: GUI

using XWindow = unsigned long;

struct Window
{
    const char* api;
    union
    {
        void* cocoa;
        XWindow x11;
        void* win32;
        void* ptr;
    };
};

struct GuiResizeHints
{
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    uint32_t aspectRatioWidth;
    uint32_t aspectRatioHeight;
};

struct PluginGui
{
    bool (*isApiSupported) (const Plugin* plugin, const char* api, bool isFloating);
    bool (*getPreferredApi) (const Plugin* plugin, const char** api, bool* isFloating);
    bool (*create) (const Plugin* plugin, const char* api, bool isFloating);
    void (*destroy) (const Plugin* plugin);
    bool (*setScale) (const Plugin* plugin, double scale);
    bool (*getSize) (const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*canResize) (const Plugin* plugin);
    bool (*getResizeHints) (const Plugin* plugin, GuiResizeHints* hints);
    bool (*adjustSize) (const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*setSize) (const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*setParent) (const Plugin* plugin, const Window* window);
    bool (*setTransient) (const Plugin* plugin, const Window* window);
    void (*suggestTitle) (const Plugin* plugin, const char* title);
    bool (*show) (const Plugin* plugin);
    bool (*hide) (const Plugin* plugin);
};

struct HostGui
{
    void (*resizeHintsChanged) (const Host* host);
    bool (*requestResize) (const Host* host, uint32_t width, uint32_t height);
    bool (*requestShow) (const Host* host);
    bool (*requestHide) (const Host* host);
    void (*closed) (const Host* host, bool wasDestroyed);
};

//==============================================================================
// Extensions: threads, timers and file descriptors

struct HostThreadCheck
{
    bool (*isMainThread) (const Host* host);
    bool (*isAudioThread) (const Host* host);
};

struct PluginTimerSupport
{
    void (*onTimer) (const Plugin* plugin, ClapId timerId);
};

struct HostTimerSupport
{
    bool (*registerTimer) (const Host* host, uint32_t periodMs, ClapId* timerId);
    bool (*unregisterTimer) (const Host* host, ClapId timerId);
};

enum PosixFdFlags : uint32_t
{
    posixFdRead = 1u << 0,
    posixFdWrite = 1u << 1,
    posixFdError = 1u << 2,
};

struct PluginPosixFdSupport
{
    void (*onFd) (const Plugin* plugin, int fd, uint32_t flags);
};

struct HostPosixFdSupport
{
    bool (*registerFd) (const Host* host, int fd, uint32_t flags);
    bool (*modifyFd) (const Host* host, int fd, uint32_t flags);
    bool (*unregisterFd) (const Host* host, int fd);
};

//==============================================================================
// Extensions: log

enum LogSeverity : int32_t
{
    logDebug = 0,
    logInfo = 1,
    logWarning = 2,
    logError = 3,
    logFatal = 4,
    logHostMisbehaving = 5,
    logPluginMisbehaving = 6,
};

struct HostLog
{
    void (*log) (const Host* host, int32_t severity, const char* message);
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

constexpr const char* audioPorts = "clap.audio-ports";
constexpr const char* audioPortsConfig = "clap.audio-ports-config";
constexpr const char* notePorts = "clap.note-ports";
constexpr const char* params = "clap.params";
constexpr const char* state = "clap.state";
constexpr const char* latency = "clap.latency";
constexpr const char* tail = "clap.tail";
constexpr const char* gui = "clap.gui";
constexpr const char* threadCheck = "clap.thread-check";
constexpr const char* timerSupport = "clap.timer-support";
constexpr const char* posixFdSupport = "clap.posix-fd-support";
constexpr const char* log = "clap.log";

constexpr const char* portMono = "mono";
constexpr const char* portStereo = "stereo";

constexpr const char* windowApiX11 = "x11";
constexpr const char* windowApiWin32 = "win32";
constexpr const char* windowApiCocoa = "cocoa";
constexpr const char* windowApiWayland = "wayland";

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

static_assert (sizeof (AudioPortInfo) == 288);
static_assert (offsetof (AudioPortInfo, name) == 4);
static_assert (offsetof (AudioPortInfo, flags) == 260);
static_assert (offsetof (AudioPortInfo, channelCount) == 264);
static_assert (offsetof (AudioPortInfo, portType) == 272);
static_assert (offsetof (AudioPortInfo, inPlacePair) == 280);
static_assert (sizeof (AudioPortsConfig) == 304);
static_assert (offsetof (AudioPortsConfig, hasMainInput) == 268);
static_assert (offsetof (AudioPortsConfig, mainInputChannelCount) == 272);
static_assert (offsetof (AudioPortsConfig, mainInputPortType) == 280);
static_assert (offsetof (AudioPortsConfig, hasMainOutput) == 288);
static_assert (offsetof (AudioPortsConfig, mainOutputChannelCount) == 292);
static_assert (offsetof (AudioPortsConfig, mainOutputPortType) == 296);
static_assert (sizeof (NotePortInfo) == 268);
static_assert (offsetof (NotePortInfo, name) == 12);
static_assert (sizeof (ParamInfo) == 1320);
static_assert (offsetof (ParamInfo, cookie) == 8);
static_assert (offsetof (ParamInfo, name) == 16);
static_assert (offsetof (ParamInfo, module) == 272);
static_assert (offsetof (ParamInfo, minValue) == 1296);
static_assert (offsetof (ParamInfo, defaultValue) == 1312);
static_assert (sizeof (Window) == 16);
static_assert (offsetof (Window, x11) == 8);
static_assert (sizeof (GuiResizeHints) == 12);
static_assert (offsetof (GuiResizeHints, aspectRatioWidth) == 4);

static_assert (sizeof (PluginAudioPorts) == 16);
static_assert (sizeof (PluginAudioPortsConfig) == 24);
static_assert (sizeof (PluginNotePorts) == 16);
static_assert (sizeof (PluginParams) == 48);
static_assert (sizeof (HostParams) == 24);
static_assert (sizeof (PluginState) == 16);
static_assert (sizeof (PluginGui) == 120);
static_assert (sizeof (HostGui) == 40);
static_assert (sizeof (HostThreadCheck) == 16);
static_assert (sizeof (HostTimerSupport) == 16);
static_assert (sizeof (HostPosixFdSupport) == 24);
#endif
} // namespace clapabi
