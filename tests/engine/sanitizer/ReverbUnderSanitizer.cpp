// Built with a sanitizer by SanitizerBuild.cmake: the reverb's chunk loop, which ordinary builds
// clone for AVX2 and pick at load time, must load and run under the sanitizer's runtime.

#include "engine/PlateReverb.h"

#include <cstdio>

int main()
{
    PlateReverb reverb;
    reverb.setUpForInstrument (44100.0f);

    float left[1024] = { 1.0f }, right[1024] = { 1.0f };
    float* const channels[] = { left, right };
    reverb.process (channels, channels, 1024);

    std::printf ("reverb ran\n");
    return 0;
}
