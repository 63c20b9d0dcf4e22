#include "HostTestSupport.h"
#include "RawVst2Effect.h"

using namespace tumbalo::host;

// A VST2 host's bypass switch reaches "Bypass" itself, so the host, the editor and the saved state
// agree on it; its ID, value and texts stay those of the parameter.
TEST (HostBypass, TheVst2BypassSwitchIsTheBypassParameter)
{
    const RawVst2Effect effect (getVst2Deliverable());
    ASSERT_TRUE (effect.isOpen()) << effect.getError();
    ASSERT_EQ (effect.getNumParameters(), 28);
    EXPECT_EQ (effect.getParameterName (27), "Bypass");
    EXPECT_EQ (effect.canDo ("bypass"), 1);

    struct Step { bool bypass; float value; const char* text; };
    for (const auto& step : { Step { true, 1.0f, "on" }, Step { false, 0.0f, "off" }, Step { true, 1.0f, "on" } })
    {
        effect.setBypass (step.bypass);
        EXPECT_EQ (effect.getParameter (27), step.value) << step.bypass;
        EXPECT_EQ (effect.getParameterText (27), step.text) << step.bypass;
    }
}
