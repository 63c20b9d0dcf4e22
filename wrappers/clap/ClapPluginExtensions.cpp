// The extensions a ClapPluginInstance offers: their tables, and the instance's side of each call.

#include "wrappers/clap/ClapPluginInstance.h"

#include "wrappers/clap/ClapTrampoline.h"
#include "wrappers/common/EditorDisplay.h"

#include <cstring>

namespace
{
using P = const clapabi::Plugin*;
using I = ClapPluginInstance;

// Each table's lambdas turn the host's plug-in pointer into the instance through callInstance and
// forward the remaining arguments; the entries are positional, so their order must follow the
// field order of the clapabi struct.
const clapabi::PluginAudioPorts audioPorts {
    [] (P p, bool isInput) { return callInstance<&I::audioPortCount> (p, isInput); },
    [] (P p, uint32_t index, bool isInput, clapabi::AudioPortInfo* info) { return callInstance<&I::audioPortInfo> (p, index, isInput, info); },
};

const clapabi::PluginAudioPortsConfig audioPortsConfig {
    [] (P p) { return callInstance<&I::audioPortsConfigCount> (p); },
    [] (P p, uint32_t index, clapabi::AudioPortsConfig* config) { return callInstance<&I::audioPortsConfig> (p, index, config); },
    [] (P p, clapabi::ClapId id) { return callInstance<&I::selectAudioPortsConfig> (p, id); },
};

const clapabi::PluginNotePorts notePorts {
    [] (P p, bool isInput) { return callInstance<&I::notePortCount> (p, isInput); },
    [] (P p, uint32_t index, bool isInput, clapabi::NotePortInfo* info) { return callInstance<&I::notePortInfo> (p, index, isInput, info); },
};

// The flush entry returns nothing, so its lambda discards no result; the other entries return what
// the instance members return.
const clapabi::PluginParams params {
    [] (P p) { return callInstance<&I::paramCount> (p); },
    [] (P p, uint32_t index, clapabi::ParamInfo* info) { return callInstance<&I::paramInfo> (p, index, info); },
    [] (P p, clapabi::ClapId id, double* value) { return callInstance<&I::paramValue> (p, id, value); },
    [] (P p, clapabi::ClapId id, double value, char* buffer, uint32_t capacity) { return callInstance<&I::paramValueToText> (p, id, value, buffer, capacity); },
    [] (P p, clapabi::ClapId id, const char* text, double* value) { return callInstance<&I::paramTextToValue> (p, id, text, value); },
    [] (P p, const clapabi::InputEvents* in, const clapabi::OutputEvents* out) { callInstance<&I::flushParams> (p, in, out); },
};

const clapabi::PluginState state {
    [] (P p, const clapabi::OStream* stream) { return callInstance<&I::saveState> (p, stream); },
    [] (P p, const clapabi::IStream* stream) { return callInstance<&I::loadState> (p, stream); },
};

const clapabi::PluginLatency latency { [] (P p) { return callInstance<&I::latency> (p); } };
const clapabi::PluginTail tail { [] (P p) { return callInstance<&I::tail> (p); } };

// The two entries returning false and doing nothing take no action: a floating window is refused
// and the string passed next is ignored. show and hide share guiSetVisible, differing only in the
// flag.
const clapabi::PluginGui gui {
    [] (P p, const char* api, bool isFloating) { return callInstance<&I::guiIsApiSupported> (p, api, isFloating); },
    [] (P p, const char** api, bool* isFloating) { return callInstance<&I::guiPreferredApi> (p, api, isFloating); },
    [] (P p, const char* api, bool isFloating) { return callInstance<&I::guiCreate> (p, api, isFloating); },
    [] (P p) { callInstance<&I::guiDestroy> (p); },
    [] (P p, double scale) { return callInstance<&I::guiSetScale> (p, scale); },
    [] (P p, uint32_t* width, uint32_t* height) { return callInstance<&I::guiGetSize> (p, width, height); },
    [] (P p) { return callInstance<&I::guiCanResize> (p); },
    [] (P p, clapabi::GuiResizeHints* hints) { return callInstance<&I::guiResizeHints> (p, hints); },
    [] (P p, uint32_t* width, uint32_t* height) { return callInstance<&I::guiAdjustSize> (p, width, height); },
    [] (P p, uint32_t width, uint32_t height) { return callInstance<&I::guiSetSize> (p, width, height); },
    [] (P p, const clapabi::Window* window) { return callInstance<&I::guiSetParent> (p, window); },
    [] (P, const clapabi::Window*) { return false; },  // no floating windows
    [] (P, const char*) {},
    [] (P p) { return callInstance<&I::guiSetVisible> (p, true); },
    [] (P p) { return callInstance<&I::guiSetVisible> (p, false); },
};

// Timer and descriptor notices carry no result back to the host, so these lambdas return nothing.
const clapabi::PluginTimerSupport timerSupport { [] (P p, clapabi::ClapId id) { callInstance<&I::onTimer> (p, id); } };
const clapabi::PluginPosixFdSupport posixFdSupport { [] (P p, int fd, uint32_t flags) { callInstance<&I::onFd> (p, fd, flags); } };

// Pairs an extension id string with the address of its table; getExtension hands that address to
// the host, so the tables are namespace-scope constants that outlive any instance.
struct Offered
{
    const char* id;
    const void* extension;
};

// Searched in order by getExtension; with a repeated id the first entry would win.
const Offered offeredExtensions[] = {
    { clapabi::ids::audioPorts, &audioPorts },
    { clapabi::ids::audioPortsConfig, &audioPortsConfig },
    { clapabi::ids::notePorts, &notePorts },
    { clapabi::ids::params, &params },
    { clapabi::ids::state, &state },
    { clapabi::ids::latency, &latency },
    { clapabi::ids::tail, &tail },
    { clapabi::ids::gui, &gui },
    { clapabi::ids::timerSupport, &timerSupport },
    { clapabi::ids::posixFdSupport, &posixFdSupport },
};

// The main output in its two shapes; the id is the number of channels less one.
constexpr clapabi::ClapId stereoConfigId = 0;
// audioPortsConfig maps index 0 to stereoConfigId and index 1 to monoConfigId, so a config's index
// and id coincide.
constexpr clapabi::ClapId monoConfigId = 1;

// strncpy does not terminate a name as long as the buffer, so the last byte is always zeroed: a
// name of nameSize bytes or more keeps its first nameSize - 1 bytes, possibly cutting a UTF-8
// sequence.
void copyName (const char* name, char (&destination)[clapabi::nameSize])
{
    std::strncpy (destination, name, clapabi::nameSize - 1);
    destination[clapabi::nameSize - 1] = 0;
}
} // namespace

