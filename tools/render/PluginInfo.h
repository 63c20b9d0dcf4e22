#pragma once

#include "HostedPlugin.h"

/**
    The text that `tumbalo-render --info` prints: one tab-separated record per line, so scripts and
    tests can read it with a plain split.

        format<TAB>VST2
        name<TAB>Tumbalo
        vendor<TAB>Orlinde
        id<TAB>tb88
        version<TAB>0x10700
        parameters<TAB>28
        parameter<TAB>ID<TAB>NAME<TAB>DEFAULT     (one per parameter, in index order)

    DEFAULT is the normalised default with six decimals. Tabs and line breaks inside names become
    spaces.

    Threads: message thread (it asks the plug-in for its parameters).
*/
class PluginInfo
{
public:
    static juce::String describe (const HostedPlugin& plugin);

    /** Text made safe for one tab-separated field. */
    static juce::String toField (const juce::String& text);
};
