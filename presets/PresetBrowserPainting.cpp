#include "presets/PresetBrowser.h"

namespace corvel
{
namespace
{
struct Palette
{
    juce::uint32 panel, divider, panelOutline, selection, text, title, secondaryText, editorBackground,
                 editorOutline, editorFocus, header, stripe, contrast, dim;
};

constexpr Palette lightPalette { 0xfff7f7f4, 0xffd8d8d2, 0xffbdbdb7, 0xffd8ded8, 0xff202020, 0xff4a4a46, 0xff74746f,
                                 0xffffffff, 0xffa8aca8, 0xff777d77, 0xffeeeeee, 0x8ceeeeee, 0xff2a2a2a, 0x47000000 };
constexpr Palette darkPalette { 0xff242522, 0xff3a3c37, 0xff55584f, 0xff4e5b4f, 0xfff0f0ea, 0xfff7f7ef, 0xffaaa99f,
                                0xff30312d, 0xff55584f, 0xff858a7c, 0xff30312d, 0x8c30312d, 0xffe2e2da, 0x70000000 };

constexpr const char* columnTitles[] = { "NAME", "RATING", "TAGS", "AUTHOR" };
} // namespace

void PresetBrowser::paint (juce::Graphics& g)
{
    {
        // The opaque panel covers its inside, rounded corners apart: blending the dim colour over
        // those pixels first would cost more than the rest of the frame.
        const juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (panelBounds.reduced (10, 1));
        g.excludeClipRegion (panelBounds.reduced (1, 10));
        g.fillAll (dimColour);
    }

    const auto p = panelBounds.toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (p, 9.0f);
    g.setColour (panelOutlineColour);
    g.drawRoundedRectangle (p, 9.0f, 1.0f);

    g.setColour (dividerColour);
    g.fillRect (panelBounds.getX(), panelBounds.getY() + 42, panelBounds.getWidth(), 1);
    const auto bottom = panelBounds.getBottom() - 14;

    for (auto* list : { &categoryListBox, &presetListBox })
    {
        const auto top = (list == &presetListBox ? presetsLabel.getY() : list->getY() - 24);
        g.fillRect (list->getX() - 12, top, 1, juce::jmax (0, bottom - top));
    }

    paintColumnHeaders (g);
}

juce::Rectangle<int> PresetBrowser::getHeaderBand() const
{
    return { presetListBox.getX(), presetsLabel.getBottom(), presetListBox.getWidth(), 24 };
}

void PresetBrowser::paintColumnHeaders (juce::Graphics& g)
{
    const auto hx = presetListBox.getX();
    const auto hy = presetsLabel.getBottom();

    g.setColour (headerColour);
    g.fillRoundedRectangle ((float) hx, (float) hy + 1.0f, (float) juce::jmax (0, presetListBox.getWidth()), 22.0f, 4.0f);

    g.setFont (headerFont);
    auto cx = hx + starColumnWidth;

    for (size_t i = 0; i < 4; ++i)
    {
        const auto w = columnWidths[i];
        const bool sorted = (int) i == store.sortColumn;
        auto textWidth = juce::jmax (0, w - 12);

        if (sorted)
            textWidth -= juce::jmin (textWidth, 14);

        g.setColour (secondaryTextColour);
        g.drawText (columnTitles[i], cx + 6, hy, textWidth, 24, juce::Justification::centredLeft, true);

        if (sorted)
        {
            const auto a = w - juce::jmin (w, 5);
            const auto s = juce::jmin (a, 14);
            const auto left = (float) (cx + a - s + 4);
            const auto mx = left + (float) juce::jmax (0, s - 8) * 0.5f;
            const auto my = (float) hy + 12.0f;
            const auto dir = store.sortAscending ? 1.0f : -1.0f;
            juce::Path chevron;
            chevron.startNewSubPath (mx - 3.2f, my + 2.1f * dir);
            chevron.lineTo (mx, my - 2.1f * dir);
            chevron.lineTo (mx + 3.2f, my + 2.1f * dir);
            g.setColour (textColour.withMultipliedAlpha (0.72f));
            g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        if (i < 3)
        {
            g.setColour (dividerColour);
            g.fillRect (cx + w, hy + 4, 1, 16);
        }

        cx += w;
    }
}

void PresetBrowser::paintPresetRow (juce::Graphics& g, int row, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, store.visibleRows.size()))
        return;

    static const PresetEntry emptyEntry;
    const auto index = store.visibleRows[row];
    const auto& entry = juce::isPositiveAndBelow (index, store.presets.size()) ? store.presets.getReference (index) : emptyEntry;

    if (selected || (row & 1) != 0)
    {
        g.setColour (selected ? selectionColour : stripeColour);
        g.fillRoundedRectangle (1.0f, 2.0f, (float) width - 2.0f, (float) height - 4.0f, 5.0f);
    }

    if (entry.favourite)
    {
        g.setColour (juce::Colour (0xffd49b28));
        g.fillPath (starPath);
    }
    else
    {
        g.setColour (secondaryTextColour);
        g.fillPath (starOutlinePath);
    }

    g.setColour (textColour);
    g.setFont (selected ? nameBoldFont : nameFont);
    g.drawText (entry.name, 36, 0, juce::jmax (0, columnWidths[0] - 12), height, juce::Justification::centredLeft, true);