// Unlike the other calls this one checks neither initialisation nor thread; a null or unknown id
// gives nullptr, meaning the extension is not offered.
const void* ClapPluginInstance::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    for (const auto& offered : offeredExtensions)
        if (std::strcmp (offered.id, id) == 0)
            return offered.extension;

    return nullptr;
}

//==============================================================================
uint32_t ClapPluginInstance::audioPortCount (bool isInput) const
{
    if (! readyOnMainThread ("audio-ports.count"))
        return 0;

    // One output port and no input port; audioPortInfo accepts only that combination.
    return isInput ? 0u : 1u;
}

bool ClapPluginInstance::audioPortInfo (uint32_t index, bool isInput, clapabi::AudioPortInfo* info) const
{
    // Only index 0 of the output side exists, so any other request, or a null info, fails without
    // a log.
    if (! readyOnMainThread ("audio-ports.get") || isInput || index != 0 || info == nullptr)
        return false;

    const auto channels = (uint32_t) processor->getTotalNumOutputChannels();
    const auto* bus = processor->getBus (false, 0);

    *info = {};
    info->id = 0;
    // Falls back to "Output" when the processor has no first output bus.
    copyName (bus != nullptr ? bus->getName().toRawUTF8() : "Output", info->name);
    info->flags = clapabi::audioPortIsMain;
    info->channelCount = channels;
    // Only a single channel is labelled mono; any other count is given the stereo type.
    info->portType = channels == 1 ? clapabi::ids::portMono : clapabi::ids::portStereo;
    // There is no input port to pair with for in-place processing.
    info->inPlacePair = clapabi::invalidId;
    return true;
}

uint32_t ClapPluginInstance::audioPortsConfigCount() const
{
    // Both shapes are always listed once the call is allowed, whatever the current layout.
    return readyOnMainThread ("audio-ports-config.count") ? 2u : 0u;
}

bool ClapPluginInstance::audioPortsConfig (uint32_t index, clapabi::AudioPortsConfig* config) const
{
    // index is unsigned, so this leaves exactly 0 and 1.
    if (! readyOnMainThread ("audio-ports-config.get") || index > 1 || config == nullptr)
        return false;

    const bool stereo = index == 0;
    *config = {};
    config->id = stereo ? stereoConfigId : monoConfigId;
    copyName (stereo ? "Stereo" : "Mono", config->name);
    config->inputPortCount = 0;
    config->outputPortCount = 1;
    config->hasMainInput = false;
    config->mainInputPortType = "";   // hosts copy every string, even where the port does not exist
    config->hasMainOutput = true;
    config->mainOutputChannelCount = stereo ? 2 : 1;
    config->mainOutputPortType = stereo ? clapabi::ids::portStereo : clapabi::ids::portMono;
    return true;
}

