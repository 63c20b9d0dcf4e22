/*
 * Drives the preset browser panel through its own handlers, inside a BrowserWorld that holds three
 * presets in the banks User and Mine and records each preset the browser asks its owner to load
 * (chosen) or follow after a rename (renamed). Each test opens the browser and acts through
 * clicks, key presses, buttons, the cell and name editors, and the in-panel file dialog. It then
 * checks the store's lists and selections, the files on disk, the status line and any alert box,
 * which BrowserWorld::answerAlert closes by pressing the named button. Refused actions are also
 * expected to leave every file as it was.
 */
#include "PresetWindowTestSupport.h"
#include "../presets/PresetLinkLayout.h"

#include <functional>

#include <unistd.h>

using tumbalo::test::BrowserWorld;
using tumbalo::test::mouseAt;

TEST (PresetBrowserWindow, OpeningPlacesThePanelOverTheWindowAndListsWhatTheScanFound)
{
    BrowserWorld w;
    w.open();

    EXPECT_TRUE (w.browser->isVisible());
    // The browser covers the whole 915 by 585 parent; its panel is 850 by 500 at (32, 42), which
    // leaves 33 px on the right and 43 px below.
    EXPECT_EQ (w.browser->getBounds(), juce::Rectangle<int> (0, 0, 915, 585));
    EXPECT_EQ (w.browser->panelBounds, juce::Rectangle<int> (32, 42, 850, 500));

    EXPECT_GE (w.bankRow ("User"), 0);
    EXPECT_GE (w.bankRow ("Mine"), 0);
    // The list box models report the store's lists directly, so their row counts match bankList
    // and visibleRows.
    EXPECT_EQ (w.browser->bankListBox.getModel()->getNumRows(), w.store().bankList.size());
    EXPECT_EQ (w.browser->presetListBox.getModel()->getNumRows(), w.store().visibleRows.size());
    EXPECT_EQ (w.browser->statusLabel.getText(), "3 presets");
    EXPECT_TRUE (w.browser->statusLabel.isVisible());
    EXPECT_EQ (w.browser->statusLabel.getParentComponent(), w.browser.get());
    EXPECT_FALSE (w.browser->statusLabel.getBounds().isEmpty());

    // The table's columns fill the table exactly.
    const auto& widths = w.browser->columnWidths;
    // A 30 px column comes before the four data columns, and the sum equals the table's width with
    // nothing left over.
    EXPECT_EQ (30 + widths[0] + widths[1] + widths[2] + widths[3], w.browser->presetListBox.getWidth());
}

TEST (PresetBrowserWindow, BankCategoryAndPresetClicksNarrowTheTableAndChooseThePreset)
{
    BrowserWorld w;
    w.open();
    auto& models = *w.browser;

    // listBoxItemClicked is called on the model with a synthetic event, the same path a real click
    // on a row takes.
    models.bankListBox.getModel()->listBoxItemClicked (w.bankRow ("User"), mouseAt (models.bankListBox, { 10, 10 }));
    EXPECT_EQ (w.store().selectedBank, "User");
    EXPECT_EQ (w.store().visibleRows.size(), 2);
    EXPECT_TRUE (models.bankListBox.isRowSelected (w.bankRow ("User")));

    models.categoryListBox.getModel()->listBoxItemClicked (w.categoryRow ("Drums"), mouseAt (models.categoryListBox, { 10, 10 }));
    // Drums holds only Kick, so choosing the category narrows the table to one row.
    ASSERT_EQ (w.store().visibleRows.size(), 1);

    // TAGS selects only; NAME chooses (the owner loads the preset).
    const auto tagsX = 30 + models.columnWidths[0] + models.columnWidths[1] + 5;
    models.clickPresetRow (0, tagsX);
    // The TAGS click makes Kick the store's current preset, but chosen, the record of loads, stays
    // empty.
    EXPECT_EQ (w.store().currentPresetFile, w.kick.getFullPathName());
    EXPECT_TRUE (w.chosen.isEmpty());
    models.clickPresetRow (0, 60);
    EXPECT_EQ (w.chosen, juce::StringArray (w.kick.getFullPathName()));
    EXPECT_TRUE (models.presetListBox.isRowSelected (0));

    // A second click on the chosen category shows the whole bank again.
    models.categoryListBox.getModel()->listBoxItemClicked (w.categoryRow ("Drums"), mouseAt (models.categoryListBox, { 10, 10 }));
    // Clicking the same category again clears it, and the table returns to User's two presets.
    EXPECT_EQ (w.store().visibleRows.size(), 2);
}

