#include "presets/PresetBrowser.h"

namespace corvel
{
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
} // namespace corvel
