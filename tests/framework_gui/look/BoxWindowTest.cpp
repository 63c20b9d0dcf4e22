// A box's X window as a window manager meets it: a dialog, transient for the window of the
// component it belongs to, both said before the window is first mapped (a tiling window manager
// decides then whether it floats it or makes it a tile), and, at the editor's scale, its window is
// the box's size times that scale in every frame, from the first until the box stops watching it.
#include <gtest/gtest.h>

#include "../GuiTestSupport.h"
#include "../XWindowEvents.h"

#include "framework/look/AlertBox.h"
#include "framework/look/CorvelLookAndFeel.h"

using namespace tumbalo::test;

namespace
{
std::uint64_t windowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (std::uint64_t) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}
} // namespace

TEST (BoxWindow, IsADialogOfItsOwnersWindowBeforeItMapsAndHasTheOwnersScaleInEveryFrame)
{
    corvel::CorvelLookAndFeel lookAndFeel;

    struct Case { int buttons; float scale; };
    const Case cases[] { { 1, 1.0f }, { 2, 1.0f }, { 1, 2.0f }, { 2, 2.0f } };

    for (const auto& c : cases)
    {
        const auto context = juce::String (c.buttons) + " button(s) at scale " + juce::String (c.scale);
        SCOPED_TRACE (context.toStdString());

        // The editor's window, holding a part drawn at the editor's scale.
        juce::Component editor, part;
        editor.setLookAndFeel (&lookAndFeel);
        editor.setSize (juce::roundToInt (915 * c.scale), juce::roundToInt (585 * c.scale));
        part.setBounds (0, 0, 915, 585);
        part.setTransform (juce::AffineTransform::scale (c.scale));
        editor.addAndMakeVisible (part);
        editor.addToDesktop (0);
        editor.setVisible (true);
        ASSERT_TRUE (runMessagesUntil ([&] { return editor.isShowing(); }));

        std::unique_ptr<juce::AlertWindow> made (c.buttons == 1
            ? lookAndFeel.createAlertWindow ("Problem saving preset", "Please enter a name for the preset.", "OK", {}, {},
                                             juce::MessageBoxIconType::WarningIcon, 1, &part)
            : lookAndFeel.createAlertWindow ("Overwrite Preset", "The preset file \"Alpha.olp\" already exists. Overwrite it?",
                                             "OK", "Cancel", {}, juce::MessageBoxIconType::QuestionIcon, 2, &part));
        auto* box = dynamic_cast<corvel::AlertBox*> (made.get());
        ASSERT_NE (box, nullptr);
        ASSERT_NE (windowOf (*box), 0u);

        // Listening from before the box shows, as a window manager does from its first map request.
        XWindowEvents events (windowOf (*box));
        box->enterModalState (true, nullptr, false);

        const auto shown = events.take();
        const auto firstMap = std::find_if (shown.begin(), shown.end(), [] (const auto& e) { return e.kind == XWindowEvents::Event::Kind::mapped; });
        ASSERT_NE (firstMap, shown.end()) << "the box's window was not mapped";
        const auto setBeforeMap = [&] (const std::string& property)
        {
            return std::any_of (shown.begin(), firstMap, [&] (const auto& e)
                                { return e.kind == XWindowEvents::Event::Kind::property && e.property == property; });
        };
        EXPECT_TRUE (setBeforeMap ("_NET_WM_WINDOW_TYPE")) << "its window type was not set before it was mapped";
        EXPECT_TRUE (setBeforeMap ("WM_TRANSIENT_FOR")) << "its transient-for hint was not set before it was mapped";
        EXPECT_EQ (events.windowType(), "_NET_WM_WINDOW_TYPE_DIALOG");
        EXPECT_EQ (events.transientFor(), windowOf (editor));

        // Its window at the editor's scale, and only at that, until the box has stopped watching it.
        const std::pair<int, int> scaled { juce::roundToInt ((float) box->getWidth() * c.scale),
                                           juce::roundToInt ((float) box->getHeight() * c.scale) };
        EXPECT_GE (scaled.first, juce::roundToInt (350 * c.scale));
        ASSERT_TRUE (runMessagesUntil ([&] { return ! box->isKeepingItsSize(); }));
        auto all = shown;
        for (const auto& e : events.take())
            all.push_back (e);
        for (auto e = std::find_if (all.begin(), all.end(), [] (const auto& x) { return x.kind == XWindowEvents::Event::Kind::mapped; });
             e != all.end(); ++e)
        {
            if (e->kind == XWindowEvents::Event::Kind::configured)
            {
                EXPECT_EQ (std::make_pair (e->width, e->height), scaled) << "the window took another size while shown";
            }
        }
        EXPECT_EQ (events.size(), scaled);
        EXPECT_EQ (std::make_pair (box->getWidth(), box->getHeight()),
                   std::make_pair (juce::roundToInt ((float) scaled.first / c.scale), juce::roundToInt ((float) scaled.second / c.scale)));

        box->exitModalState (0);
        made.reset();
        editor.removeChildComponent (&part);
        editor.setLookAndFeel (nullptr);
    }
}

// A window manager that answers late can give the box's window a size asked for before the box was
// fitted after the box has stopped watching it; JUCE takes that size for the box, and its keys
// would lie away from where they are drawn. The box takes its own size back.
TEST (BoxWindow, TakesItsOwnSizeBackWhenItsWindowIsGivenAnotherAfterItSettled)
{
    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setSize (915, 585);
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (runMessagesUntil ([&] { return editor.isShowing(); }));

    std::unique_ptr<juce::AlertWindow> made (lookAndFeel.createAlertWindow (
        "Overwrite Preset", "The preset file \"Alpha.olp\" already exists. Overwrite it?", "OK", "Cancel", {},
        juce::MessageBoxIconType::QuestionIcon, 2, &editor));
    auto* box = dynamic_cast<corvel::AlertBox*> (made.get());
    ASSERT_NE (box, nullptr);
    const std::pair<int, int> own { box->getWidth(), box->getHeight() };

    XWindowEvents events (windowOf (*box));
    box->enterModalState (true, nullptr, false);
    ASSERT_TRUE (runMessagesUntil ([&] { return box->isShowing() && ! box->isKeepingItsSize(); }));
    ASSERT_EQ (events.size(), own);

    // Wider and shorter, as JUCE's own layout of the box would be.
    events.resize (own.first + 100, own.second - 30);
    EXPECT_TRUE (runMessagesUntil ([&]
    {
        return std::make_pair (box->getWidth(), box->getHeight()) == own && events.size() == own && ! box->isKeepingItsSize();
    })) << "the box stayed at " << box->getWidth() << " x " << box->getHeight() << ", its window at " << events.size().first
        << " x " << events.size().second;

    box->exitModalState (0);
    made.reset();
    editor.setLookAndFeel (nullptr);
}