bool ClapPluginInstance::selectAudioPortsConfig (clapabi::ClapId configId)
{
    if (! readyOnMainThread ("audio-ports-config.select"))
        return false;

    // The layout is fixed while active; refuse logs the reason and returns false.
    if (active)
        return refuse ("audio-ports-config.select", "the plug-in is active");

    if (configId != stereoConfigId && configId != monoConfigId)
        return refuse ("audio-ports-config.select", "unknown configuration");

    // Only the first output bus changes; the rest of the current layout is kept, and
    // setBusesLayout's own verdict is what the host gets back.
    auto layout = processor->getBusesLayout();
    if (layout.outputBuses.isEmpty())
        return false;

    layout.outputBuses.getReference (0) = configId == monoConfigId ? juce::AudioChannelSet::mono()
                                                                   : juce::AudioChannelSet::stereo();
    return processor->setBusesLayout (layout);
}

uint32_t ClapPluginInstance::notePortCount (bool isInput) const
{
    if (! readyOnMainThread ("note-ports.count"))
        return 0;

    // A note input port exists only when the processor accepts MIDI; there is never a note output.
    return isInput && processor->acceptsMidi() ? 1u : 0u;
}

bool ClapPluginInstance::notePortInfo (uint32_t index, bool isInput, clapabi::NotePortInfo* info) const
{
    if (! readyOnMainThread ("note-ports.get") || ! isInput || index != 0 || info == nullptr || ! processor->acceptsMidi())
        return false;

    *info = {};
    info->id = 0;
    // Both CLAP note events and MIDI are accepted, CLAP preferred.
    info->supportedDialects = clapabi::noteDialectClap | clapabi::noteDialectMidi;
    info->preferredDialect = clapabi::noteDialectClap;
    copyName ("Notes", info->name);
    return true;
}

//==============================================================================
uint32_t ClapPluginInstance::paramCount() const
{
    // When the call is not allowed the host sees zero parameters rather than an error.
    return readyOnMainThread ("params.count") ? parameters->count() : 0u;
}

bool ClapPluginInstance::paramInfo (uint32_t index, clapabi::ParamInfo* info) const
{
    // The checks short-circuit: thread and init first, then the pointer, and only then the bridge.
    return readyOnMainThread ("params.get_info") && info != nullptr && parameters->getInfo (index, *info);
}

bool ClapPluginInstance::paramValue (clapabi::ClapId id, double* value) const
{
    return readyOnMainThread ("params.get_value") && value != nullptr && parameters->getValue (id, *value);
}

bool ClapPluginInstance::paramValueToText (clapabi::ClapId id, double value, char* buffer, uint32_t capacity) const
{
    // buffer and capacity go to the bridge as they are.
    return readyOnMainThread ("params.value_to_text") && parameters->valueToText (id, value, buffer, capacity);
}

bool ClapPluginInstance::paramTextToValue (clapabi::ClapId id, const char* text, double* value) const
{
    return readyOnMainThread ("params.text_to_value") && value != nullptr && parameters->textToValue (id, text, *value);
}

//==============================================================================
bool ClapPluginInstance::guiIsApiSupported (const char* api, bool isFloating) const
{
    // No DISPLAY, no editor: nothing falls back to another display (see EditorDisplay.h).
    return readyOnMainThread ("gui.is_api_supported") && api != nullptr && ! isFloating
        && std::strcmp (api, clapabi::ids::windowApiX11) == 0 && processor->hasEditor() && EditorDisplay::isNamed();
}

// Always offers an embedded X11 window, matching the only API guiIsApiSupported accepts.
bool ClapPluginInstance::guiPreferredApi (const char** api, bool* isFloating) const
{
    if (! readyOnMainThread ("gui.get_preferred_api") || api == nullptr || isFloating == nullptr)
        return false;

    *api = clapabi::ids::windowApiX11;
    *isFloating = false;
    return true;
}

