#include "presets/PresetBrowserModels.h"

#include "framework/desktop/KeyboardFocus.h"
#include "framework/desktop/ScreenUpdate.h"

namespace corvel
{
//==============================================================================
void PresetBrowser::BankModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& list = browser.store.bankList;
    browser.paintFolderRow (g, juce::isPositiveAndBelow (row, list.size()) ? &list.getReference (row) : nullptr, width, height, selected);
}

void PresetBrowser::BankModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    browser.commitMetadataEdit (true);
    browser.store.clickBank (row);
}

void PresetBrowser::CategoryModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& list = browser.store.categoryList;
    browser.paintFolderRow (g, juce::isPositiveAndBelow (row, list.size()) ? &list.getReference (row) : nullptr, width, height, selected);
}

void PresetBrowser::CategoryModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    browser.commitMetadataEdit (true);
    browser.store.clickCategory (row);
}

juce::Component* PresetBrowser::PresetModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* strip = dynamic_cast<PresetRatingHitComponent*> (existing);

    if (strip == nullptr)
    {
        delete existing;
        strip = new PresetRatingHitComponent (browser);
    }

    strip->row = row;
    return strip;
}

void PresetBrowser::PresetModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    browser.clickPresetRow (row, e.x);
}

void PresetBrowser::PresetModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    browser.doubleClickPresetRow (row, e.x);
}

bool PresetBrowser::PresetRatingHitComponent::hitTest (int x, int)
{
    return juce::isPositiveAndBelow (row, browser.store.visibleRows.size()) && browser.isInRatingColumn (x);
}

void PresetBrowser::PresetRatingHitComponent::mouseDown (const juce::MouseEvent& e)
{
    browser.commitMetadataEdit (true);
    browser.commitNameEntry (true);
    browser.showError (browser.store.pressRating (row, e.x, browser.columnWidths.data()));
    browser.presetListBox.repaintRow (row);
}

void PresetBrowser::PresetRatingHitComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! browser.store.isRatingGestureActive())
        return;

    browser.store.dragRating (e.x, browser.columnWidths.data());
    browser.presetListBox.repaint();
}

void PresetBrowser::PresetRatingHitComponent::mouseUp (const juce::MouseEvent&)
{
    browser.showError (browser.store.releaseRating());
}

//==============================================================================
bool PresetBrowser::isInRatingColumn (int x) const
{
    const auto left = starColumnWidth + columnWidths[0];
    return x >= left && x < left + columnWidths[1];
}

void PresetBrowser::listsUpdated()
{
    const juce::ScopedValueSetter<bool> guard (updatingSelection, true);
    const auto fromScan = store.isTakingScanResults();

    bankListBox.updateContent();
    categoryListBox.updateContent();
    presetListBox.updateContent();

    auto selectByName = [] (juce::ListBox& box, const juce::Array<ListEntry>& list, const juce::String& name)
    {
        for (int i = 0; i < list.size(); ++i)
            if (name.isNotEmpty() && list.getReference (i).name == name)
                return box.selectRow (i);

        box.deselectAllRows();
    };

    selectByName (bankListBox, store.bankList, store.selectedBank);
    selectByName (categoryListBox, store.categoryList, store.selectedCategory);

    if (store.selectedRow >= 0)
        presetListBox.selectRow (store.selectedRow, fromScan);
    else
        presetListBox.deselectAllRows();

    if (fromScan)
        restoreScrollAnchor();

    // The lists and the header's sort chevron are all that a list update changes; the list boxes
    // repaint only rows whose index or selection changed, so their whole areas are asked for.
    bankListBox.repaint();
    categoryListBox.repaint();
    presetListBox.repaint();
    repaint (getHeaderBand());
}

void PresetBrowser::noteScrollAnchor()
{
    scrollAnchor = {};
    const auto* viewport = presetListBox.getViewport();
    const auto rowHeight = presetListBox.getRowHeight();
    const auto& rows = store.visibleRows;

    if (viewport == nullptr || rowHeight <= 0)
        return;

    const auto viewY = viewport->getViewPositionY();
    const auto viewBottom = viewY + viewport->getViewHeight();
    const auto selected = presetListBox.getSelectedRow();
    scrollAnchor.atTop = viewY <= 0 || rows.isEmpty();
    scrollAnchor.selectionPresent = juce::isPositiveAndBelow (selected, rows.size());

    if (rows.isEmpty())
        return;

    // The selected row holds still when it is on screen; otherwise the top row does, unless the view
    // is at the very top, where the table simply grows below what is shown.
    auto row = -1;

    if (scrollAnchor.selectionPresent && (selected + 1) * rowHeight > viewY && selected * rowHeight < viewBottom)
        row = selected;
    else if (! scrollAnchor.atTop)
        row = juce::jlimit (0, rows.size() - 1, viewY / rowHeight);

    if (const auto* preset = store.getPresetAtRow (row))
    {
        scrollAnchor.file = preset->file;
        scrollAnchor.offset = row * rowHeight - viewY;
        scrollAnchor.valid = true;
    }
}

