#include "presets/PresetBrowser.h"
#include "presets/PresetBrowserModels.h"

#include "framework/CorvelLookAndFeel.h"
#include "framework/Dialogs.h"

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

PresetBrowser::PresetBrowser()
    : bankModel (std::make_unique<BankModel> (*this)),
      categoryModel (std::make_unique<CategoryModel> (*this)),
      presetModel (std::make_unique<PresetModel> (*this))
{
    settings.loadVendorSettings();
    darkMode = settings.getVendorBool ("OL-DarkMode", false);

    for (int k = 0; k < 10; ++k)
    {
        const auto angle = -juce::MathConstants<float>::halfPi + (float) k * juce::MathConstants<float>::pi / 5.0f;
        const auto radius = (k & 1) == 0 ? 6.0f : 2.7f;
        const juce::Point<float> point (14.0f + radius * std::cos (angle), 14.0f + radius * std::sin (angle));

        if (k == 0)
            starPath.startNewSubPath (point);
        else
            starPath.lineTo (point);
    }

    starPath.closeSubPath();
    juce::PathStrokeType (1.3f).createStrokedPath (starOutlinePath, starPath);

    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);

    auto styleLabel = [] (juce::Label& label, const juce::String& text, juce::Font font, juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (justification);
        label.setInterceptsMouseClicks (false, false);
    };

    styleLabel (titleLabel, "Preset Browser", CorvelLookAndFeel::boldFont (16.0f), juce::Justification::centredLeft);
    styleLabel (statusLabel, {}, CorvelLookAndFeel::regularFont (12.0f), juce::Justification::centredRight);
    styleLabel (banksLabel, "BANKS", CorvelLookAndFeel::boldFont (13.0f), juce::Justification::centredLeft);
    styleLabel (categoriesLabel, "CATEGORIES", CorvelLookAndFeel::boldFont (13.0f), juce::Justification::centredLeft);
    styleLabel (presetsLabel, "PRESETS", CorvelLookAndFeel::boldFont (13.0f), juce::Justification::centredLeft);

    darkModeButton.iconKind = 7;
    darkModeButton.setClickingTogglesState (true);
    addBankButton.iconKind = 0;
    removeBankButton.iconKind = 1;
    importButton.iconKind = 3;
    exportButton.iconKind = 4;
    addCategoryButton.iconKind = 0;
    removeCategoryButton.iconKind = 1;
    assignCategoryButton.iconKind = 2;
    deletePresetButton.iconKind = 5;
    showInFolderButton.iconKind = 6;

    closeButton.onClick = [this] { close(); };
    darkModeButton.onClick = [this] { toggleDarkMode(); };
    addBankButton.onClick = [this] { endEditsBeforeAction(); openNameEntry (1); };
    removeBankButton.onClick = [this] { removeSelectedBank(); };
    importButton.onClick = [this] { choosePresetArchiveToImport(); };
    exportButton.onClick = [this] { choosePresetArchiveToExport(); };
    addCategoryButton.onClick = [this]
    {
        endEditsBeforeAction();

        if (store.selectedBank.isEmpty() || ! store.isBankEditable (store.selectedBank))
            showError ("Select an editable bank first");
        else
            openNameEntry (2);
    };
    removeCategoryButton.onClick = [this] { removeSelectedCategory(); };
    assignCategoryButton.onClick = [this] { showAssignCategoryMenu(); };
    deletePresetButton.onClick = [this] { deleteSelectedPreset(); };
    showInFolderButton.onClick = [this] { showInFolder(); };

    styleField (searchBox, "Search");
    styleField (nameEditor, {});
    styleField (cellEditor, {});
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.keepsLineBreaks = true;
    cellEditor.setSelectAllWhenFocused (true);

    bankListBox.setModel (bankModel.get());
    categoryListBox.setModel (categoryModel.get());
    presetListBox.setModel (presetModel.get());
    bankListBox.setRowHeight (30);
    categoryListBox.setRowHeight (28);
    presetListBox.setRowHeight (30);

    for (auto* list : { &bankListBox, &categoryListBox, &presetListBox })
    {
        list->setMultipleSelectionEnabled (false);
        list->setOutlineThickness (0);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        // The browser keeps the keyboard, so the arrow keys move through the table wherever the
        // last click landed.
        list->setWantsKeyboardFocus (false);
    }

    for (auto* child : std::initializer_list<juce::Component*> {
             &titleLabel, &statusLabel, &banksLabel, &addBankButton, &removeBankButton, &importButton, &exportButton,
             &categoriesLabel, &addCategoryButton, &removeCategoryButton, &presetsLabel, &assignCategoryButton,
             &deletePresetButton, &showInFolderButton, &bankListBox, &categoryListBox, &presetListBox, &closeButton,
             &darkModeButton, &searchBox })
        addAndMakeVisible (child);

    addChildComponent (nameEditor);
    addChildComponent (cellEditor);

    for (auto* field : { &searchBox, &nameEditor, &cellEditor })
        field->addListener (this);

    store.onStatusChanged = [this] { statusLabel.setText (store.statusText, juce::dontSendNotification); };
    store.onListsUpdated = [this] { listsUpdated(); };
    store.onScanResultsArriving = [this] { noteScrollAnchor(); };
    store.onCommitPendingEdit = [this] { commitMetadataEdit (true); };
    store.onCurrentPresetMoved = [this]
    {
        if (onCurrentPresetRenamed)
            onCurrentPresetRenamed();
    };

    applyColourScheme();
}

