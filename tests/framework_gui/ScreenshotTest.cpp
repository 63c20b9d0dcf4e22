#include <gtest/gtest.h>

#include "GuiTestSupport.h"

#include "framework/controls/CorvelBubble.h"
#include "framework/controls/CorvelTopBox.h"
#include "framework/look/CorvelLookAndFeel.h"
#include "framework/look/SharedData.h"
#include "framework/notifications/CorvelTopNotificationAmount.h"
#include "framework/notifications/NotificationWindow.h"
#include "framework/notifications/PluginNotifications.h"
#include "framework/windows/Dialogs.h"
#include "framework/windows/LoadingOverlay.h"

using namespace tumbalo::test;

namespace
{
/** A pop-up menu drawn item by item, as JUCE's menu window would draw it. */
struct MenuPreview : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        auto& lf = getLookAndFeel();
        lf.drawPopupMenuBackground (g, getWidth(), getHeight());

        struct Item { const char* text; bool separator, active, highlighted, ticked, subMenu; const char* shortcut; };
        const Item items[] = {
            { "Lock", false, true, false, true, false, "" },
            { "Unlock", false, true, true, false, false, "" },
            { "Lock All", false, false, false, false, false, "" },
            { "", true, true, false, false, false, "" },
            { "Factory", false, true, false, false, true, "" },
            { "Edit Value", false, true, false, false, false, "Shift" },
        };

        lf.drawPopupMenuSectionHeader (g, { 2, 2, getWidth() - 4, 26 }, "Parameter Lock");
        int y = 30;
        for (const auto& item : items)
        {
            const auto h = item.separator ? 8 : 26;
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (2, y);
            lf.drawPopupMenuItem (g, { 0, 0, getWidth() - 4, h }, item.separator, item.active, item.highlighted,
                                  item.ticked, item.subMenu, item.text, item.shortcut, nullptr, nullptr);
            y += h;
        }
    }
};

struct TooltipPreview : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        getLookAndFeel().drawTooltip (g, "Shift-drag moves all six instruments", getWidth(), getHeight());
    }
};

struct ResizerPreview : juce::Component
{
    void paint (juce::Graphics& g) override { getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), true, false); }
};

/** A light panel as the editor's settings and About windows draw it, for the dark-text controls. */
struct LightPanel : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xf2d2d2d2));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 9.0f);
        g.setColour (juce::Colour (0x73969696));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 9.0f, 1.0f);
    }
};

/** The plug-in window's background with the framework's pieces where the editor puts them. */
struct Scene : juce::Component
{
    Scene()
    {
        setLookAndFeel (&lookAndFeel);
        setSize (915, 585);
        background = SharedData::decodeEmbeddedImage (0);

        for (auto* box : { &presetBox, &toolsBox })
        {
            box->fillColour = juce::Colour (0xff232323);
            box->outlineColour = juce::Colour (0xff333535).withAlpha (0.7f);
            box->innerOutlineColour = juce::Colour (0xff0a0a0b);
            addAndMakeVisible (*box);
        }
        presetBox.setBounds (321, 21, 322, 29);
        toolsBox.setBounds (804, 21, 92, 29);

        badge.count = 1;
        addAndMakeVisible (badge);
        badge.setBounds (821, 22, 11, 16);

        addAndMakeVisible (lightPanel);
        lightPanel.setBounds (500, 380, 260, 120);
        lightPanel.addAndMakeVisible (okButton);
        okButton.setBounds (20, 16, 100, 28);
        lightPanel.addAndMakeVisible (cancelButton);
        cancelButton.setBounds (140, 16, 100, 28);
        cancelButton.setEnabled (false);
        lightPanel.addAndMakeVisible (toggle);
        toggle.setBounds (20, 54, 220, 26);
        toggle.setToggleState (true, juce::dontSendNotification);
        lightPanel.addAndMakeVisible (toggleOff);
        toggleOff.setBounds (20, 80, 220, 26);

        addAndMakeVisible (menu);
        menu.setBounds (40, 90, 190, 232);
        addAndMakeVisible (tooltip);
        const auto tipBounds = lookAndFeel.getTooltipBounds ("Shift-drag moves all six instruments", { 300, 300 }, getLocalBounds());
        tooltip.setBounds (260, 100, tipBounds.getWidth(), tipBounds.getHeight());

        bubble.text = "You are uncommonly curious!";
        bubble.font = juce::Font (14.0f);
        addAndMakeVisible (bubble);
        bubble.setAlpha (1.0f);
        bubble.setBounds (260, 150, 210, 38);
        arrowBubble.text = "-3.2 dB";
        arrowBubble.font = juce::Font (14.0f);
        arrowBubble.showArrow = true;
        addAndMakeVisible (arrowBubble);
        arrowBubble.setAlpha (1.0f);
        arrowBubble.setBounds (260, 200, 70, 30);

        addAndMakeVisible (resizer);
        resizer.setBounds (915 - 16, 585 - 16, 16, 16);

        addAndMakeVisible (notifications);
        notifications.setBounds (getLocalBounds());
        notifications.setAnchor (828, 28);
        notifications.addNotification ("New Version Available: v.1.8.0", "Log in to your account to download the new version.",
                                       corvel::PluginNotifications::noticeLink(), "update");
        notifications.addNotification ("Notifications are off", "Switch them on in the options menu.", "#", "none");
        notifications.addNotification ("Drum school", "Three new grooves for congas and bongos.", "#", "news");
        notifications.showNotifications (1);
        notifications.getEntry (0)->mouseEnter (makeMouseEvent (*notifications.getEntry (0)));
    }

