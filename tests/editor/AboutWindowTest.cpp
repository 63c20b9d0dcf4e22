// The About window: its click counts, the speech bubble and where a click closes it; and
// screenshots of the three overlay windows at every scale.

#include "OverlaySupport.h"

using namespace tumbalo::editortest;

namespace
{
class AboutWindowTest : public EditorFixture
{
protected:
    AboutWindow& about() { return window().aboutWindow.get(); }

    // Waits for the opening fades so the first click sees the window at full alpha.
    void open()
    {
        about().show (1);
        waitForFades();
    }

    // x and y are relative to the panel's top-left corner, so the cases below stay valid wherever
    // the panel sits.
    void clickPanel (int x, int y) { about().mouseDown (pressAt (about(), { about().panelX + x, about().panelY + y })); }

    void clickBubble()
    {
        auto& bubble = about().bubble;
        const auto press = pressAt (bubble, { 10, 10 });
        bubble.mouseDown (press);
        about().mouseDown (press);   // the window listens to the bubble's clicks
    }

    bool bubbleShows() { return about().bubble.isVisible(); }

    /** Fades run on a timer; a click during one sees the alpha of that moment. */
    void waitForFades()
    {
        // Both animators are checked because the bubble fades on its own animator, separate from
        // the window's.
        pumpMessagesUntil ([this] { return ! about().animator.isAnimating() && ! about().bubble.animator.isAnimating(); });
    }
};
} // namespace

TEST_F (AboutWindowTest, LogoClicksBringTheBubbleAndChangeItsText)
{
    open();
    // Clicks accumulate across steps, since the loop only clicks while below each step's count:
    // the first step makes 3 clicks, the next one more. At 3 the bubble is still hidden but
    // already holds its first text.
    struct Step { int clicks; bool shows; const char* text; };
    const Step steps[] {
        { 3, false, "You are uncommonly curious!" },
        { 4, true, "You are uncommonly curious!" },
        { 6, true, "Look behind you,\na Three-Headed Monkey!" },
        { 8, true, "Banana Hammock." },
        { 10, true, "What happens if you\nclick it 42 times?" },
        { 38, true, "The answer is..." },
        { 42, true, "42" },
    };

    for (const auto& step : steps)
    {
        // (120, 30) lies inside the logo strip, whose rows 11 to 59 the click-through test below
        // pins down.
        while (about().logoClicks < step.clicks)
            clickPanel (120, 30);
        SCOPED_TRACE (step.clicks);
        EXPECT_TRUE (about().isVisible());
        EXPECT_EQ (bubbleShows(), step.shows);
        EXPECT_EQ (about().bubble.text, step.text);
    }
    EXPECT_EQ (about().closeClicks, 0);
}

TEST_F (AboutWindowTest, ABubbleClickHidesItWithoutClosingAndLaterLogoClicksOnlyChangeItsText)
{
    open();
    // Four logo clicks are where the bubble first shows, as in the table above.
    for (int i = 0; i < 4; ++i)
        clickPanel (120, 30);
    waitForFades();
    ASSERT_TRUE (bubbleShows());

    clickBubble();
    EXPECT_FALSE (bubbleShows());
    EXPECT_TRUE (about().isVisible());
    EXPECT_EQ (about().closeClicks, 0);

    // Clicks five and six move the text to the six-click line while the hidden bubble stays
    // hidden.
    clickPanel (120, 30);
    clickPanel (120, 30);
    EXPECT_EQ (about().bubble.text, "Look behind you,\na Three-Headed Monkey!");
    EXPECT_FALSE (bubbleShows());
}

