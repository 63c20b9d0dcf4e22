// The save window's keys show where Tab has taken the keyboard: Cancel, Save and the close cross
// each draw an amber ring while focused, and none while not.
#include "PresetWindowTestSupport.h"

#include "framework/look/PanelPalette.h"

namespace
{
// Counts the snapshot's pixels whose red, green and blue each differ from the palette amber by
// less than 40. A ring drawn in amber raises the count, and a key with no ring leaves it at zero.
int amberPixels (juce::Component& c)
{
    const juce::Colour amber (corvel::PanelPalette::amber);
    // The snapshot includes children and is taken at scale 2.0, so it has twice the component's
    // width and height. The thresholds below (0, and more than 30) apply to that scaled image.
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 2.0f);
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // A pixel counts only if all three channels are within 39 of amber, so faint
            // anti-aliased fringes blended toward the background drop out.
            n += std::abs (p.getRed() - amber.getRed()) < 40 && std::abs (p.getGreen() - amber.getGreen()) < 40
                         && std::abs (p.getBlue() - amber.getBlue()) < 40 ? 1 : 0;
        }
    return n;
}
} // namespace

TEST (PresetSaveWindowFocus, TabbedKeysShowAnAmberRingAndOnlyWhileFocused)
{
    const auto root = GlobalSettings().getPresetsFolder();
    const auto preset = tumbalo::test::writePreset (root.getChildFile ("User/Kit.olp"));

    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component parent;
    corvel::PresetSaveWindow window;
    parent.setLookAndFeel (&lookAndFeel);
    parent.setSize (915, 585);
    parent.addChildComponent (window);
    window.setBounds (parent.getLocalBounds());
    // On the desktop and visible, the window can become showing, which the wait below checks
    // before any focus is grabbed.
    parent.addToDesktop (0);
    parent.setVisible (true);

    window.presetsRoot = root;
    window.resized();
    window.open (preset.getFullPathName(), [] (const corvel::PresetSaveWindow::SaveDetails&) { return juce::Result::ok(); });
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([&] { return window.isShowing(); }));
    // Focus starts in the name editor, so none of the three keys holds it when the loop makes its
    // first check.
    window.presetNameEditor.grabKeyboardFocus();
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([&] { return window.presetNameEditor.hasKeyboardFocus (false); }));

    for (auto* key : std::initializer_list<juce::Component*> { &window.cancelButton, &window.saveButton, &window.closeButton })
    {
        SCOPED_TRACE (key->getName() + " " + key->getTitle());
        // Checking for no amber before focus makes a ring that is always drawn fail here, instead
        // of passing the focused check.
        EXPECT_EQ (amberPixels (*key), 0) << "no ring before it has the keyboard";

        key->grabKeyboardFocus();
        ASSERT_TRUE (key->hasKeyboardFocus (false));
        EXPECT_GT (amberPixels (*key), 30) << "a ring while focused";

        // Once focus returns to the editor, the ring must already be gone in the next snapshot,
        // with no message loop run in between.
        window.presetNameEditor.grabKeyboardFocus();
        EXPECT_EQ (amberPixels (*key), 0);
    }

    window.setVisible (false);
    parent.removeFromDesktop();
    parent.removeChildComponent (&window);
    // The look-and-feel pointer is cleared before the locals go out of scope, so the parent no
    // longer refers to the stack lookAndFeel.
    parent.setLookAndFeel (nullptr);
}