PresetBrowser::~PresetBrowser()
{
    for (auto* field : { &searchBox, &nameEditor, &cellEditor })
        field->removeListener (this);

    store.stopScan();
    store.onStatusChanged = nullptr;
    store.onListsUpdated = nullptr;
    store.onScanResultsArriving = nullptr;
    store.onCommitPendingEdit = nullptr;
    store.onCurrentPresetMoved = nullptr;
    onPresetChosen = nullptr;

    bankListBox.setModel (nullptr);
    categoryListBox.setModel (nullptr);
    presetListBox.setModel (nullptr);
}

void PresetBrowser::styleField (PresetBrowserMetadataEditor& field, const juce::String& placeholder)
{
    field.setFont (CorvelLookAndFeel::regularFont (12.0f));
    field.placeholderText = placeholder;
    field.makeFrameworkDrawingTransparent();
}

//==============================================================================
void PresetBrowser::openFor (const juce::String& currentPresetPath)
{
    if (juce::File::isAbsolutePath (currentPresetPath))
    {
        store.setCurrentPreset (juce::File (currentPresetPath));
    }
    else
    {
        store.currentPresetFile = currentPresetPath;
        store.currentPresetName = currentPresetPath;
    }

    if (! defaultsApplied)
    {
        store.addDefaultRootIfEmpty();
        store.setExcludedFolders ({ "Patterns" }, false);
        defaultsApplied = true;
    }

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    const auto width = getWidth(), height = getHeight();
    auto w = desiredPanelSize.x < 320 ? 320 : juce::jmin (desiredPanelSize.x, juce::jmax (width - 16, 320));
    auto h = desiredPanelSize.y < 220 ? 220 : juce::jmin (desiredPanelSize.y, juce::jmax (height - 16, 220));
    auto x = (width - w) / 2, y = (height - h) / 2;

    if (width - w <= 15)
        x = 8;
    if (x + w >= width - 7)
        x = juce::jmax (width - w - 8, 8);
    if (y + h >= height - 7)
        y = juce::jmax (height - h - 8, 8);

    panelPosition = { x, y };
    panelBounds = { x, y, w, h };

    store.rescanPresets();
    store.updateLists();
    resized();
    setVisible (true);
    toFront (true);
    animator.fadeIn (this, 35);
    grabKeyboardFocus();
}

void PresetBrowser::close()
{
    commitMetadataEdit (true);

    // A file dialog still open goes with the browser, as a cancelled choice.
    if (fileChoice.isOpen())
        fileChoice.cancel();

    if (getAlpha() > 0.0f && isVisible())
        animator.fadeOut (this, 35);
}

void PresetBrowser::showError (const juce::Result& result)
{
    if (result.failed())
        showError (result.getErrorMessage());
}

void PresetBrowser::showError (const juce::String& message)
{
    statusLabel.setText (message, juce::dontSendNotification);
    Dialogs::message (*this, "Preset Browser", message, {});
}

