/*
 * Checks that PluginInfo::describe prints one tab-separated record per line for FakePlugin, a
 * plugin with a fixed identity and three parameters whose other overrides do nothing, and checks
 * how HostedPlugin handles an editor request for it.
 */
#include <gtest/gtest.h>

#include "tools/render/PluginInfo.h"

namespace
{
class FakePlugin final : public HostedPlugin
{
public:
    // The tab inside the vendor name tests how describe handles field text that holds the
    // separator: the expected output shows it as a space, which keeps the record at two fields.
    Identity getIdentity() const override { return { "VST2", "Tumbalo", "Orl\tinde", "tb88", "0x10700" }; }
    int getNumParameters() const override { return 3; }
    ParameterInfo getParameterInfo (int index) const override
    {
        // The newline in the second name and the float 0.71f, which is not exactly 0.71 once
        // widened to double, check that describe replaces line breaks and prints values to six
        // decimal places.
        const ParameterInfo infos[] = { { "0", "Bass Drum Volume", 1.0 }, { "1", "Line\nBreak", 0.5 }, { "2", "Master Gain", 0.71f } };
        return infos[index];
    }
    void setParameter (int, double) override {}
    double getParameter (int) const override { return 0.0; }
    bool prepare (double, int, int) override { return true; }
    void process (juce::AudioBuffer<float>&, const juce::MidiBuffer&, const Transport&) override {}
    void release() override {}
    juce::MemoryBlock saveState() override { return {}; }
    bool loadState (const juce::MemoryBlock&) override { return false; }
    EditReports getEditReports() const override { return {}; }
};
} // namespace

TEST (PluginInfo, PrintsOneTabSeparatedRecordPerLine)
{
    FakePlugin plugin;
    EXPECT_EQ (PluginInfo::describe (plugin),
               "format\tVST2\n"
               "name\tTumbalo\n"
               "vendor\tOrl inde\n"
               "id\ttb88\n"
               "version\t0x10700\n"
               "parameters\t3\n"
               "parameter\t0\tBass Drum Volume\t1.000000\n"
               "parameter\t1\tLine Break\t0.500000\n"
               "parameter\t2\tMaster Gain\t0.710000\n");
}

TEST (PluginInfo, FormatsWithoutEditorHostingSayWhy)
{
    FakePlugin plugin;
    juce::String error;
    // FakePlugin overrides neither openEditor nor getEditorBounds, so these lines check the
    // HostedPlugin versions: a refusal whose message names the format from getIdentity, and empty
    // bounds.
    EXPECT_FALSE (plugin.openEditor (error));
    EXPECT_TRUE (error.contains ("VST2"));
    EXPECT_TRUE (plugin.getEditorBounds().isEmpty());
}