// guiIsApiSupported already does the initialisation and main-thread check, so no separate
// readyOnMainThread is needed.
bool ClapPluginInstance::guiCreate (const char* api, bool isFloating)
{
    if (! guiIsApiSupported (api, isFloating))
        return false;

    // A second create is refused; the host must destroy the existing editor first.
    if (editor != nullptr)
        return refuse ("gui.create", "the editor already exists");

    // Set inside the message-thread work; runOnMessageThread blocks, so it is final when returned.
    // If no display is open it stays false and the call fails without a log.
    bool created = false;
    runOnMessageThread ([this, &created]
    {
        if (! EditorDisplay::isOpen())
            return;

        // A loss reported for an earlier editor is not this one's.
        pendingMainThreadWork.fetch_and (~(uint32_t) reportEditorLost);

        // The host hears of an editor lost with its window (and then destroys it) on its main thread.
        editor = std::make_unique<ClapEditorHost> (*processor, host, hostGui, [this]
        {
            // The callback may run on another thread: it only sets the flag and asks the host for
            // a main-thread callback, where the loss is reported.
            pendingMainThreadWork.fetch_or (reportEditorLost);
            host->requestCallback (host);
        });
        // On failure the editor is dropped, so editor stays null and a later create may try again.
        created = editor->create();

        if (! created)
            editor.reset();
    });

    return created;
}

void ClapPluginInstance::guiDestroy()
{
    // Without an editor there is nothing to destroy, and the call returns quietly.
    if (! readyOnMainThread ("gui.destroy") || editor == nullptr)
        return;

    // The editor is a JUCE component and is destroyed on the message thread.
    runOnMessageThread ([this] { editor.reset(); });

    // A loss noticed before the host destroyed this editor is not to be reported any more: it
    // would close the host's next one. No notice can come after the editor is gone.
    pendingMainThreadWork.fetch_and (~(uint32_t) reportEditorLost);
}

// Each GUI call below follows one pattern: refuse without an editor, run the editor call on the
// message thread, and pass its result back through a captured local.
bool ClapPluginInstance::guiSetScale (double scale)
{
    if (! readyOnMainThread ("gui.set_scale") || editor == nullptr)
        return false;

    bool result = false;
    runOnMessageThread ([&] { result = editor->setScale (scale); });
    return result;
}

bool ClapPluginInstance::guiGetSize (uint32_t* width, uint32_t* height)
{
    if (! readyOnMainThread ("gui.get_size") || editor == nullptr || width == nullptr || height == nullptr)
        return false;

    bool result = false;
    runOnMessageThread ([&] { result = editor->getSize (*width, *height); });
    return result;
}

bool ClapPluginInstance::guiCanResize()
{
    if (! readyOnMainThread ("gui.can_resize") || editor == nullptr)
        return false;

    bool result = false;
    runOnMessageThread ([&] { result = editor->canResize(); });
    return result;
}

bool ClapPluginInstance::guiResizeHints (clapabi::GuiResizeHints* hints)
{
    if (! readyOnMainThread ("gui.get_resize_hints") || editor == nullptr || hints == nullptr)
        return false;

    bool result = false;
    runOnMessageThread ([&] { result = editor->getResizeHints (*hints); });
    return result;
}

bool ClapPluginInstance::guiAdjustSize (uint32_t* width, uint32_t* height)
{
    if (! readyOnMainThread ("gui.adjust_size") || editor == nullptr || width == nullptr || height == nullptr)
        return false;

    bool result = false;
    runOnMessageThread ([&] { result = editor->adjustSize (*width, *height); });
    return result;
}

bool ClapPluginInstance::guiSetSize (uint32_t width, uint32_t height)
{
    if (! readyOnMainThread ("gui.set_size") || editor == nullptr)
        return false;

    bool result = false;
    runOnMessageThread ([&] { result = editor->setSize (width, height); });
    return result;
}

bool ClapPluginInstance::guiSetParent (const clapabi::Window* window)
{
    // Only an X11 window is accepted, since that is the only API offered; a null api string fails
    // rather than reaching strcmp.
    if (! readyOnMainThread ("gui.set_parent") || editor == nullptr || window == nullptr
        || window->api == nullptr || std::strcmp (window->api, clapabi::ids::windowApiX11) != 0)
        return false;

    bool result = false;
    // The X11 handle is handed to the editor as the parent for embedding.
    runOnMessageThread ([&] { result = editor->setParent (window->x11); });
    return result;
}

bool ClapPluginInstance::guiSetVisible (bool shouldBeVisible)
{
    // The call name chosen here is what a refusal logs.
    if (! readyOnMainThread (shouldBeVisible ? "gui.show" : "gui.hide") || editor == nullptr)
        return false;

    bool result = false;
    runOnMessageThread ([&] { result = editor->setVisible (shouldBeVisible); });
    return result;
}