//==============================================================================
void PresetBrowser::resized()
{
    if (panelBounds.getWidth() <= 0 || panelBounds.getHeight() <= 0)
        panelBounds = { panelPosition.x, panelPosition.y, desiredPanelSize.x, desiredPanelSize.y };

    const auto p = panelBounds;
    closeButton.setBounds (p.getRight() - 32, p.getY() + 10, 22, 22);
    darkModeButton.setBounds (closeButton.getX() - 28, p.getY() + 10, 22, 22);
    searchBox.setBounds (darkModeButton.getX() - 138, p.getY() + 11, 130, 20);
    titleLabel.setBounds (p.getX() + 14, p.getY() + 9, 140, 24);
    // The status line sits in the title row, between the title and the search field.
    statusLabel.setBounds (titleLabel.getRight(), p.getY() + 9, juce::jmax (0, searchBox.getX() - 10 - titleLabel.getRight()), 24);

    const auto ix = p.getX() + 14, iy = p.getY() + 14;
    const auto iw = juce::jmax (0, p.getWidth() - 28), ih = juce::jmax (0, p.getHeight() - 28);

    const auto top = juce::jmin (ih, 44);
    const auto contentTop = iy + top;
    const auto r1 = ih - top;
    const auto labelH = juce::jmin (r1, 24);
    const auto listTop = contentTop + labelH;
    const auto r2 = r1 - labelH;
    const auto footH = juce::jmin (r2, 24);
    const auto footTop = iy + ih - footH;
    const auto tableH = r2 - footH;
    const auto bankListH = tableH - juce::jmin (tableH, 4);

    const auto bankW = juce::jmin (iw, 131);
    const auto bankRight = ix + bankW;
    auto rest = iw - bankW;
    const auto gap1 = juce::jmin (rest, 24);
    const auto catX = bankRight + gap1;
    rest -= gap1;
    const auto catW = juce::jmin (rest, 148);
    const auto catRight = catX + catW;
    rest -= catW;
    const auto gap2 = juce::jmin (rest, 24);
    const auto presetX = catRight + gap2;
    const auto presetW = rest - gap2;

    banksLabel.setBounds (ix, contentTop, juce::jmax (0, bankW - 46), labelH);
    removeBankButton.setBounds (bankRight - 20, contentTop + 1, 20, 20);
    addBankButton.setBounds (removeBankButton.getX() - 22, contentTop + 1, 20, 20);
    importButton.setBounds (addBankButton.getX(), footTop + 2, 20, 20);
    exportButton.setBounds (removeBankButton.getX(), footTop + 2, 20, 20);

    categoriesLabel.setBounds (catX, contentTop, juce::jmax (0, catW - 46), labelH);
    removeCategoryButton.setBounds (catRight - 20, contentTop + 1, 20, 20);
    addCategoryButton.setBounds (removeCategoryButton.getX() - 22, contentTop + 1, 20, 20);

    presetsLabel.setBounds (presetX, contentTop, juce::jmax (0, presetW - 68), labelH);
    deletePresetButton.setBounds (ix + iw - 20, contentTop + 1, 20, 20);
    assignCategoryButton.setBounds (deletePresetButton.getX() - 22, contentTop + 1, 20, 20);
    showInFolderButton.setBounds (assignCategoryButton.getX() - 22, contentTop + 1, 20, 20);

    bankListBox.setBounds (ix, listTop, bankW, bankListH);
    categoryListBox.setBounds (catX, listTop, catW, r2);
    presetListBox.setBounds (presetX, listTop + footH, presetW, tableH);

    fitColumns();
}

void PresetBrowser::fitColumns()
{
    const auto tableWidth = presetListBox.getWidth() - starColumnWidth;

    if (presetListBox.getWidth() <= starColumnWidth)
        return;

    int minimumSum = 0, sum = 0;

    for (size_t i = 0; i < 4; ++i)
    {
        minimumSum += columnMinWidths[i];
        sum += columnWidths[i];
    }

    if (tableWidth < minimumSum)
    {
        columnWidths = columnMinWidths;
        return;
    }

    if (tableWidth > sum)
    {
        columnWidths[0] += tableWidth - sum;
        return;
    }

    constexpr size_t shrinkOrder[] = { 0, 2, 3, 1 };

    while (sum > tableWidth)
    {
        bool shrunk = false;

        for (auto i : shrinkOrder)
        {
            if (sum == tableWidth)
                break;

            if (columnWidths[i] > columnMinWidths[i])
            {
                --columnWidths[i];
                --sum;
                shrunk = true;
            }
        }

        if (! shrunk)
            break;
    }
}

//==============================================================================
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