TEST (PresetBrowserWindow, TypingInTheSearchFieldFiltersAndKeepsEveryKeyFromTheHost)
{
    BrowserWorld w;
    w.open();
    auto& search = w.browser->searchBox;
    search.grabKeyboardFocus();

    // keyPressed is called on the field itself; true means the field took the key, so it goes no
    // further.
    for (auto c : juce::String ("PUNCH"))
        EXPECT_TRUE (search.keyPressed (juce::KeyPress (0, {}, c)));

    tumbalo::test::runMessagesFor (20); // the field reports its changes through the message loop
    EXPECT_EQ (w.store().searchText, "PUNCH");
    // Only Kick matches PUNCH.
    ASSERT_EQ (w.store().visibleRows.size(), 1);
    EXPECT_EQ (w.store().getPresetAtRow (0)->file, w.kick);

    // Keys a host might act on (Backspace deletes a track in some) are used by the field, even
    // with nothing left to delete.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (search.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    // Delete, Left, F5 and Space are taken as well. Tab is the one key tested that the field
    // returns false for, so Tab goes on to its parents.
    for (auto key : { juce::KeyPress::deleteKey, juce::KeyPress::leftKey, juce::KeyPress::F5Key, juce::KeyPress::spaceKey })
        EXPECT_TRUE (search.keyPressed (juce::KeyPress (key))) << key;
    EXPECT_FALSE (search.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));

    // setText with true sends a change notice as typing would; "deep" also matches a single
    // preset.
    search.setText ("deep", true);
    tumbalo::test::runMessagesFor (20);
    EXPECT_EQ (w.store().visibleRows.size(), 1);

    // Escape in the field clears the search; the browser stays open.
    EXPECT_TRUE (search.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    tumbalo::test::runMessagesFor (20);
    EXPECT_TRUE (search.isEmpty());
    EXPECT_TRUE (w.store().searchText.isEmpty());
    EXPECT_TRUE (w.browser->isVisible());
}

TEST (PresetBrowserWindow, EscapeClosesAndArrowKeysMoveThroughTheTableLoadingEachPreset)
{
    BrowserWorld w;
    w.open();
    const auto rows = w.store().visibleRows.size();
    ASSERT_EQ (rows, 3);

    // Down with nothing selected picks row 0 and then 1, End goes to the last row (2), Down there
    // stays at 2, and Up and Home go back to 1 and 0.
    const struct { int key; int expectedRow; } steps[] = {
        { juce::KeyPress::downKey, 0 }, { juce::KeyPress::downKey, 1 }, { juce::KeyPress::endKey, 2 },
        { juce::KeyPress::downKey, 2 }, { juce::KeyPress::upKey, 1 }, { juce::KeyPress::homeKey, 0 },
    };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (w.browser->keyPressed (juce::KeyPress (step.key)));
        EXPECT_EQ (w.store().selectedRow, step.expectedRow) << step.key;
        EXPECT_TRUE (w.browser->presetListBox.isRowSelected (step.expectedRow));
        // Each step loads the newly selected row's preset, so the last entry in chosen is always
        // that row's file.
        EXPECT_EQ (w.chosen[w.chosen.size() - 1], w.store().getPresetAtRow (step.expectedRow)->file.getFullPathName());
    }

    // Six key presses but five loads.
    EXPECT_EQ (w.chosen.size(), 5); // the repeated Down at the end changes nothing
    EXPECT_TRUE (w.browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.browser->isVisible());
}

TEST (PresetBrowserWindow, PressesOnTheDimmedAreaCloseAndPressesInsideThePanelDoNot)
{
    BrowserWorld w;
    w.open();
    // The panel's centre is inside panelBounds; (5, 5) lies in the dimmed margin left of the
    // panel's x of 32.
    w.browser->mouseDown (mouseAt (*w.browser, w.browser->panelBounds.getCentre()));
    EXPECT_TRUE (w.browser->isVisible());
    w.browser->mouseDown (mouseAt (*w.browser, { 5, 5 }));
    EXPECT_FALSE (w.browser->isVisible());
}

TEST (PresetBrowserWindow, HeaderClicksSortAndDividerDragsTradeWidthBetweenNeighbours)
{
    BrowserWorld w;
    w.open();
    auto& b = *w.browser;
    const auto band = b.getHeaderBand();
    const auto y = band.getCentreY();
    // Gives an x 20 px into a column: past the 30 px star column and the widths of the columns
    // before it, measured from the band's left.
    const auto columnX = [&b, &band] (int column)
    {
        auto x = band.getX() + 30;
        for (int i = 0; i < column; ++i)
            x += b.columnWidths[(size_t) i];
        return x + 20;
    };

    // Expected: column 0 descending and then ascending, column 2 ascending and then descending,
    // then column 1 ascending.
    const struct { int column; int sortColumn; bool ascending; } clicks[] = {
        { 0, 0, false }, { 0, 0, true }, { 2, 2, true }, { 2, 2, false }, { 1, 1, true },
    };

    for (const auto& click : clicks)
    {
        b.mouseDown (mouseAt (b, { columnX (click.column), y }));
        EXPECT_EQ (w.store().sortColumn, click.sortColumn);
        EXPECT_EQ (w.store().sortAscending, click.ascending);
    }

    // A press in the star column sorts nothing.
    b.mouseDown (mouseAt (b, { band.getX() + 10, y }));
    EXPECT_EQ (w.store().sortColumn, 1);

    // Divider 1 (RATING | TAGS): the sum stays, and the drag stops at the minima.
    const auto sum = b.columnWidths[1] + b.columnWidths[2];
    const auto dividerX = band.getX() + 30 + b.columnWidths[0] + b.columnWidths[1];
    // +10 widens RATING by 10; -500 stops RATING at 56; +500 stops it at sum - 80, which leaves
    // TAGS at its 80 px minimum.
    const struct { int dx; int rating; } drags[] = { { 10, b.columnWidths[1] + 10 }, { -500, 56 }, { 500, sum - 80 } };

    for (const auto& drag : drags)
    {
        b.mouseDown (mouseAt (b, { dividerX, y }));
        // A press exactly on the boundary between columns 1 and 2 picks divider 1.
        EXPECT_EQ (b.dragDivider, 1);
        b.mouseDrag (mouseAt (b, { dividerX + drag.dx, y }));
        b.mouseUp (mouseAt (b, { dividerX + drag.dx, y }));
        EXPECT_EQ (b.columnWidths[1], drag.rating) << drag.dx;
        EXPECT_EQ (b.columnWidths[1] + b.columnWidths[2], sum);
        EXPECT_EQ (w.store().sortColumn, 1); // a divider press never sorts
        // The divider's new x is pressed and dragged back to dividerX, which restores the widths,
        // so each drag starts from the same layout.
        b.mouseDown (mouseAt (b, { band.getX() + 30 + b.columnWidths[0] + b.columnWidths[1], y }));
        b.mouseDrag (mouseAt (b, { dividerX, y }));
        b.mouseUp (mouseAt (b, { dividerX, y }));
    }
}

