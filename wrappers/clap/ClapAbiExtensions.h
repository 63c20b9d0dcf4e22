#pragma once

/*
    The CLAP 1.2.7 extensions Tumbalo offers or asks its host for, written out for this project;
    see ClapAbi.h for what is kept exact and why.
*/

#include "wrappers/clap/ClapAbi.h"

namespace clapabi
{
// Function pointer types declared in this block get C language linkage, matching the core header's
// calling convention; struct layout is not changed by it.
extern "C"
{
//==============================================================================
// Extensions: audio ports

enum AudioPortFlags : uint32_t
{
    // Each flag is one bit OR-ed into AudioPortInfo::flags: a main port that also accepts 64-bit
    // samples carries audioPortIsMain | audioPortSupports64Bits = 3.
    audioPortIsMain = 1u << 0,
    audioPortSupports64Bits = 1u << 1,
    audioPortPrefers64Bits = 1u << 2,
    audioPortRequiresCommonSampleSize = 1u << 3,
};

// name is a fixed nameSize array stored inside the struct, so its text and terminator must fit in
// 256 bytes; portType is a pointer to a string such as ids::portStereo.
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
    // Both calls take isInput to choose between the input list and the output list; get fills the
    // AudioPortInfo the caller passes in.
    uint32_t (*count) (const Plugin* plugin, bool isInput);
    bool (*get) (const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};

enum AudioPortsRescanFlags : uint32_t
{
    // These bits are combined in the flags given to HostAudioPorts::rescan, for example names plus
    // channel count = 1 | 4 = 5.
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

    // Each one-byte bool is followed by three padding bytes so that the next uint32_t stays
    // 4-aligned: hasMainInput at 268 puts mainInputChannelCount at 272.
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
    // These bits go into supportedDialects as a mask, for example CLAP plus MIDI = 1 | 2 = 3.
    noteDialectClap = 1u << 0,
    noteDialectMidi = 1u << 1,
    noteDialectMidiMpe = 1u << 2,
    noteDialectMidi2 = 1u << 3,
};

// With three 4-byte fields before it, name starts at 12 and the struct is 12 + 256 = 268 bytes,
// unpadded because nothing in it needs more than 4-byte alignment.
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
    // These are OR-ed into ParamInfo::flags: a stepped, automatable enum parameter has 1 | 32 |
    // 65536 = 65569.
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
    // cookie is an opaque pointer, the same kind that makeParamValue puts into value events.
    void* cookie;
    char name[nameSize];
    // module holds pathSize bytes, so it is the largest field and pushes minValue to 272 + 1024 =
    // 1296.
    char module[pathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams
{
    uint32_t (*count) (const Plugin* plugin);
    // getInfo takes a position (paramIndex) while getValue and the two text conversions take the
    // paramId read from a ParamInfo.
    bool (*getInfo) (const Plugin* plugin, uint32_t paramIndex, ParamInfo* info);
    bool (*getValue) (const Plugin* plugin, ClapId paramId, double* outValue);
    // The text is written into the caller's buffer, whose size is passed as outBufferCapacity.
    bool (*valueToText) (const Plugin* plugin, ClapId paramId, double value, char* outBuffer, uint32_t outBufferCapacity);
    bool (*textToValue) (const Plugin* plugin, ClapId paramId, const char* text, double* outValue);
    void (*flush) (const Plugin* plugin, const InputEvents* in, const OutputEvents* out);  // [active ? audio-thread : main-thread]
};

enum ParamRescanFlags : uint32_t
{
    // These are bits OR-ed into the flags of HostParams::rescan, and ParamClearFlags below plays
    // the same role for HostParams::clear.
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
    // State leaves through the host's OStream write callback and comes back through its IStream
    // read callback, so a plug-in has to handle short reads and the -1 error value described in
    // the core header.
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
    // api holds one of the ids::windowApi strings and tells which union member holds the handle:
    // for "x11" it is the x11 window id, and the other APIs use pointers.
    const char* api;
    // All union members begin at offset 8, and XWindow is as wide as a pointer on LP64, so Window
    // is 16 bytes in total.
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
    // Three one-byte bools fill offsets 0 to 2 and a padding byte follows, so aspectRatioWidth
    // lands at 4 and the struct is 12 bytes.
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    uint32_t aspectRatioWidth;
    uint32_t aspectRatioHeight;
};

struct PluginGui
{
    // isApiSupported, getPreferredApi and create all use the same ids::windowApi strings that
    // appear in Window::api.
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
    // setParent passes the host's Window, whose x11 member carries the id of an X11 parent window.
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
    // registerTimer returns the new timer's id through timerId, and PluginTimerSupport::onTimer is
    // later called with that id.
    bool (*registerTimer) (const Host* host, uint32_t periodMs, ClapId* timerId);
    bool (*unregisterTimer) (const Host* host, ClapId timerId);
};

enum PosixFdFlags : uint32_t
{
    // The bits form a mask passed to registerFd and modifyFd and reported back to onFd: read plus
    // write = 3.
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
    // Values passed as the int32 severity argument of HostLog::log.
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
// Id strings, exactly as hosts spell them.
namespace ids
{
// These are handed to getExtension and must match the strings that hosts use byte for byte.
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

// Values for AudioPortInfo::portType and for the port-type pointers in AudioPortsConfig.
constexpr const char* portMono = "mono";
constexpr const char* portStereo = "stereo";

// Values for Window::api and for the api arguments of PluginGui.
constexpr const char* windowApiX11 = "x11";
constexpr const char* windowApiWin32 = "win32";
constexpr const char* windowApiCocoa = "cocoa";
constexpr const char* windowApiWayland = "wayland";
} // namespace ids

//==============================================================================
// Layout checks for x86_64 Linux (LP64).
#if defined(__x86_64__)
static_assert (sizeof (AudioPortInfo) == 288);
// After the 4-byte id and the 256-byte name, flags sits at 260 and channelCount at 264; portType
// needs 8-byte alignment, so 4 bytes of padding put it at 272, and inPlacePair at 280 is padded
// out to a size of 288.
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
// The offset chain is cookie at 8, name at 16, module at 272, the three doubles at 1296, 1304 and
// 1312, and 1320 bytes in total.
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

// Each function table is 8 bytes per pointer on x86_64, for example six pointers for PluginParams
// give 48 and fifteen for PluginGui give 120.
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