void PresetBrowser::restoreScrollAnchor()
{
    auto* viewport = presetListBox.getViewport();
    const auto rowHeight = presetListBox.getRowHeight();

    if (viewport == nullptr)
        return;

    if (scrollAnchor.valid)
    {
        const auto& rows = store.visibleRows;

        for (int row = 0; row < rows.size(); ++row)
        {
            if (store.presets.getReference (rows.getUnchecked (row)).file == scrollAnchor.file)
            {
                viewport->setViewPosition (0, juce::jmax (0, row * rowHeight - scrollAnchor.offset));
                return;
            }
        }

        return;
    }

    // The current preset has just arrived while the user had not scrolled: show it, as opening does.
    if (scrollAnchor.atTop && ! scrollAnchor.selectionPresent && store.selectedRow >= 0)
        presetListBox.scrollToEnsureRowIsOnscreen (store.selectedRow);
}

void PresetBrowser::choosePreset()
{
    presetListBox.selectRow (store.selectedRow);

    if (onPresetChosen)
        onPresetChosen();
}

void PresetBrowser::clickPresetRow (int row, int x)
{
    commitMetadataEdit (true);

    if (! juce::isPositiveAndBelow (row, store.visibleRows.size()))
        return;

    if (x < starColumnWidth)
    {
        showError (store.toggleFavourite (row));
        return;
    }

    if (isInRatingColumn (x))
    {
        // The invisible rating strip takes real presses; this path serves synthesised clicks.
        showError (store.pressRating (row, x, columnWidths.data()));
        showError (store.releaseRating());
        return;
    }

    store.selectRow (row);

    const auto tagsLeft = starColumnWidth + columnWidths[0] + columnWidths[1];
    const auto authorRight = tagsLeft + columnWidths[2] + columnWidths[3];

    if (x >= tagsLeft && x < authorRight)
        presetListBox.selectRow (row);
    else
        choosePreset();
}

void PresetBrowser::doubleClickPresetRow (int row, int x)
{
    if (x < starColumnWidth || isInRatingColumn (x) || ! juce::isPositiveAndBelow (row, store.visibleRows.size()))
        return;

    const auto nameRight = starColumnWidth + columnWidths[0];
    const auto tagsRight = nameRight + columnWidths[1] + columnWidths[2];
    const auto authorRight = tagsRight + columnWidths[3];

    if (x >= authorRight)
        return;

    const auto column = x < nameRight ? PresetStore::nameColumn : x < tagsRight ? PresetStore::tagsColumn : PresetStore::authorColumn;

    commitMetadataEdit (true);

    if (const auto begun = store.beginCellEdit (row, column); begun.failed() || ! store.isEditingCell())
    {
        showError (begun);
        return;
    }

    int left = starColumnWidth;
    for (int i = 0; i < column; ++i)
        left += columnWidths[(size_t) i];

    const auto rowArea = presetListBox.getRowPosition (row, true);
    cellEditor.setBounds (presetListBox.getX() + left + 3, presetListBox.getY() + rowArea.getY() + 4,
                          juce::jmax (0, columnWidths[(size_t) column] - 6), juce::jmax (0, presetListBox.getRowHeight() - 8));
    cellEditor.setInputRestrictions (0);
    cellEditor.keepsLineBreaks = column == 0;
    cellEditor.setText (store.getCellEditText(), false);
    cellEditor.setVisible (true);
    cellEditor.toFront (true);
    KeyboardFocus::give (cellEditor);
    cellEditor.selectAll();
}

void PresetBrowser::moveSelection (int delta)
{
    const auto count = store.visibleRows.size();

    if (count == 0)
        return;

    const auto from = store.selectedRow < 0 ? (delta > 0 ? -1 : count) : store.selectedRow;
    const auto row = juce::jlimit (0, count - 1, from + delta);

    if (row == store.selectedRow)
        return;

    commitMetadataEdit (true);
    store.selectRow (row);
    presetListBox.scrollToEnsureRowIsOnscreen (row);
    choosePreset();
}

