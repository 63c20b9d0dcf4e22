#pragma once

#include "AudioLoop.h"
#include "BarePlugin.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <atomic>
#include <vector>

/**
    A VST2 plug-in under the bare host: dlopen, VSTPluginMain and the dispatcher, nothing else.

    The host answers the plug-in as a plain Linux host does: its VST version, a playing transport
    at 120 beats per minute (audioMasterGetTime, on the audio thread), yes to "sizeWindow", whose
    size it gives its window at its next turn, and its name when it was given one. It counts the
    edits the plug-in reports (see HostEditCounts.h).

    Threads: as BarePlugin; the host callback on whichever thread the plug-in calls it.
*/
class BareVst2Plugin final : public BarePlugin
{
public:
    static std::unique_ptr<BarePlugin> load (const std::string& file, std::string& error);

    /** The host's answer to audioMasterGetProductString from now on (none while empty). */
    static void setHostProduct (const std::string& name);
    ~BareVst2Plugin() override;

    bool activate (double sampleRate, int blockSize, std::string& error) override;
    void deactivate() override;
    void startAudio() override;
    void stopAudio() override;
    bool exerciseWithoutEditor (std::string& error) override;
    bool openEditor (HostParentWindow& parent, std::string& error) override;
    bool editorIsRefused() override;
    void closeEditor() override;
    void idle (int maxWaitMs) override;
    void close() override;
    void unload() override;

private:
    BareVst2Plugin() = default;

    long dispatch (int opcode, int index = 0, long value = 0, void* ptr = nullptr, float opt = 0.0f);
    void renderBlock (int64_t position);
    static VstIntPtr hostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);

    void* library = nullptr;
    AEffect* effect = nullptr;
    double sampleRate = 48000.0;
    int blockSize = 256;
    AudioLoop audio;
    std::vector<float> left, right;
    std::atomic<int64_t> audioPosition { 0 };
    HostParentWindow* editorParent = nullptr;
    std::atomic<long> requestedSize { 0 };   // width << 16 | height; 0 for none

    static std::atomic<BareVst2Plugin*> current;
};
