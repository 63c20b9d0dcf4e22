#include "Vst2HostedPlugin.h"

#include "processor/CorvelProcessor.h"

// The FST header marks its own open questions with #warning; they are not ours to act on here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/vst2.x/aeffect.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

namespace
{
/** dlopen handle that is closed when it goes out of scope. */
struct LibraryHandle
{
    explicit LibraryHandle (const juce::File& file)
        : handle (::dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LibraryHandle() { if (handle != nullptr) ::dlclose (handle); }
    LibraryHandle (const LibraryHandle&) = delete;
    LibraryHandle& operator= (const LibraryHandle&) = delete;

    void* handle;
};

// JUCE's own failure is a bare "no plug-in found"; these reasons say what is wrong with the file.
juce::String whyNotAVst2Library (const LibraryHandle& library)
{
    if (library.handle == nullptr)
    {
        const auto* reason = ::dlerror();
        return "cannot be loaded as a shared library (" + juce::String (reason != nullptr ? reason : "unknown reason") + ")";
    }

    if (::dlsym (library.handle, "VSTPluginMain") == nullptr && ::dlsym (library.handle, "main") == nullptr)
        return "is not a VST2 plug-in (it has no VSTPluginMain entry point)";

    return {};
}

juce::String fourCharacterCode (int code)
{
    juce::String text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = (char) ((code >> shift) & 0xff);
        if (c < 32 || c > 126)
            return "0x" + juce::String::toHexString (code).paddedLeft ('0', 8);
        text << c;
    }
    return text;
}

static_assert (sizeof (VstSpeakerArrangement) >= offsetof (VstSpeakerArrangement, speakers) + 8 * sizeof (VstSpeakerProperties),
               "the host must be built with the VST2 headers whose speaker arrangement holds 8 speakers");

VstSpeakerArrangement makeArrangement (int numChannels)
{
    VstSpeakerArrangement arrangement {};
    arrangement.numChannels = numChannels;
    switch (numChannels)
    {
        case 0:  arrangement.type = kSpeakerArrEmpty; break;
        case 1:  arrangement.type = kSpeakerArrMono; arrangement.speakers[0].type = kSpeakerM; break;
        default: arrangement.type = kSpeakerArrStereo; arrangement.speakers[0].type = kSpeakerL; arrangement.speakers[1].type = kSpeakerR; break;
    }
    return arrangement;
}

const AEffect* getEffect (juce::AudioPluginInstance& instance)
{
    struct EffectVisitor final : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
        const AEffect* effect = nullptr;
    };

    EffectVisitor visitor;
    instance.getExtensions (visitor);
    return visitor.effect;
}
} // namespace

std::unique_ptr<HostedPlugin> loadVst2Plugin (const juce::File& file, juce::String& error)
{
    return Vst2HostedPlugin::load (file, error);
}

std::unique_ptr<Vst2HostedPlugin> Vst2HostedPlugin::load (const juce::File& file, juce::String& error)
{
    // Held open until JUCE has its own handle, so the library is loaded once, not twice.
    const LibraryHandle probe (file);
    if (const auto reason = whyNotAVst2Library (probe); reason.isNotEmpty())
    {
        error = file.getFullPathName() + " " + reason;
        return {};
    }

    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, file.getFullPathName());
    if (descriptions.isEmpty())
    {
        error = "JUCE's VST2 host found no plug-in in " + file.getFullPathName() + " (its VSTPluginMain returned no effect)";
        return {};
    }

    juce::String creationError;
    auto instance = format.createInstanceFromDescription (*descriptions.getFirst(), 44100.0, 512, creationError);
    if (instance == nullptr || getEffect (*instance) == nullptr)
    {
        error = "JUCE's VST2 host could not create " + file.getFullPathName() + ": " + creationError;
        return {};
    }

    return std::unique_ptr<Vst2HostedPlugin> (new Vst2HostedPlugin (std::move (instance), *descriptions.getFirst()));
}

Vst2HostedPlugin::Vst2HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> newInstance, const juce::PluginDescription& description)
    : instance (std::move (newInstance))
{
    const auto* effect = getEffect (*instance);
    identity.format = "VST2";
    identity.name = description.name;
    identity.vendor = description.manufacturerName;
    identity.id = fourCharacterCode (effect->uniqueID);
    identity.version = "0x" + juce::String::toHexString (effect->version);

    const auto& parameters = instance->getParameters();
    parameterInfos.reserve ((size_t) parameters.size());
    for (auto* parameter : parameters)
    {
        ParameterInfo info;
        info.id = juce::String (parameter->getParameterIndex());
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            info.id = hosted->getParameterID();
        info.name = parameter->getName (1024);
        info.defaultValue = parameter->getValue();
        parameterInfos.push_back (info);
    }

    instance->setPlayHead (&playHead);
    instance->addListener (&editCounter);
}

