#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tumbalo::test
{
/** Draws a menu as the look-and-feel draws a shown one: background, items, separators, the
    sub-menu arrows, the first item highlighted. */
inline juce::Image drawMenu (const juce::PopupMenu& menu, juce::LookAndFeel& laf, float scale)
{
    struct Row { const juce::PopupMenu::Item* item; int height; };
    std::vector<Row> rows;
    int width = 0, height = 0;

    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        laf.getIdealPopupMenuItemSize (item.text, item.isSeparator, 24, w, h);
        if (item.image != nullptr)
            w += 24;
        rows.push_back ({ &item, h });
        width = juce::jmax (width, w);
        height += h;
    }

    const auto border = laf.getPopupMenuBorderSize();
    width += 2 * border;
    height += 2 * border;

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    laf.drawPopupMenuBackground (g, width, height);

    int y = border;
    bool first = true;
    for (const auto& row : rows)
    {
        const auto& item = *row.item;
        laf.drawPopupMenuItem (g, { border, y, width - 2 * border, row.height }, item.isSeparator, item.isEnabled,
                               first && ! item.isSeparator, item.isTicked, item.subMenu != nullptr, item.text,
                               item.shortcutKeyDescription, item.image.get(), nullptr);
        first = false;
        y += row.height;
    }

    return image;
}
} // namespace tumbalo::test
