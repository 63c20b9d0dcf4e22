#pragma once

#include "ClapEventLists.h"
#include "ClapHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    One block processed the way a host does it: our buffers and event lists around plugin->process,
    on a thread marked as the audio thread. The samples and the plug-in's output events stay here.
*/
struct ClapTestBlock
{
    int32_t run (const clapabi::Plugin* plugin, uint32_t frames, const ClapInputEventList* in = nullptr,
                 const clapabi::EventTransport* transport = nullptr, int channels = 2)
    {
        audio.setSize (channels, (int) frames);
        audio.clear();

        clapabi::AudioBuffer out {};
        out.data32 = const_cast<float**> (audio.getArrayOfWritePointers());
        out.channelCount = (uint32_t) channels;

        clapabi::Process p {};
        p.steadyTime = -1;
        p.framesCount = frames;
        p.transport = transport;
        p.audioOutputs = &out;
        p.audioOutputsCount = 1;
        p.inEvents = (in != nullptr ? in : &noEvents)->get();
        p.outEvents = outEvents.get();

        outEvents.clear();
        const ClapHost::AudioThreadScope audioThread;
        return plugin->process (plugin, &p);
    }

    bool isFinite() const
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (c, i)))
                    return false;

        return true;
    }

    juce::AudioBuffer<float> audio;
    ClapInputEventList noEvents;
    ClapOutputEventList outEvents;
};