    ~Scene() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        if (background.isValid())
            g.drawImage (background, getLocalBounds().toFloat());
        else
            g.fillAll (juce::Colour (0xff1f1c19));
    }

    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Image background;
    corvel::CorvelTopBox presetBox, toolsBox;
    corvel::CorvelTopNotificationAmount badge;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };
    LightPanel lightPanel;
    juce::ToggleButton toggle { "Start with a key" }, toggleOff { "Stop on note off" };
    MenuPreview menu;
    TooltipPreview tooltip;
    corvel::CorvelBubble bubble, arrowBubble;
    ResizerPreview resizer;
    corvel::NotificationWindow notifications { 300 };
};
} // namespace

TEST (FrameworkScreenshots, ComponentsRenderAtEveryEditorScale)
{
    corvel::CorvelLookAndFeel::installDefaultFonts();
    Scene scene;
    EXPECT_TRUE (runMessagesUntil ([&scene] { return scene.notifications.getAlpha() == 1.0f; })); // the panel's fade-in ends

    corvel::LoadingOverlay overlay;
    overlay.setSize (915, 585);
    overlay.timerCallback();
    overlay.timerCallback();

    for (auto scale : { 0.5f, 1.0f, 1.5f, 2.0f })
    {
        const auto name = juce::String (scale, 1).replaceCharacter ('.', '_');
        scene.notifications.setVisible (false);
        const auto image = renderComponent (scene, scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (915 * scale));
        saveScreenshot (image, "framework_scene_x" + name);

        // The badge's red shows where the editor puts it, at every scale.
        const auto badgeTop = juce::Point<float> (826.5f, 25.0f) * scale;
        EXPECT_EQ (image.getPixelAt ((int) badgeTop.x, (int) badgeTop.y), juce::Colour (0xffe74f47)) << scale;

        scene.notifications.setVisible (true);
        saveScreenshot (renderComponent (scene, scale), "framework_notifications_x" + name);

        juce::Image withOverlay (image.createCopy());
        {
            juce::Graphics g (withOverlay);
            g.addTransform (juce::AffineTransform::scale (scale));
            overlay.paintEntireComponent (g, true);
        }
        saveScreenshot (withOverlay, "framework_overlay_x" + name);
    }
}

TEST (FrameworkScreenshots, ConfirmBoxRendersWithTheParentsLookAndFeel)
{
    corvel::CorvelLookAndFeel::installDefaultFonts();
    corvel::CorvelLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    parent.setSize (915, 585);

    corvel::Dialogs::confirm (parent, "Delete Preset", "Delete preset \"Cha-Cha Groove\"?", [] {});
    auto alerts = openAlertWindows();
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_EQ (&alerts[0]->getLookAndFeel(), &lookAndFeel);

    for (auto scale : { 1.0f, 2.0f })
        saveScreenshot (renderComponent (*alerts[0], scale),
                        "framework_confirm_x" + juce::String (scale, 1).replaceCharacter ('.', '_'));

    findButton (*alerts[0], "Cancel")->triggerClick();
    EXPECT_TRUE (runMessagesUntil ([] { return openAlertWindows().isEmpty(); }));
    parent.setLookAndFeel (nullptr);
}
