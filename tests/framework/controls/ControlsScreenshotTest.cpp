/*
 * A single TumbaloAudioProcessor, made once for the suite, supplies the images, parameters and
 * look-and-feel. Each test gets a fresh Panel of background art carrying three filmstrip knobs set
 * up from PanelLayout slots. Tests take snapshots of panel areas at several scales, write them as
 * PNGs, and compare snapshots by counting pixels that differ, with most thresholds set as a
 * fraction of the area. shotWithout takes the same area with chosen components hidden, which
 * separates a control's own drawing from the panel behind it.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "MenuPicture.h"
#include "framework/controls/ComboboxSubmenu.h"
#include "framework/controls/CorvelButton.h"
#include "framework/controls/CorvelCircularButton.h"
#include "framework/controls/CorvelSwitch.h"
#include "framework/controls/CorvelKnob.h"
#include "framework/controls/CorvelKnobPopups.h"
#include "framework/look/SharedData.h"
#include "processor/TumbaloAudioProcessor.h"
#include "resources/PanelLayout.h"

#include <memory>

// Writes pictures of the knob, its bubbles and the control menus into
// <build>/screenshots/controls at scales 0.5, 1 and 2, for people to look at, and checks that each
// picture shows what its state asks for: a knob draws its filmstrip's frame over the panel, and
// every change of state (value, lock, bubble, toggle, highlighted item) changes the picture.

using namespace tumbalo::test;

namespace
{
constexpr float scales[] = { 0.5f, 1.0f, 2.0f };

juce::File screenshotFolder()
{
    // Two levels above the test executable, then screenshots/controls; createDirectory does
    // nothing harmful when the folder already exists.
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory().getParentDirectory().getChildFile ("screenshots/controls");
    folder.createDirectory();
    return folder;
}

void writePng (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder().getChildFile (name + ".png");
    // Deleted first because juce::FileOutputStream appends to an existing file; without this, old
    // bytes would stay in front of the new PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

juce::String scaleName (float scale)
{
    // 0.5 becomes "0.5x"; other scales are cut to whole numbers, so 1 gives "1x" and 2 gives "2x".
    return scale == 0.5f ? "0.5x" : juce::String ((int) scale) + "x";
}

/** The main window's background with knobs at their panel places. */
struct Panel : juce::Component
{
    // Image 0 is the panel background; the size matches the window at scale 1.
    explicit Panel (SharedData& store) : background (store.getImage (0)) { setSize (915, 585); }
    void paint (juce::Graphics& g) override { g.drawImageAt (background, 0, 0); }
    juce::Image background;
};


