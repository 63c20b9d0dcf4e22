/*
 * Builds the --info text: five identity records, the parameter count, then one record per
 * parameter in index order. Each record is a tab-joined field list ended by a newline, and every
 * text field passes through toField.
 */
#include "PluginInfo.h"

juce::String PluginInfo::toField (const juce::String& text)
{
    // Each tab, CR or LF becomes one space, so no field can split a record or a line.
    return text.replaceCharacters ("\t\r\n", "   ");
}

juce::String PluginInfo::describe (const HostedPlugin& plugin)
{
    const auto identity = plugin.getIdentity();
    const auto numParameters = plugin.getNumParameters();

    juce::String text;
    const auto addLine = [&text] (const juce::StringArray& fields) { text << fields.joinIntoString ("\t") << "\n"; };

    addLine ({ "format", toField (identity.format) });
    addLine ({ "name", toField (identity.name) });
    addLine ({ "vendor", toField (identity.vendor) });
    addLine ({ "id", toField (identity.id) });
    addLine ({ "version", toField (identity.version) });
    addLine ({ "parameters", juce::String (numParameters) });

    for (int i = 0; i < numParameters; ++i)
    {
        const auto info = plugin.getParameterInfo (i);
        addLine ({ "parameter", toField (info.id), toField (info.name), juce::String (info.defaultValue, 6) });
    }

    return text;
}