TEST (PresetBrowserWindow, StarAndRatingPressesWriteFavouritesAndMetadata)
{
    BrowserWorld w;
    w.open();
    auto& b = *w.browser;
    const auto row = w.rowOf (w.bass);
    ASSERT_GE (row, 0);

    // x 10 is inside the 30 px star column, so the press stars Bass, and the favourites file on
    // disk names it.
    b.clickPresetRow (row, 10);
    EXPECT_TRUE (w.store().getPresetAtRow (w.rowOf (w.bass))->favourite);
    EXPECT_TRUE (w.store().getFavoritesFile().loadFileAsString().contains ("Bass"));

    // Through the row's rating strip: press on the third dot, drag to the fifth, release.
    auto* strip = dynamic_cast<corvel::PresetBrowser::PresetRatingHitComponent*> (
        b.presetModel->refreshComponentForRow (w.rowOf (w.bass), false, nullptr));
    ASSERT_NE (strip, nullptr);
    std::unique_ptr<juce::Component> owner (strip);
    strip->setSize (b.presetListBox.getWidth(), 30);
    // dots is where the rating dots start: the first column's width plus 37 px. The strip rejects
    // hits at x 40 so that presses there reach the list.
    const auto dots = b.columnWidths[0] + 36 + 1;
    EXPECT_FALSE (strip->hitTest (40, 10));
    EXPECT_TRUE (strip->hitTest (dots + 20, 10));

    strip->mouseDown (mouseAt (*strip, { dots + 22, 15 }));
    // The press sets the rating in the store at once, while the file keeps its old 0 until the
    // mouse is released.
    EXPECT_EQ (w.store().getPresetAtRow (w.rowOf (w.bass))->rating, 3);
    EXPECT_EQ (corvel::PresetStore::readPresetMetadata (w.bass).rating, 0); // written on release
    strip->mouseDrag (mouseAt (*strip, { dots + 42, 15 }));
    strip->mouseUp (mouseAt (*strip, { dots + 42, 15 }));
    // Dragging to dots + 42 moves the rating to 5, and the release writes that value to the file.
    EXPECT_EQ (corvel::PresetStore::readPresetMetadata (w.bass).rating, 5);
}