    const auto dotsX = (float) (columnWidths[0] + 36 + (juce::jmax (0, columnWidths[1] - 12) > 45 ? 1 : 0));
    const auto dotY = (float) (height / 2) - 2.5f;
    const auto rating = juce::jlimit (0, 5, entry.rating);

    for (int j = 0; j < 5; ++j)
    {
        const juce::Rectangle<float> dot (dotsX + 10.0f * (float) j, dotY, 5.0f, 5.0f);

        if (j < rating)
        {
            g.setColour (textColour);
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (secondaryTextColour.withMultipliedAlpha (0.45f));
            g.drawEllipse (dot, 1.0f);
        }
    }

    g.setColour (textColour);
    g.setFont (cellFont);
    const auto tagsX = columnWidths[0] + columnWidths[1] + 36;
    g.drawText (entry.tags, tagsX, 0, juce::jmax (0, columnWidths[2] - 12), height, juce::Justification::centredLeft, true);
    g.drawText (entry.author, tagsX + columnWidths[2], 0, juce::jmax (0, columnWidths[3] - 12), height,
                juce::Justification::centredLeft, true);
}

void PresetBrowser::paintFolderRow (juce::Graphics& g, const ListEntry* entry, int width, int height, bool selected)
{
    const auto name = entry != nullptr ? entry->name : juce::String();
    const auto count = entry != nullptr ? entry->count : 0;

    if (selected)
    {
        g.setColour (selectionColour);
        g.fillRoundedRectangle (1.0f, 2.0f, (float) width - 2.0f, (float) height - 4.0f, 5.0f);
    }

    g.setColour (selected ? textColour : contrastColour);
    g.setFont (selected ? nameBoldFont : nameFont);
    g.drawText (name, 9, 0, juce::jmax (0, width - 44), height, juce::Justification::centredLeft, true);

    g.setColour (secondaryTextColour);
    g.setFont (countFont);
    g.drawText (juce::String (count), width - 42, 0, 32, height, juce::Justification::centredRight, false);
}

//==============================================================================
void PresetBrowser::applyColourScheme()
{
    const auto& palette = darkMode ? darkPalette : lightPalette;
    panelColour = juce::Colour (palette.panel);
    dividerColour = juce::Colour (palette.divider);
    panelOutlineColour = juce::Colour (palette.panelOutline);
    selectionColour = juce::Colour (palette.selection);
    textColour = juce::Colour (palette.text);
    titleColour = juce::Colour (palette.title);
    secondaryTextColour = juce::Colour (palette.secondaryText);
    editorBackgroundColour = juce::Colour (palette.editorBackground);
    editorOutlineColour = juce::Colour (palette.editorOutline);
    editorFocusColour = juce::Colour (palette.editorFocus);
    headerColour = juce::Colour (palette.header);
    stripeColour = juce::Colour (palette.stripe);
    contrastColour = juce::Colour (palette.contrast);
    dimColour = juce::Colour (palette.dim);

    titleLabel.setColour (juce::Label::textColourId, titleColour);

    for (auto* label : { &statusLabel, &banksLabel, &categoriesLabel, &presetsLabel })
        label->setColour (juce::Label::textColourId, secondaryTextColour);

    const auto placeholder = secondaryTextColour.withMultipliedAlpha (0.75f);
    searchBox.placeholderColour = placeholder;
    nameEditor.placeholderColour = placeholder;

    if (nameEditor.isVisible() && nameEntryMode != 0)
        nameEditor.placeholderText = nameEntryMode == 1 ? "New Bank" : "New Category";

    for (auto* field : { &searchBox, &nameEditor, &cellEditor })
    {
        field->backgroundColour = editorBackgroundColour;
        field->outlineColour = editorOutlineColour;
        field->focusedOutlineColour = editorFocusColour;
        field->setColour (juce::TextEditor::textColourId, textColour);
        field->setColour (juce::TextEditor::highlightColourId, selectionColour);
        field->setColour (juce::TextEditor::highlightedTextColourId, textColour);
        field->setColour (juce::CaretComponent::caretColourId, textColour);
        field->applyColourToAllText (textColour);
        field->repaint();
    }

    closeButton.hoverColour = selectionColour;
    closeButton.iconColour = secondaryTextColour;
    closeButton.pressedIconColour = textColour;
    closeButton.repaint();

    for (auto* button : { &darkModeButton, &addBankButton, &removeBankButton, &importButton, &exportButton, &addCategoryButton,
                          &removeCategoryButton, &assignCategoryButton, &deletePresetButton, &showInFolderButton })
    {
        button->hoverColour = selectionColour;
        button->iconColour = secondaryTextColour;
        button->pressedIconColour = textColour;
        button->repaint();
    }

    darkModeButton.setToggleState (darkMode, juce::dontSendNotification);
    repaint();
    bankListBox.repaint();
    categoryListBox.repaint();
    presetListBox.repaint();
}

void PresetBrowser::toggleDarkMode()
{
    darkMode = darkModeButton.getToggleState();
    applyColourScheme();
    settings.loadVendorSettings();
    settings.setVendorInt ("OL-DarkMode", darkMode ? 1 : 0, false);
    settings.saveVendorSettings();
}
} // namespace corvel