Vst2HostedPlugin::~Vst2HostedPlugin()
{
    // A host closes the editor before it deletes the instance, and deactivates it first.
    closeEditor();
    release();
    instance->setPlayHead (nullptr);
    instance->removeListener (&editCounter);
    instance.reset();
}

HostedPlugin::Identity Vst2HostedPlugin::getIdentity() const
{
    return identity;
}

int Vst2HostedPlugin::getNumParameters() const
{
    return (int) parameterInfos.size();
}

HostedPlugin::ParameterInfo Vst2HostedPlugin::getParameterInfo (int index) const
{
    return juce::isPositiveAndBelow (index, getNumParameters()) ? parameterInfos[(size_t) index] : ParameterInfo {};
}

juce::AudioProcessorParameter* Vst2HostedPlugin::findParameter (int index) const
{
    return instance->getParameters()[index];
}

void Vst2HostedPlugin::setParameter (int index, double normalisedValue)
{
    if (auto* parameter = findParameter (index))
        parameter->setValue ((float) juce::jlimit (0.0, 1.0, normalisedValue));
}

double Vst2HostedPlugin::getParameter (int index) const
{
    if (auto* parameter = findParameter (index))
        return parameter->getValue();
    return 0.0;
}

bool Vst2HostedPlugin::setOutputArrangement (int numOutputChannels)
{
    auto input = makeArrangement (0);
    auto output = makeArrangement (numOutputChannels);
    if (juce::VSTPluginFormat::dispatcher (instance.get(), effSetSpeakerArrangement, 0,
                                           (juce::pointer_sized_int) &input, &output, 0.0f) == 0)
        return false;

    // The plug-in keeps its two output pins either way (a mono plug-in writes the first one), so
    // ask it which arrangement it now has.
    VstSpeakerArrangement* currentInput = nullptr;
    VstSpeakerArrangement* currentOutput = nullptr;
    if (juce::VSTPluginFormat::dispatcher (instance.get(), effGetSpeakerArrangement, 0,
                                           (juce::pointer_sized_int) &currentInput, &currentOutput, 0.0f) == 0)
        return false;

    return currentOutput != nullptr && currentOutput->numChannels == numOutputChannels;
}

bool Vst2HostedPlugin::prepare (double newSampleRate, int maximumBlockSize, int numOutputChannels)
{
    if (newSampleRate <= 0.0 || maximumBlockSize < 1 || (numOutputChannels != 1 && numOutputChannels != 2))
        return false;

    release();

    // Built on FST, JUCE's host reads every output pin as a bus of its own (FST cannot name the
    // pin flags), so it never offers the plug-in a layout; ask for it directly, as a VST2 host does.
    if (! setOutputArrangement (numOutputChannels))
        return false;

    sampleRate = newSampleRate;
    blockMidi.ensureSize (4096);
    instance->prepareToPlay (newSampleRate, maximumBlockSize);
    prepared = true;
    return true;
}

void Vst2HostedPlugin::process (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const Transport& transport)
{
    if (! prepared)
    {
        jassertfalse; // a host activates a plug-in before it asks for audio
        output.clear();
        return;
    }

    playHead.setTransport (transport, sampleRate);

    blockMidi.clear();
    blockMidi.addEvents (midi, 0, output.getNumSamples(), 0);

    // As JUCE's own player does: the callback lock brackets the block, and a suspended
    // processor renders silence.
    const juce::ScopedLock lock (instance->getCallbackLock());
    if (instance->isSuspended())
        output.clear();
    else
        instance->processBlock (output, blockMidi);
}

void Vst2HostedPlugin::release()
{
    if (prepared)
        instance->releaseResources();
    prepared = false;
}

juce::MemoryBlock Vst2HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    if (! juce::VSTPluginFormat::getChunkData (instance.get(), state, false))
        state.reset();
    return state;
}