TEST (PresetBrowserWindow, RenamingTheCurrentPresetInPlaceFollowsTheFileWithoutReloadingIt)
{
    BrowserWorld w;
    w.open (w.pad.getFullPathName());
    auto& b = *w.browser;
    const auto row = w.rowOf (w.pad);

    // A double click at x 60, in NAME, opens the cell editor on the name without its extension.
    b.doubleClickPresetRow (row, 60);
    ASSERT_TRUE (b.cellEditor.isVisible());
    EXPECT_EQ (b.cellEditor.getText(), "Pad");

    // The dots and digits are kept as typed, so the file becomes "Pad. Soft 1.2.olp" and is not
    // cut at a dot.
    b.cellEditor.setText ("Pad. Soft 1.2", false);
    EXPECT_TRUE (b.cellEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    tumbalo::test::runMessagesFor (20);
    EXPECT_FALSE (b.cellEditor.isVisible());

    const auto renamed = w.root.getChildFile ("User/Pad. Soft 1.2.olp");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (w.pad.exists());
    // The owner is told of the rename once, and chosen stays empty, so the current preset is
    // followed to its new file without loading it again.
    EXPECT_EQ (w.renamed, juce::StringArray (renamed.getFullPathName()));
    EXPECT_TRUE (w.chosen.isEmpty());

    // Tags through the same field; Escape abandons an edit.
    b.doubleClickPresetRow (w.rowOf (renamed), 30 + b.columnWidths[0] + b.columnWidths[1] + 10);
    b.cellEditor.setText ("airy", false);
    b.cellEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    tumbalo::test::runMessagesFor (20);
    // Escape leaves the tags at "soft warm", the value they had before the edit.
    EXPECT_EQ (corvel::PresetStore::readPresetMetadata (renamed).tags, "soft warm");
    b.doubleClickPresetRow (w.rowOf (renamed), 30 + b.columnWidths[0] + b.columnWidths[1] + 10);
    b.cellEditor.setText ("airy", false);
    b.mouseDown (mouseAt (b, b.panelBounds.getCentre())); // a press elsewhere keeps the edit
    EXPECT_EQ (corvel::PresetStore::readPresetMetadata (renamed).tags, "airy");
}

TEST (PresetBrowserWindow, DeletingAPresetAsksFirstAndOnlyOkDeletes)
{
    BrowserWorld w;
    w.open();
    auto& b = *w.browser;

    // A single click on Bass's row selects it as the preset to delete.
    b.clickPresetRow (w.rowOf (w.bass), 200 + b.columnWidths[0]);
    tumbalo::test::press (b.deletePresetButton);
    // Cancel in the confirmation leaves the file in place.
    ASSERT_TRUE (BrowserWorld::answerAlert ("Cancel"));
    EXPECT_TRUE (w.bass.existsAsFile());

    tumbalo::test::press (b.deletePresetButton);
    ASSERT_TRUE (BrowserWorld::answerAlert ("OK"));
    EXPECT_FALSE (w.bass.exists());
    w.store().finishScanNow();
    // After the deletion's rescan finishes, two presets remain.
    EXPECT_EQ (w.store().presets.size(), 2);
}

TEST (PresetBrowserWindow, NewBankAndCategoryNamesComeFromTheNameField)
{
    BrowserWorld w;
    w.open();
    auto& b = *w.browser;

    tumbalo::test::press (b.addBankButton);
    ASSERT_TRUE (b.nameEditor.isVisible());
    EXPECT_EQ (b.nameEditor.placeholderText, "New Bank");
    b.nameEditor.setText ("Live", false);
    // Return commits the name typed in the field.
    b.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    tumbalo::test::runMessagesFor (20);
    EXPECT_TRUE (w.root.getChildFile ("Live").isDirectory());
    w.store().finishScanNow();
    // Once the scan that follows has finished, the new bank is the selected one, so the category
    // below is made inside Live.
    EXPECT_EQ (w.store().selectedBank, "Live");

    tumbalo::test::press (b.addCategoryButton);
    EXPECT_EQ (b.nameEditor.placeholderText, "New Category");
    b.nameEditor.setText ("Keys", false);
    b.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    tumbalo::test::runMessagesFor (20);
    EXPECT_TRUE (w.root.getChildFile ("Live/Keys").isDirectory());

    // Removing the (empty) category asks once, then deletes it.
    w.store().finishScanNow();
    tumbalo::test::press (b.removeCategoryButton);
    ASSERT_TRUE (BrowserWorld::answerAlert ("OK"));
    EXPECT_FALSE (w.root.getChildFile ("Live/Keys").exists());
}

TEST (PresetBrowserWindow, EveryRefusedActionShowsInTheStatusLineAndAMessageBox)
{
    // Each case first clicks the named bank. A null message means only that the status line no
    // longer shows the preset count.
    const struct { const char* bank; std::function<void (corvel::PresetBrowser&)> act; const char* message; } cases[] = {
        { "All Presets", [] (auto& b) { tumbalo::test::press (b.removeBankButton); }, "Select an editable bank first" },
        { "Favorites", [] (auto& b) { tumbalo::test::press (b.addCategoryButton); }, "Select an editable bank first" },
        { "All Presets", [] (auto& b) { tumbalo::test::press (b.removeCategoryButton); }, "Select an editable category first" },
        { "Favorites", [] (auto& b) { tumbalo::test::press (b.deletePresetButton); }, "Select a preset first" },
        { "Favorites", [] (auto& b) { tumbalo::test::press (b.showInFolderButton); }, "Select a preset first" },
        { "Mine", [] (auto& b) { b.importArchive (juce::File ("/nonexistent/archive.zip")); }, nullptr },
        // Asked before the file dialog opens.
        { "Mine", [] (auto& b) { for (auto& root : b.getStore().roots) root.editable = false;
                                 tumbalo::test::press (b.importButton);
                                 // With no editable root, the import button reports the problem
                                 // without opening the file dialog.
                                 EXPECT_FALSE (b.fileChoice.isOpen()); }, "No editable preset root" },
    };

    for (const auto& c : cases)
    {
        BrowserWorld w;
        w.open();
        // The bank is clicked through the store so the case starts with that bank selected.
        w.store().clickBank (w.bankRow (c.bank));
        c.act (*w.browser);

        const auto status = w.browser->statusLabel.getText();
        if (c.message != nullptr)
            EXPECT_EQ (status, c.message) << c.bank;
        else
            EXPECT_FALSE (status.endsWith ("presets")) << status;

        // Every refusal also shows an alert box, which must exist so that it can be closed with
        // OK.
        ASSERT_TRUE (BrowserWorld::answerAlert ("OK")) << status;
    }
}

TEST (PresetBrowserWindow, DarkModeIsStoredForTheNextBrowser)
{
    BrowserWorld w;
    w.open();
    EXPECT_FALSE (w.browser->darkMode);
    EXPECT_EQ (w.browser->panelColour, juce::Colour (0xfff7f7f4));

    tumbalo::test::press (w.browser->darkModeButton);
    EXPECT_TRUE (w.browser->darkMode);
    EXPECT_EQ (w.browser->panelColour, juce::Colour (0xff242522));
    // A fresh GlobalSettings reads 1, so the setting is stored and not only held by this browser.
    EXPECT_EQ (GlobalSettings().getVendorInt ("OL-DarkMode", -1), 1);

    // A newly made browser starts dark and shows its toggle as on, from the stored setting alone.
    corvel::PresetBrowser next;
    EXPECT_TRUE (next.darkMode);
    EXPECT_TRUE (next.darkModeButton.getToggleState());

    tumbalo::test::press (w.browser->darkModeButton);
    // Switching back stores 0.
    EXPECT_EQ (GlobalSettings().getVendorInt ("OL-DarkMode", -1), 0);
}

// Another process stars a preset while this browser is open: the star shows when the browser is
// shown again (its window hidden and shown by the host, or the browser itself), without reopening.
TEST (PresetBrowserWindow, StarsStoredByAnotherProcessShowWhenTheBrowserIsShownAgain)
{
    BrowserWorld w;
    w.open();
    const auto key = w.store().getPresetAtRow (w.rowOf (w.bass))->key;
    ASSERT_FALSE (w.store().getPresetAtRow (w.rowOf (w.bass))->favourite);

    // What the other process writes: the favourites file, replaced whole.
    juce::XmlElement favourites ("OrlindePresetFavorites");
    // The favourites file names a preset by the store's key for it.
    favourites.createNewChildElement ("Preset")->setAttribute ("path", key);
    ASSERT_TRUE (w.store().getFavoritesFile().replaceWithText (favourites.toString()));

    // Only hiding and showing the browser happens between the outside write and the checks.
    w.browser->setVisible (false);
    w.browser->setVisible (true);

    EXPECT_TRUE (w.store().getPresetAtRow (w.rowOf (w.bass))->favourite);
    // The store's favourites hold exactly that key.
    EXPECT_EQ (w.store().favorites, juce::StringArray (key));
}

TEST (PresetBrowserWindow, ScreenshotsInBothSchemesAtEveryScale)
{
    BrowserWorld w;
    // 14 more presets in Mine, with ratings that cycle 0 to 5 (i % 6) and three authors, fill the
    // table for the images.
    for (int i = 0; i < 14; ++i)
        tumbalo::test::writePreset (w.root.getChildFile ("Mine/Groove " + juce::String (i + 1) + ".olp"), i % 6,
                                    "latin loop", "Studio " + juce::String (i % 3));
    w.open (w.kick.getFullPathName());
    // Pad is starred so the images show a favourite.
    w.store().toggleFavourite (w.rowOf (w.pad));

    for (auto dark : { false, true })
    {
        if (dark)
            tumbalo::test::press (w.browser->darkModeButton);

        for (auto scale : { 0.5f, 1.0f, 2.0f })
        {
            const auto image = tumbalo::test::renderComponent (w.parent, scale);
            // The parent is 915 px wide, so the image is 458, 915 or 1830 px wide at the three
            // scales.
            EXPECT_EQ (image.getWidth(), juce::roundToInt (915 * scale));
            // The panel's own colour shows inside it at every scale.
            const auto p = w.browser->panelBounds.getTopLeft() + juce::Point<int> (300, 20);
            // A point 300 px right of and 20 px below the panel's corner, scaled like the image,
            // must show exactly the panel's colour.
            EXPECT_EQ (image.getPixelAt (juce::roundToInt ((float) p.x * scale), juce::roundToInt ((float) p.y * scale)).getARGB(),
                       w.browser->panelColour.getARGB());
            tumbalo::test::saveScreenshot (image, juce::String ("preset-browser-") + (dark ? "dark-" : "light-") + juce::String (scale));
        }
    }

}

TEST (PresetBrowserWindow, ExportWritesOnlyWhereTheUserChoseThroughTheFileDialog)
{
    BrowserWorld w;
    w.open();
    auto& b = *w.browser;
    const auto temp = GlobalSettings().getTempFolder();
    // Counts every zip below the settings temp folder, subfolders included, to show that export
    // writes nothing there.
    auto zipsInTemp = [&temp] { return temp.findChildFiles (juce::File::findFiles, true, "*.zip").size(); };
    const auto elsewhere = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-export");

    // Cancelled: nothing is written anywhere, however often.
    w.store().clickBank (w.bankRow ("User"));
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        tumbalo::test::press (b.exportButton);
        ASSERT_TRUE (b.fileChoice.isOpen());
        tumbalo::test::press (b.fileChoice.cancelButton);
        EXPECT_FALSE (b.fileChoice.isOpen());
    }
    EXPECT_EQ (zipsInTemp(), 0);
    EXPECT_FALSE (b.statusLabel.getText().startsWith ("Exported"));

    // It opens in the home folder the first time, with the suggested name editable; moving to
    // another folder (as the path box does) and choosing writes the archive there, and only there.
    tumbalo::test::press (b.exportButton);
    auto* browser = b.fileChoice.getBrowser();
    ASSERT_NE (browser, nullptr);
    // The first export opens in the home folder, and its suggested name is built from the selected
    // bank, User.
    EXPECT_EQ (browser->getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    ASSERT_NE (b.fileChoice.getFileNameBox(), nullptr);
    EXPECT_FALSE (b.fileChoice.getFileNameBox()->isReadOnly());
    EXPECT_EQ (b.fileChoice.getFileNameBox()->getText(), "Tumbalo User Presets.zip");
    browser->setRoot (elsewhere);
    // "~mine" has no extension; the archive is still written as "~mine.zip" in the chosen folder.
    browser->setFileName ("~mine");
    tumbalo::test::press (b.fileChoice.chooseButton);

    // The path is built by joining strings so that the name is taken exactly as written.
    const auto written = juce::File (elsewhere.getFullPathName() + "/~mine.zip");
    ASSERT_TRUE (written.existsAsFile());
    // The archive holds User's two presets, and the status line counts them.
    EXPECT_EQ (juce::ZipFile (written).getNumEntries(), 2);
    EXPECT_EQ (b.statusLabel.getText(), "Exported 2 presets");
    EXPECT_EQ (zipsInTemp(), 0);
    // The chosen folder holds the one archive and nothing else.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // The next export opens where the last one went; replacing a file asks first, naming it.
    tumbalo::test::press (b.exportButton);
    EXPECT_EQ (b.fileChoice.getBrowser()->getRoot(), elsewhere);
    b.fileChoice.getBrowser()->setFileName ("~mine.zip");
    tumbalo::test::press (b.fileChoice.chooseButton);
    // The replace question appears through the message loop and names the file's full path.
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }));
    EXPECT_TRUE (tumbalo::test::openAlertWindows().getFirst()->getDescription().contains (written.getFullPathName()));
    ASSERT_TRUE (BrowserWorld::answerAlert ("Cancel"));
    // Cancel leaves the earlier archive with its two entries.
    EXPECT_EQ (juce::ZipFile (written).getNumEntries(), 2);

    // Escape in the dialog, or closing the browser under it, is a cancelled choice.
    tumbalo::test::press (b.exportButton);
    EXPECT_TRUE (b.fileChoice.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (b.fileChoice.isOpen());
    tumbalo::test::press (b.exportButton);
    // Closing the browser with the dialog open closes the dialog without writing.
    b.close();
    EXPECT_FALSE (b.fileChoice.isOpen());
    EXPECT_EQ (zipsInTemp(), 0);
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    // The browser is opened again for the dialog images below.
    w.open();

    // How the dialog looks, over the browser.
    tumbalo::test::press (b.exportButton);
    for (auto scale : { 0.5f, 1.0f, 2.0f })
        tumbalo::test::saveScreenshot (tumbalo::test::renderComponent (w.parent, scale), "preset-export-dialog-" + juce::String (scale));
    tumbalo::test::press (b.fileChoice.cancelButton);
    elsewhere.deleteRecursively();
}