bool hasDrawnPixels (const juce::Image& image)
{
    // Checks every second pixel in each direction and stops at the first one that is not fully
    // transparent; a drawing of lone pixels at odd positions could be missed.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

/** How many pixels of two same-sized pictures differ. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Different sizes record a failure, but the overlapping part is still counted.
    EXPECT_EQ (a.getBounds(), b.getBounds());
    int count = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

/** A part of the panel at scale 1, taken with the given child components hidden. */
juce::Image shotWithout (juce::Component& panel, juce::Rectangle<int> area, std::initializer_list<juce::Component*> hidden)
{
    // Visibility is restored after the snapshot, so later shots of the same panel include these
    // components.
    for (auto* c : hidden)
        c->setVisible (false);
    auto shot = panel.createComponentSnapshot (area, true, 1.0f);
    for (auto* c : hidden)
        c->setVisible (true);
    return shot;
}

class ControlsScreenshots : public ::testing::Test
{
public:
    // The processor is shared by every test in the suite, so it is built once rather than for each
    // test.
    static void SetUpTestSuite()    { processor = std::make_unique<TumbaloAudioProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

protected:
    void SetUp() override
    {
        panel = std::make_unique<Panel> (*processor->sharedData);
        panel->setLookAndFeel (&processor->lookAndFeel());
        // Bass drum volume, drive and master gain at their places on the panel.
        const struct { int id, slot; } places[] = { { 0, 1 }, { 24, 19 }, { 26, 21 } };

        for (const auto& p : places)
        {
            const auto& place = PanelLayout::knobs[(size_t) p.slot - 1];
            auto& knob = knobs.emplace_back (std::make_unique<corvel::CorvelKnob>());
            panel->addAndMakeVisible (*knob);
            knob->setup (processor->getParameters()[p.id], processor->sharedData->getImage (p.slot),
                         PanelLayout::framesPerStrip, place.x, place.y, juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setPopupDisplay (2, panel.get());
            knob->setPopupPlacement (2);
            knob->setLockable (true);
        }
    }

    void TearDown() override
    {
        // Knobs go first, while the panel and its look-and-feel still exist.
        knobs.clear();
        panel->setLookAndFeel (nullptr);
        panel.reset();
    }

    static std::unique_ptr<TumbaloAudioProcessor> processor;
    std::unique_ptr<Panel> panel;
    std::vector<std::unique_ptr<corvel::CorvelKnob>> knobs;
};

// Definition of the static member that SetUpTestSuite fills.
std::unique_ptr<TumbaloAudioProcessor> ControlsScreenshots::processor;
} // namespace

TEST_F (ControlsScreenshots, KnobAtFramesZeroMiddleAndLast)
{
    auto& knob = *knobs[0];
    const auto area = knob.getBounds().expanded (12);

    for (auto scale : scales)
    {
        const int w = juce::roundToInt ((float) area.getWidth() * scale), h = juce::roundToInt ((float) area.getHeight() * scale);
        // Three shots side by side, one column of width w per value.
        juce::Image strip (juce::Image::ARGB, w * 3, h, true);
        juce::Graphics g (strip);
        int column = 0;

        // Values 0, 0.5 and 1 must select frames 0, 32 and 64; the assert stops the test before
        // any picture is taken if the mapping is different.
        for (auto [value, frame] : { std::pair { 0.0, 0 }, std::pair { 0.5, 32 }, std::pair { 1.0, 64 } })
        {
            knob.setValue (value, juce::dontSendNotification);
            ASSERT_EQ (knob.getFrameIndex(), frame);
            const auto shot = panel->createComponentSnapshot (area, true, scale);
            g.drawImageAt (shot, w * column++, 0);
        }

        // Locked, at the middle: the badge over the knob's corner.
        const auto unlocked = panel->createComponentSnapshot (area, true, scale);
        knob.setLocked (true);
        const auto locked = panel->createComponentSnapshot (area, true, scale);
        knob.setLocked (false);

        EXPECT_TRUE (hasDrawnPixels (strip));
        EXPECT_GT (differingPixels (locked, unlocked), 0) << "no lock badge";
        const auto frameShot = [&] (int frameColumn) { return strip.getClippedImage ({ w * frameColumn, 0, w, h }); };
        // w * h / 200 is 0.5% of a column's pixels; for example, a 100 by 80 column needs more
        // than 40 differing pixels.
        EXPECT_GT (differingPixels (frameShot (0), frameShot (1)), w * h / 200) << "frames 0 and 32 look alike";
        EXPECT_GT (differingPixels (frameShot (1), frameShot (2)), w * h / 200) << "frames 32 and 64 look alike";
        writePng (strip, "knob-frames-0-32-64-" + scaleName (scale));
        writePng (locked, "knob-locked-" + scaleName (scale));
    }
}

TEST_F (ControlsScreenshots, AKnobShowsItsStripsFrameOverThePanelArtworkAtItsPlace)
{
    // At scale 1 the picture where a knob sits is the panel artwork's own pixels with the strip's
    // frame for the value drawn over them, frame by frame.
    auto& knob = *knobs[0];
    const auto& place = PanelLayout::knobs[0];
    const auto strip = processor->sharedData->getImage (1);
    // Strips may be drawn at a multiple of the design size, for sharp knobs on large windows.
    const auto imageScale = strip.getWidth() / place.frameWidth;
    ASSERT_GE (imageScale, 1);
    ASSERT_EQ (strip.getWidth(), place.frameWidth * imageScale);
    ASSERT_EQ (strip.getHeight(), place.frameHeight * imageScale * PanelLayout::framesPerStrip);
    const auto background = processor->sharedData->getImage (0);
    const juce::Rectangle<int> area (place.x, place.y, place.frameWidth, place.frameHeight);

    for (auto [value, frame] : { std::pair { 0.0, 0 }, std::pair { 0.5, 32 }, std::pair { 1.0, 64 } })
    {
        SCOPED_TRACE (frame);
        knob.setValue (value, juce::dontSendNotification);
        juce::Image expected (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.drawImageAt (background.getClippedImage (area), 0, 0);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // Frame f starts at row f * frameHeight * imageScale in the strip. For example, with
            // frameHeight 50 and imageScale 2, frame 32 starts at row 3200 and spans 100 rows,
            // scaled down into 50 with high-quality resampling.
            g.drawImage (strip, 0, 0, place.frameWidth, place.frameHeight,
                         0, frame * place.frameHeight * imageScale, place.frameWidth * imageScale, place.frameHeight * imageScale);
        }
        const auto shot = panel->createComponentSnapshot (area, true, 1.0f);
        // Exact equality, so the knob must draw the same frame, at the same place, with the same
        // resampling.
        EXPECT_EQ (differingPixels (shot, expected), 0);
        // The knob must also change more than a tenth of its area compared with the bare panel.
        EXPECT_GT (differingPixels (shot, shotWithout (*panel, area, { &knob })), area.getWidth() * area.getHeight() / 10);
    }
}

TEST_F (ControlsScreenshots, ValueBubbleAndEditValueField)
{
    auto& volume = *knobs[0];
    auto& drive = *knobs[1];
    volume.setValue (0.8, juce::dontSendNotification);
    volume.showBubbleKnob (true);
    // Stops the fade and sets the bubble's final opacity directly, so the shots do not catch it
    // part way through appearing.
    volume.bubbleKnob->animator.cancelAllAnimations (true);
    volume.bubbleKnob->setAlpha (volume.popupAlpha);

    drive.showEditValueBubble();
    drive.editValueBubble->animator.cancelAllAnimations (true);
    drive.editValueBubble->setAlpha (drive.popupAlpha);

    for (auto scale : scales)
    {
        const auto bubbleShot = panel->createComponentSnapshot (volume.getBounds().getUnion (volume.bubbleKnob->getBounds()).expanded (12), true, scale);
        const auto editShot = panel->createComponentSnapshot (drive.getBounds().getUnion (drive.editValueBubble->getBounds()).expanded (12), true, scale);
        writePng (bubbleShot, "knob-value-bubble-" + scaleName (scale));
        writePng (editShot, "knob-edit-value-" + scaleName (scale));
        EXPECT_TRUE (hasDrawnPixels (bubbleShot));
    }

    // Each bubble shows over the panel where it stands.
    const auto bubbleArea = volume.bubbleKnob->getBounds();
    const auto editArea = drive.editValueBubble->getBounds();
    // Each bubble must change more than a tenth of its own area compared with the panel behind it.
    EXPECT_GT (differingPixels (panel->createComponentSnapshot (bubbleArea, true, 1.0f),
                                shotWithout (*panel, bubbleArea, { volume.bubbleKnob.get() })), bubbleArea.getWidth() * bubbleArea.getHeight() / 10);
    EXPECT_GT (differingPixels (panel->createComponentSnapshot (editArea, true, 1.0f),
                                shotWithout (*panel, editArea, { drive.editValueBubble.get() })), editArea.getWidth() * editArea.getHeight() / 10);
}

TEST_F (ControlsScreenshots, KnobAndButtonMenus)
{
    auto& knob = *knobs[0];
    knob.updatePopupMenu();

    corvel::CorvelButton button;
    panel->addAndMakeVisible (button);
    // The button needs no artwork for its menu, so a blank 30 by 30 image is enough.
    button.setupWithParameter (processor->getParameters()[27], juce::Image (juce::Image::ARGB, 30, 30, true), {}, 10, 10);
    button.learnable = true;
    button.midiLearnState = 2;
    button.midiLearnCC = 74;
    button.setLocked (true);
    button.updatePopupMenu();

    auto& laf = knob.getLookAndFeel();
    // Returns a copy of the named sub-menu, or an empty menu when there is none, so a missing
    // sub-menu fails the item count instead of breaking the test.
    const auto subMenu = [] (const juce::PopupMenu& menu, const juce::String& name)
    {
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            if (it.getItem().text == name && it.getItem().subMenu != nullptr)
                return *it.getItem().subMenu;
        return juce::PopupMenu();
    };

    // The menus hold their sub-menus, and each draws as many rows as it has items.
    for (const auto* name : { "Parameter Lock" })
        EXPECT_GT (subMenu (knob.popupMenu, name).getNumItems(), 0) << name;
    for (const auto* name : { "Parameter Lock", "MIDI Learn" })
        EXPECT_GT (subMenu (button.popupMenu, name).getNumItems(), 0) << name;
    for (const auto* menu : { &knob.popupMenu, &button.popupMenu })
    {
        int rowsHeight = 0;
        juce::PopupMenu::MenuItemIterator it (*menu);
        while (it.next())
        {
            int w = 0, h = 0;
            // Each row's ideal height at a standard height of 24, plus one border above and one
            // below, must equal the drawn picture's height.
            laf.getIdealPopupMenuItemSize (it.getItem().text, it.getItem().isSeparator, 24, w, h);
            rowsHeight += h;
        }
        const auto drawn = drawMenu (*menu, laf, 1.0f);
        EXPECT_EQ (drawn.getHeight(), rowsHeight + 2 * laf.getPopupMenuBorderSize());
        EXPECT_TRUE (hasDrawnPixels (drawn));
    }

    for (auto scale : { 1.0f, 2.0f })
    {
        writePng (drawMenu (knob.popupMenu, laf, scale), "menu-knob-" + scaleName (scale));
        writePng (drawMenu (subMenu (knob.popupMenu, "Parameter Lock"), laf, scale), "menu-knob-lock-" + scaleName (scale));
        writePng (drawMenu (button.popupMenu, laf, scale), "menu-button-" + scaleName (scale));
        writePng (drawMenu (subMenu (button.popupMenu, "Parameter Lock"), laf, scale), "menu-button-lock-" + scaleName (scale));
        writePng (drawMenu (subMenu (button.popupMenu, "MIDI Learn"), laf, scale), "menu-button-learn-" + scaleName (scale));
    }
}

TEST_F (ControlsScreenshots, PresetDropDownAndTrackButtons)
{
    corvel::ComboboxSubmenu box;
    panel->addAndMakeVisible (box);
    box.setBounds (PanelLayout::presetBoxX, PanelLayout::presetBoxY, PanelLayout::presetBoxWidth, PanelLayout::presetBoxHeight);
    // The path need not exist; the label shows the name without its folder or extension.
    box.setCurrentPreset ("/Presets/Factory/Warm Congas.olp", false, false);

    // The bass drum's mute button, on, and its solo button, off.
    corvel::CorvelButton mute, solo;
    for (auto* b : { &mute, &solo })
        panel->addAndMakeVisible (*b);
    // Images 27 and 26 are for mute and 29 and 28 for solo, all placed on the first track row.
    mute.setup (processor->sharedData->getImage (27), processor->sharedData->getImage (26), PanelLayout::muteX, PanelLayout::trackButtonY[0], nullptr);
    solo.setup (processor->sharedData->getImage (29), processor->sharedData->getImage (28), PanelLayout::soloX, PanelLayout::trackButtonY[0], nullptr);
    mute.setToggleState (true, juce::dontSendNotification);

    for (auto scale : scales)
    {
        const auto boxShot = panel->createComponentSnapshot (box.getBounds().expanded (8), true, scale);
        const auto buttonShot = panel->createComponentSnapshot (mute.getBounds().getUnion (solo.getBounds()).expanded (8), true, scale);
        writePng (boxShot, "preset-drop-down-" + scaleName (scale));
        writePng (buttonShot, "track-buttons-" + scaleName (scale));
        EXPECT_TRUE (hasDrawnPixels (boxShot));
    }

    // The box shows the preset's name, and the mute button's picture follows its state.
    EXPECT_EQ (box.getLabelText(), "Warm Congas");
    const auto muteOn = panel->createComponentSnapshot (mute.getBounds(), true, 1.0f);
    mute.setToggleState (false, juce::dontSendNotification);
    // Switching mute off must change its picture.
    EXPECT_GT (differingPixels (muteOn, panel->createComponentSnapshot (mute.getBounds(), true, 1.0f)), 0);
}

TEST_F (ControlsScreenshots, VectorKnobs)
{
    juce::Component board;
    board.setLookAndFeel (&processor->lookAndFeel());
    board.setBounds (0, 0, 300, 100);
    std::vector<std::unique_ptr<corvel::CorvelKnob>> drawn;
    const float values[] = { 0.0f, 0.35f, 1.0f };

    for (int i = 0; i < 3; ++i)
    {
        auto style = corvel::CorvelKnob::makeKnobStyle (juce::Colour (0xff156694));
        // Knob 0 is plain, knob 1 is arc and bipolar, and knob 2 shows its value as text, each at
        // a different value.
        style.arcMode = i == 1;
        style.bipolar = i == 1;
        style.showValueText = i == 2;
        auto& knob = drawn.emplace_back (std::make_unique<corvel::CorvelKnob>());
        board.addAndMakeVisible (*knob);
        knob->setupWithStyle (processor->getParameters()[24], 10 + i * 95, 10, 80, juce::Slider::RotaryHorizontalVerticalDrag, style);
        knob->setValue (values[i], juce::dontSendNotification);
    }

    for (auto scale : scales)
    {
        juce::Image shot (juce::Image::ARGB, juce::roundToInt (300 * scale), juce::roundToInt (100 * scale), true);
        {
            juce::Graphics g (shot);
            // A solid dark fill keeps transparent parts from showing as empty areas in the PNG.
            g.fillAll (juce::Colour (0xff2a2622));
            g.drawImageAt (board.createComponentSnapshot (board.getLocalBounds(), true, scale), 0, 0);
        }
        writePng (shot, "knob-vector-" + scaleName (scale));
        EXPECT_TRUE (hasDrawnPixels (shot));
    }

    // Each knob draws itself (different values and styles, different pictures); moving one's
    // value changes its picture.
    const auto knobShot = [&] (int i) { return board.createComponentSnapshot (drawn[(size_t) i]->getBounds(), true, 1.0f); };
    const auto area = drawn[0]->getWidth() * drawn[0]->getHeight();
    // area / 50 is 2% of the first knob's area and area / 100 is 1%; for an 80 by 80 knob, that is
    // more than 128 and more than 64 pixels.
    EXPECT_GT (differingPixels (knobShot (0), knobShot (1)), area / 50);
    EXPECT_GT (differingPixels (knobShot (1), knobShot (2)), area / 50);
    EXPECT_TRUE (hasDrawnPixels (knobShot (0)));
    const auto before = knobShot (0);
    drawn[0]->setValue (0.75, juce::dontSendNotification);
    EXPECT_GT (differingPixels (before, knobShot (0)), area / 100);

    // The knobs are destroyed before the board stops using the processor's look-and-feel.
    drawn.clear();
    board.setLookAndFeel (nullptr);
}

TEST_F (ControlsScreenshots, DrawnSwitchAndCircularButtons)
{
    corvel::CorvelSwitch off, on;
    corvel::CorvelCircularButton round[5];
    for (auto* b : { &off, &on })
        panel->addAndMakeVisible (*b);
    off.setupSwitch (20, 365, nullptr);
    on.setupSwitch (64, 365, nullptr);
    on.setToggleState (true, juce::dontSendNotification);

    for (int kind = 0; kind < 5; ++kind)
    {
        panel->addAndMakeVisible (round[kind]);
        // Five kinds placed 30 pixels apart; odd kinds start switched on.
        round[kind].setupCircular (110 + kind * 30, 364, kind, nullptr, 24);
        round[kind].setToggleState (kind % 2 == 1, juce::dontSendNotification);
    }

    for (auto scale : scales)
    {
        // This area covers both switches and all five round buttons.
        const auto shot = panel->createComponentSnapshot ({ 12, 356, 260, 42 }, true, scale);
        writePng (shot, "drawn-buttons-" + scaleName (scale));
        EXPECT_TRUE (hasDrawnPixels (shot));
    }

    // On and off draw differently, and each control draws over the panel.
    const auto stateChanges = [&] (juce::Button& b)
    {
        const auto shot = panel->createComponentSnapshot (b.getBounds(), true, 1.0f);
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        const auto toggled = panel->createComponentSnapshot (b.getBounds(), true, 1.0f);
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        return differingPixels (shot, toggled);
    };
    EXPECT_GT (stateChanges (off), 0);
    EXPECT_GT (stateChanges (on), 0);
    for (auto& b : round)
    {
        EXPECT_GT (stateChanges (b), 0) << b.getBounds().toString();
        EXPECT_GT (differingPixels (panel->createComponentSnapshot (b.getBounds(), true, 1.0f),
                                    shotWithout (*panel, b.getBounds(), { &b })), 0) << b.getBounds().toString();
    }
}