bool Vst2HostedPlugin::loadState (const juce::MemoryBlock& state)
{
    if (state.getSize() == 0 || state.getSize() > (size_t) std::numeric_limits<int>::max()
        || ! juce::VSTPluginFormat::setChunkData (instance.get(), state.getData(), (int) state.getSize(), false))
        return false;

    // effSetChunk has no answer: the deliverable says whether it took the chunk when asked. A
    // plug-in that does not understand the question answers 0, and is taken at its silence.
    auto* effect = const_cast<AEffect*> (getEffect (*instance));
    return effect == nullptr
        || effect->dispatcher (effect, effVendorSpecific, CorvelProcessor::stateQueryIndex(), CorvelProcessor::stateQueryValue(), nullptr, 0.0f)
               != CorvelProcessor::stateRefusedAnswer;
}

HostedPlugin::EditReports Vst2HostedPlugin::getEditReports() const
{
    return { editCounter.values.load(), editCounter.gestureBegins.load(), editCounter.gestureEnds.load() };
}

bool Vst2HostedPlugin::openEditor (juce::String& error)
{
    if (editorWindow != nullptr)
        return true;

    auto* effect = const_cast<AEffect*> (getEffect (*instance));
    if (effect == nullptr || (effect->flags & effFlagsHasEditor) == 0 || ! instance->hasEditor())
    {
        error = "the plug-in reports no editor";
        return false;
    }

    // As hosts do: the display scale, then the size, then the window, then the view inside it.
    // A VST2 host gives its scale through the content scale (vendor-specific "PreS" "AeCs").
    if (editorHostScale > 0.0)
        effect->dispatcher (effect, effVendorSpecific, (int) juce::ByteOrder::bigEndianInt ("PreS"),
                            (juce::pointer_sized_int) juce::ByteOrder::bigEndianInt ("AeCs"), nullptr, (float) editorHostScale);

    const auto size = editorSize();
    if (size.isEmpty())
    {
        error = "the plug-in's editor reported no size";
        return false;
    }

    editorWindow = HostX11Window::create (size.getWidth(), size.getHeight(), error);
    if (editorWindow == nullptr)
        return false;

    effect->dispatcher (effect, effEditOpen, 0, 0, reinterpret_cast<void*> ((juce::pointer_sized_uint) editorWindow->getId()), 0.0f);
    followEditorSize();

    // The view lives on the host's idle calls, as in any VST2 host; the first comes at once.
    idleEditor();
    idleTimer.startTimer (editorIdleIntervalMs);
    return true;
}

void Vst2HostedPlugin::closeEditor()
{
    if (editorWindow == nullptr)
        return;

    idleTimer.stopTimer();

    if (auto* effect = const_cast<AEffect*> (getEffect (*instance)))
        effect->dispatcher (effect, effEditClose, 0, 0, nullptr, 0.0f);

    editorWindow.reset();
}

juce::Rectangle<int> Vst2HostedPlugin::editorSize() const
{
    auto* effect = const_cast<AEffect*> (getEffect (*instance));
    ERect* rect = nullptr;
    if (effect == nullptr || effect->dispatcher (effect, effEditGetRect, 0, 0, &rect, 0.0f) == 0 || rect == nullptr)
        return {};

    return { 0, 0, juce::jmax (0, rect->right - rect->left), juce::jmax (0, rect->bottom - rect->top) };
}

bool Vst2HostedPlugin::followEditorSize()
{
    const auto size = editorSize();
    if (editorWindow == nullptr || size.isEmpty()
        || (size.getWidth() == editorWindow->getBounds().getWidth() && size.getHeight() == editorWindow->getBounds().getHeight()))
        return false;

    editorWindow->setSize (size.getWidth(), size.getHeight());
    return true;
}

void Vst2HostedPlugin::idleEditor()
{
    if (auto* effect = const_cast<AEffect*> (getEffect (*instance)); effect != nullptr && editorWindow != nullptr)
        effect->dispatcher (effect, effEditIdle, 0, 0, nullptr, 0.0f);
}

juce::Rectangle<int> Vst2HostedPlugin::getEditorBounds() const
{
    return editorWindow != nullptr ? editorWindow->getBounds() : juce::Rectangle<int>();
}

juce::uint64 Vst2HostedPlugin::getEditorWindowId() const
{
    return editorWindow != nullptr ? editorWindow->getId() : 0;
}

bool Vst2HostedPlugin::setEditorHost (double scale, bool acceptResize, juce::String& error)
{
    if (! acceptResize)
    {
        error = "JUCE's VST2 hosting answers the plug-in's audioMasterSizeWindow itself and always agrees: "
                "--host-resize decline works with CLAP only";
        return false;
    }

    editorHostScale = scale;
    return true;
}