TEST (PresetBrowserWindow, ImportPicksAnArchiveNamedWithATildeAndReportsDamage)
{
    BrowserWorld w;
    w.open();
    auto& b = *w.browser;
    const auto folder = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-import");
    const auto tilde = juce::File (folder.getFullPathName() + "/~.zip");

    {
        juce::ZipFile::Builder builder;
        // The pad's content goes into the archive as "Tilde/Pad.olp" at compression level 9.
        builder.addFile (w.pad, 9, "Tilde/Pad.olp");
        // The stream lives only inside this block, so the archive is complete on disk before it is
        // read.
        juce::FileOutputStream out (tilde);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    const auto cut = folder.getChildFile ("Cut.zip");
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (tilde.loadFileAsData (data));
        // Only the first half of the bytes is kept, which leaves a truncated archive.
        ASSERT_TRUE (cut.replaceWithData (data.getData(), data.getSize() / 2));
    }

    // Picked in the list of an ordinary folder, as a user would (the name box then holds "~.zip").
    tumbalo::test::press (b.importButton);
    ASSERT_TRUE (b.fileChoice.isOpen());
    b.fileChoice.getBrowser()->setRoot (folder);
    b.fileChoice.getBrowser()->setFileName ("~.zip");
    // A name starting with a tilde is taken literally inside the chosen folder.
    EXPECT_EQ (b.fileChoice.getChosenFile(), tilde);
    // The name box reports its new text through the message loop, and the folder is listed on a
    // thread of JUCE's: the button lights once either has arrived, however busy the machine is.
    EXPECT_TRUE (tumbalo::test::runMessagesUntil ([&b] { return b.fileChoice.chooseButton.isEnabled(); }));
    tumbalo::test::press (b.fileChoice.chooseButton);
    w.store().finishScanNow();
    // Importing creates the bank Tilde from the archive's top folder.
    EXPECT_TRUE (w.root.getChildFile ("Tilde/Pad.olp").existsAsFile());

    tumbalo::test::press (b.importButton);
    b.fileChoice.getBrowser()->setRoot (folder);
    b.fileChoice.getBrowser()->setFileName ("Cut.zip");
    tumbalo::test::press (b.fileChoice.chooseButton);
    EXPECT_EQ (b.statusLabel.getText(), "Preset archive is damaged or is not a zip archive");
    ASSERT_TRUE (BrowserWorld::answerAlert ("OK"));
    folder.deleteRecursively();
}