TEST_F (AboutWindowTest, AClickOutsideTheLogoStripClosesIt)
{
    struct Case { const char* where; int x, y; bool closes; };
    // The cases sit on both edges of the strip: rows 11 and 59 keep the window open, rows 10 and
    // 60 close it.
    const Case cases[] {
        { "version line (labels let clicks through)", 120, 100, true },
        { "just below the logo strip", 120, 60, true },
        { "last row of the logo strip", 120, 59, false },
        { "first row of the logo strip", 120, 11, false },
        { "above the logo strip", 120, 10, true },
        { "outside the panel", -50, 150, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        open();
        ASSERT_TRUE (about().isVisible());
        // A negative x lies outside the panel, so the hit check only runs for points inside it;
        // there the window itself, not a label, must own the point, or the click would never reach
        // the window's mouseDown.
        if (c.x >= 0)
        {
            EXPECT_EQ (about().getComponentAt (about().panelX + c.x, about().panelY + c.y), &about());
        }
        clickPanel (c.x, c.y);
        EXPECT_EQ (about().isVisible(), ! c.closes);
        // The closing fade must finish before the next case opens the window again.
        pumpMessagesUntil ([this] { return ! about().animator.isAnimating(); });
    }
}

TEST_F (AboutWindowTest, ReopeningStartsTheCountAfreshWithTheBubbleHidden)
{
    open();
    for (int i = 0; i < 6; ++i)
        clickPanel (120, 30);
    ASSERT_TRUE (bubbleShows());
    // (120, 200) is below the strip, so this click closes the window.
    clickPanel (120, 200);
    EXPECT_FALSE (about().isVisible());

    open();
    EXPECT_EQ (about().logoClicks, 0);
    EXPECT_FALSE (bubbleShows());
    EXPECT_EQ (about().bubble.text, "You are uncommonly curious!");
    EXPECT_TRUE (AboutWindow::versionText().startsWith ("Version 1.7.0 (build "));
}

TEST_F (AboutWindowTest, OverlayWindowsScreenshotsAtEveryScale)
{
    processor.setInstrumentNote (2, 63);

    // The windows are built on demand and go once closed: each is opened (and filled) for its shot
    // and reached anew, never kept.
    struct Shot { const char* name; std::function<void()> open; std::function<juce::Component*()> built; };
    const Shot shots[] {
        { "settings-window", [this] { window().openSettingsWindow(); }, [this]() -> juce::Component* { return window().settingsWindow.getIfBuilt(); } },
        { "pattern-name-window", [this] { window().showPatternNameWindow(); window().patternNameWindow.get().setPatternName ("Groove 7"); },
          [this]() -> juce::Component* { return window().patternNameWindow.getIfBuilt(); } },
        { "about-window", [] {}, [this]() -> juce::Component* { return window().aboutWindow.getIfBuilt(); } },
    };

    for (const auto& shot : shots)
    {
        // Hiding every built overlay first leaves each snapshot showing only the one being shot.
        for (const auto& other : shots)
            if (auto* built = other.built())
                built->setVisible (false);
        pumpPendingMessages();
        shot.open();
        if (juce::String (shot.name) == "about-window")
        {
            // The about window opens through the fixture's own open() and gets four logo clicks,
            // so its shot includes the bubble.
            open();
            pumpMessagesUntil ([this] { return ! about().animator.isAnimating(); });
            for (int i = 0; i < 4; ++i)
                clickPanel (120, 30);
            pumpMessagesUntil ([this] { return ! about().bubble.animator.isAnimating(); });
        }

        for (auto scale : { 0.5f, 1.0f, 2.0f })
        {
            const auto image = window().createComponentSnapshot (window().getLocalBounds(), true, scale);
            // The snapshot covers the whole window at 915 units wide, e.g. 1830 pixels at scale 2.
            EXPECT_EQ (image.getWidth(), juce::roundToInt (915 * scale));
            // Names come out as e.g. about-window-0.5, since String (scale, 1) keeps one decimal.
            writePng (image, juce::String (shot.name) + "-" + juce::String (scale, 1));
        }
    }

    // The two refusals, as the user sees them.
    about().setVisible (false);
    window().openSettingsWindow();
    // The note typed into editor 4 is expected to be refused on save: the assert below requires a
    // problem text.
    window().settingsWindow.get().noteEditor (4)->setText ("H3", true);
    pumpPendingMessages();
    window().settingsWindow.get().saveButton->triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE (window().settingsWindow.get().getProblemText().isNotEmpty());
    for (auto scale : { 1.0f, 2.0f })
        writePng (window().createComponentSnapshot (window().getLocalBounds(), true, scale), "settings-window-refused-" + juce::String (scale, 1));

    window().settingsWindow.get().setVisible (false);
    window().showPatternNameWindow();
    window().patternNameWindow.get().setPatternName ("../Groove");
    window().patternNameWindow.get().saveButton.triggerClick();
    pumpPendingMessages();
    // The window staying open is how this refusal shows.
    ASSERT_TRUE (window().patternNameWindow.get().isVisible());
    for (auto scale : { 1.0f, 2.0f })
        writePng (window().createComponentSnapshot (window().getLocalBounds(), true, scale), "pattern-name-window-refused-" + juce::String (scale, 1));
}
