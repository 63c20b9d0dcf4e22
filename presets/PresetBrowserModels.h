#pragma once

#include "presets/PresetBrowser.h"

namespace corvel
{
/** The three list models of the browser and the invisible rating strip of each table row. They
    only forward to the browser and its store. Threads: message thread only. */
struct PresetBrowser::BankModel  : public juce::ListBoxModel
{
    explicit BankModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override { return browser.store.bankList.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    PresetBrowser& browser;
};

struct PresetBrowser::CategoryModel  : public juce::ListBoxModel
{
    explicit CategoryModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override { return browser.store.categoryList.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    PresetBrowser& browser;
};

struct PresetBrowser::PresetModel  : public juce::ListBoxModel
{
    explicit PresetModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override { return browser.store.visibleRows.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        browser.paintPresetRow (g, row, width, height, selected);
    }
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    PresetBrowser& browser;
};

/** Covers a table row and takes only presses in the RATING column: press, drag along the dots,
    release writes the file once. */
class PresetBrowser::PresetRatingHitComponent  : public juce::Component
{
public:
    explicit PresetRatingHitComponent (PresetBrowser& b) : browser (b) {}

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    PresetBrowser& browser;
    int row = -1;
};
} // namespace corvel