TEST (PresetBrowserWindow, NamesTypedInTheBrowserAreKeptWholeOrRefusedWithTheirReason)
{
    const auto longAscii = juce::String::repeatedString ("b", 200);
    // "Trail. ." keeps its trailing dot and space. 200 one-byte characters pass, while 201 exceed
    // the byte limit. Slashes, line breaks and a leading dot are refused with their own reasons.
    const struct { juce::String typed; const char* refusal; } cases[] = {
        { "Trail. .", nullptr }, { "Pad 1.2", nullptr }, { longAscii, nullptr },
        { "a/b", "cannot contain any of" }, { "a\\b", "cannot contain any of" }, { "line\nbreak", "line breaks" },
        { longAscii + "b", "longer than 200 bytes" }, { ".hidden", "begin with a dot" },
    };

    // Typed (pasted) into the rename field, the new-bank field and the new-category field.
    enum Field { rename, newBank, newCategory };

    for (auto field : { rename, newBank, newCategory })
    {
        for (const auto& c : cases)
        {
            BrowserWorld w;
            w.open();
            auto& b = *w.browser;
            // Selecting everything and inserting at the caret replaces the whole field, as a paste
            // would.
            auto paste = [] (juce::TextEditor& editor, const juce::String& text)
            {
                editor.selectAll();
                editor.insertTextAtCaret (text);
            };

            juce::File expected;
            w.store().clickBank (w.bankRow ("User"));

            if (field == rename)
            {
                b.doubleClickPresetRow (w.rowOf (w.pad), 60);
                ASSERT_TRUE (b.cellEditor.isVisible());
                paste (b.cellEditor, c.typed);
                // Commits the edit directly, without a key press.
                b.commitMetadataEdit (true);
                // Joined as strings, so a refused name such as "a/b" points at a path that must
                // not come into being.
                expected = juce::File (w.root.getFullPathName() + "/User/" + c.typed + ".olp");
            }
            else
            {
                // 1 opens the new-bank entry and 2 the new-category entry, matching the field
                // under test.
                b.openNameEntry (field == newBank ? 1 : 2);
                paste (b.nameEditor, c.typed);
                b.commitNameEntry (true);
                w.store().finishScanNow();
                expected = juce::File (w.root.getFullPathName() + (field == newBank ? "/" : "/User/") + c.typed);
            }

            const auto what = juce::String (field == rename ? "Preset" : field == newBank ? "Bank" : "Category") + " names cannot";

            if (c.refusal == nullptr)
            {
                EXPECT_TRUE (expected.exists()) << c.typed << ": " << b.statusLabel.getText();
                // A rename removes the old Pad file; a new bank or category leaves it alone.
                EXPECT_EQ (field == rename, ! w.pad.exists()) << c.typed;
                continue;
            }

            // The status begins with "Preset names cannot", "Bank names cannot" or "Category names
            // cannot", matching the field.
            EXPECT_TRUE (b.statusLabel.getText().startsWith (what)) << b.statusLabel.getText();
            EXPECT_TRUE (b.statusLabel.getText().contains (c.refusal)) << c.typed << ": " << b.statusLabel.getText();
            EXPECT_TRUE (w.pad.existsAsFile());
            EXPECT_FALSE (expected.exists());
            ASSERT_TRUE (BrowserWorld::answerAlert ("OK"));
        }
    }
}