//==============================================================================
int PresetBrowser::getDividerAt (int x) const
{
    const auto rel = x - presetListBox.getX();
    auto edge = starColumnWidth;

    for (int d = 0; d < 3; ++d)
    {
        edge += columnWidths[(size_t) d];

        if (std::abs (rel - edge) <= 4)
            return d;
    }

    return -1;
}

int PresetBrowser::getHeaderColumnAt (int x) const
{
    const auto rel = x - presetListBox.getX();

    if (rel < starColumnWidth)
        return -1;

    auto edge = starColumnWidth;

    for (int i = 0; i < 4; ++i)
    {
        edge += columnWidths[(size_t) i];

        if (rel < edge)
            return i;
    }

    return -1;
}

void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    const bool onDivider = getHeaderBand().contains (e.getPosition()) && getDividerAt (e.x) >= 0;
    setMouseCursor (onDivider ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    if (cellEditor.isVisible() && ! cellEditor.getBounds().contains (e.getPosition()))
        commitMetadataEdit (true);

    if (nameEditor.isVisible() && ! nameEditor.getBounds().contains (e.getPosition()))
        commitNameEntry (true);

    if (getHeaderBand().contains (e.getPosition()))
    {
        if (const auto divider = getDividerAt (e.x); divider >= 0)
        {
            dragDivider = divider;
            dragStartX = e.x;
            dragStartWidth = columnWidths[(size_t) divider];
            dragStartNextWidth = columnWidths[(size_t) divider + 1];
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            return;
        }

        if (const auto column = getHeaderColumnAt (e.x); column >= 0)
        {
            store.setSort (column, column == store.sortColumn ? ! store.sortAscending : true);
            return;
        }
    }

    if (panelBounds.contains (e.getPosition()))
        return;

    close();
}

void PresetBrowser::mouseDrag (const juce::MouseEvent& e)
{
    if (dragDivider < 0 || dragDivider > 2)
        return;

    const auto d = (size_t) dragDivider;
    const auto sum = dragStartWidth + dragStartNextWidth;
    auto w = dragStartWidth + (e.x - dragStartX);
    w = w < columnMinWidths[d] ? columnMinWidths[d] : juce::jmin (w, sum - columnMinWidths[d + 1]);
    columnWidths[d] = w;
    columnWidths[d + 1] = sum - w;
    resized();
    repaint();
    presetListBox.repaint();
}

void PresetBrowser::mouseUp (const juce::MouseEvent&)
{
    if (dragDivider != -1)
    {
        dragDivider = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    const auto page = juce::jmax (1, presetListBox.getHeight() / juce::jmax (1, presetListBox.getRowHeight()) - 1);

    if (key == juce::KeyPress::downKey)        moveSelection (1);
    else if (key == juce::KeyPress::upKey)     moveSelection (-1);
    else if (key == juce::KeyPress::pageDownKey) moveSelection (page);
    else if (key == juce::KeyPress::pageUpKey) moveSelection (-page);
    else if (key == juce::KeyPress::homeKey)   moveSelection (-store.visibleRows.size());
    else if (key == juce::KeyPress::endKey)    moveSelection (store.visibleRows.size());
    else if (key == juce::KeyPress::returnKey)
    {
        if (store.selectedRow >= 0)
            choosePreset();
    }
    else
    {
        return false;
    }

    return true;
}

//==============================================================================
void PresetBrowser::textEditorTextChanged (juce::TextEditor& field)
{
    if (&field == &searchBox)
    {
        store.setSearchText (searchBox.getText());
        // The list is what the typist is waiting for: it goes on screen with this keystroke.
        corvel::ScreenUpdate::showPendingPaintsNow (*this);
    }
}

void PresetBrowser::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    if (&field == &cellEditor)
        commitMetadataEdit (true);
    else if (&field == &nameEditor)
    {
        // Return on an empty field asks for a nameless bank or category, which the name rule refuses
        // with its reason; clicking away from an empty field only closes it.
        const auto mode = nameEntryMode;
        const auto blank = nameEditor.getText().trim().isEmpty();
        commitNameEntry (true);

        if (blank && mode != 0)
            showError (mode == 1 ? store.createBank ({}) : store.createCategory ({}));
    }
}

void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor& field)
{
    if (&field == &cellEditor)
    {
        commitMetadataEdit (false);
    }
    else if (&field == &nameEditor)
    {
        commitNameEntry (false);
    }
    else if (&field == &searchBox)
    {
        searchBox.clear();
        store.setSearchText ({});
    }

    grabKeyboardFocus();
}

void PresetBrowser::textEditorFocusLost (juce::TextEditor& field)
{
    if (&field == &cellEditor)
        commitMetadataEdit (true);
    else if (&field == &nameEditor)
        commitNameEntry (true);
}
} // namespace corvel