TEST (PresetBrowserWindow, ReturnOnAnEmptyNameFieldIsRefusedWithTheNameRulesReason)
{
    const struct { juce::Button* (*button) (corvel::PresetBrowser&); const char* message; } cases[] = {
        { [] (corvel::PresetBrowser& b) -> juce::Button* { return &b.addBankButton; }, "Bank names cannot be empty" },
        { [] (corvel::PresetBrowser& b) -> juce::Button* { return &b.addCategoryButton; }, "Category names cannot be empty" },
    };

    for (const auto& c : cases)
    {
        BrowserWorld w;
        w.open();
        w.store().clickBank (w.bankRow ("User"));
        auto& b = *w.browser;
        tumbalo::test::press (*c.button (b));
        ASSERT_TRUE (b.nameEditor.isVisible());
        // A name of spaces only is refused as an empty name.
        b.nameEditor.setText ("   ", false);
        b.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        ASSERT_TRUE (BrowserWorld::answerAlert ("OK")) << c.message;
        EXPECT_EQ (b.statusLabel.getText(), c.message);
        // The refusal also closes the name field.
        EXPECT_FALSE (b.nameEditor.isVisible());
    }
}

TEST (PresetBrowserWindow, ImportWithARootThatCannotTakeABankSaysSoAndOpensNoChooser)
{
    // The words are New Bank's for the same root.
    const struct { const char* what; std::function<void (const juce::File&)> breakRoot; std::function<juce::String (const juce::File&)> words; } cases[] = {
        { "root replaced by a file", [] (const juce::File& root) { root.deleteRecursively(); root.replaceWithText ("not a folder"); },
          [] (const juce::File& root) { return "The presets folder \"" + root.getFullPathName() + "\" is not a folder"; } },
        { "root a link to a place that cannot be made",
          [] (const juce::File& root)
          {
              // The root is removed, and a file named blocker takes its sibling's place, so
              // nothing can be made below it.
              root.deleteRecursively();
              root.getSiblingFile ("blocker").replaceWithText ("a file where a folder would be");
              ::symlink (root.getSiblingFile ("blocker/Presets").getFullPathName().toRawUTF8(), root.getFullPathName().toRawUTF8());
          },
          [] (const juce::File& root)
          {
              // The link's target, blocker/Presets, lies under a file, so creating it fails with
              // the system's "Not a directory".
              return "The presets folder \"" + root.getFullPathName() + "\" is a symbolic link to \""
                     + root.getSiblingFile ("blocker/Presets").getFullPathName() + "\", which does not exist and cannot be made: Not a directory";
          } },
    };

    for (const auto& c : cases)
    {
        BrowserWorld w;
        w.open();
        auto& b = *w.browser;
        // Broken while the browser runs: its lists still show the banks that were there.
        c.breakRoot (w.root);

        tumbalo::test::press (b.importButton);
        // The root is checked before the chooser opens, with the same words New Bank would use.
        EXPECT_FALSE (b.fileChoice.isOpen()) << c.what;
        EXPECT_EQ (b.statusLabel.getText(), c.words (w.root)) << c.what;
        ASSERT_TRUE (BrowserWorld::answerAlert ("OK")) << c.what;

        // An archive chosen before the root broke meets the same answer, not a bank's.
        const auto archive = w.root.getSiblingFile ("Mine.zip");
        ASSERT_TRUE (tumbalo::test::writeOnePresetZip (archive, "Mine/a.olp")) << c.what;
        // Imports directly, as if the archive had been chosen before the root broke.
        b.importArchive (archive);
        EXPECT_EQ (b.statusLabel.getText(), c.words (w.root)) << c.what;
        ASSERT_TRUE (BrowserWorld::answerAlert ("OK")) << c.what;
        // Neither refusal makes a folder at the root's path.
        EXPECT_FALSE (w.root.isDirectory()) << c.what;
    }
}

TEST (PresetBrowserWindow, ImportOverABankNamesWhatItLeavesOutBeforeAskingAndCancelKeepsTheBank)
{
    BrowserWorld w;
    w.open();
    const auto folder = tumbalo::test::createUniqueTemporaryFolder ("tumbalo-import");
    const auto archive = folder.getChildFile ("User.zip");
    {
        juce::ZipFile::Builder builder;
        // The second "User/Pad.olp" duplicates the first, and the third path is absolute; each
        // entry is written from Pad's content.
        for (const auto* name : { "User/Pad.olp", "User/Pad.olp", "/User/Drums/Kick.olp" })
            builder.addFile (w.pad, 9, name);
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    const auto kickBefore = w.kick.loadFileAsString();

    w.browser->importArchive (archive);
    // The question comes through the message loop, so it is awaited for up to 5000 ms.
    ASSERT_TRUE (tumbalo::test::runMessagesUntil ([] { return ! tumbalo::test::openAlertWindows().isEmpty(); }, 5000));
    // The box breaks a long question into lines: its words are compared.
    const juce::String expected = "Bank \"User\" already exists. Replace it with the imported bank? Not every preset of the archive can "
                                  "be imported, and the bank would be replaced without these: \"User/Pad.olp\" is left out, as an earlier "
                                  "entry has the same name; \"/User/Drums/Kick.olp\" is left out, as its path is absolute rather than "
                                  "inside the archive.";
    // Spaces and newlines are removed from both texts before comparing, and only the ending must
    // match.
    EXPECT_TRUE (tumbalo::test::openAlertWindows().getFirst()->getDescription().removeCharacters (" \n").endsWith (expected.removeCharacters (" \n")))
        << tumbalo::test::openAlertWindows().getFirst()->getDescription();
    ASSERT_TRUE (BrowserWorld::answerAlert ("Cancel"));

    // Cancel leaves the bank as it was: Kick's content is unchanged and Pad still exists.
    EXPECT_EQ (w.kick.loadFileAsString(), kickBefore);
    EXPECT_TRUE (w.pad.existsAsFile());
    folder.deleteRecursively();
}
