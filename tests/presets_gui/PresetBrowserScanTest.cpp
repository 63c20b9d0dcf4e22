/*
 * Tests how the preset browser's table behaves while a background scan delivers presets in
 * batches. ScanGate hooks the store's afterBatchHandedOver callback so that the scanner thread
 * stops after each batch until step() signals it. step() then runs the message loop until the next
 * batch is counted or the scan ends, so a test can inspect the table between batches. writeLibrary
 * adds 600 presets to the three BrowserWorld already holds, which gives the 603 rows expected at
 * the end.
 */
#include "PresetWindowTestSupport.h"

#include <atomic>

using namespace tumbalo::test;

namespace
{
/** Holds the browser's scanner after each batch it hands over until the test lets it go on. */
struct ScanGate
{
    // The callback runs on the scanner thread. It counts the batch, then waits in 5 ms slices so
    // it can return as soon as its thread is asked to exit, which lets stopScan end a scan held at
    // the gate.
    explicit ScanGate (corvel::PresetStore& s)  : store (s)
    {
        store.afterBatchHandedOver = [this]
        {
            ++batches;

            // wait returns true only once proceed is signalled. A juce::WaitableEvent made without
            // manual reset clears itself, so each signal releases exactly one wait.
            while (! proceed.wait (5))
                if (juce::Thread::currentThreadShouldExit())
                    return;
        };
    }

    ~ScanGate()
    {
        // The scan is stopped while the callback still exists and its thread can leave the wait;
        // only then is the callback cleared.
        store.stopScan();
        store.afterBatchHandedOver = nullptr;
    }

    /** Lets the scanner go on to its next batch (or its end) and delivers what it hands over. */
    void step()
    {
        // The count is read before the signal, so the batch the scanner counts after being
        // released is the one waited for.
        const auto before = batches.load();
        proceed.signal();
        // The wait also ends when the scan stops, because the last release may be followed by the
        // scan's end rather than another batch.
        runMessagesUntil ([&] { return batches.load() > before || ! store.isScanRunning(); });
        // The extra 20 ms of messages lets whatever the batch handed over reach the store's lists
        // and the table.
        runMessagesFor (20);
    }

    corvel::PresetStore& store;
    juce::WaitableEvent proceed;
    // Atomic because the scanner thread increments it while the message thread reads it in step().
    std::atomic<int> batches { 0 };
};

/** 600 presets in six banks whose names interleave, so every batch adds rows all through the table. */
void writeLibrary (const juce::File& root)
{
    // Names run like "Bank 6/Tone 50 F.olp". 'A' + bank gives A for bank 1 through F for bank 6,
    // and Tone numbers repeat in every bank, so rows sorted by name mix banks rather than keeping
    // each bank in one block.
    for (int bank = 0; bank < 6; ++bank)
        for (int i = 0; i < 100; ++i)
            writePreset (root.getChildFile ("Bank " + juce::String (bank + 1) + "/Tone " + juce::String (i) + " "
                                            + juce::String::charToString ((juce::juce_wchar) ('A' + bank)) + ".olp"));
}
} // namespace

TEST (PresetBrowserScan, RowsUnderTheUserStayPutWhileLaterBatchesArrive)
{
    struct Case
    {
        const char* what;
        int scrollTo;      // view position before the user acts
        int clickRow;      // -1: no selection
        bool anchorsTop;   // false: the selected row is the anchor
    };

    // Case 1 scrolls to 90 px with row 5 selected, so the selection stays on screen. Case 2
    // scrolls to 150 px with nothing selected. Case 3 scrolls to 240 px with row 2 selected, far
    // enough that the top row has to be the anchor.
    for (const auto& c : { Case { "selected row on screen", 90, 5, false },
                           Case { "scrolled down, nothing selected", 150, -1, true },
                           Case { "selected row scrolled out of view", 240, 2, true } })
    {
        SCOPED_TRACE (c.what);
        BrowserWorld w;
        writeLibrary (w.root);
        ScanGate gate (w.store());
        w.browser->openFor ("(Init)");
        // Opened for "(Init)", so no preset from the library is current and the anchor depends
        // only on scrolling and clicking.
        ASSERT_TRUE (runMessagesUntil ([&] { return w.store().visibleRows.size() > 0; }));
        runMessagesFor (20);

        // The first batch can be small: let more arrive until there is something to scroll.
        while (w.store().visibleRows.size() < 30 && w.store().isScanRunning())
            gate.step();

        // The scan must still be running at this point, or there would be no later batches to test
        // against.
        ASSERT_FALSE (w.store().scanComplete);
        auto& list = w.browser->presetListBox;
        auto* viewport = list.getViewport();
        const auto rowHeight = list.getRowHeight();

        if (c.clickRow >= 0)
        {
            // The x lies 5 px into the third data column, TAGS, where a click selects the row
            // without choosing the preset.
            const auto tagsX = corvel::PresetBrowser::starColumnWidth + w.browser->columnWidths[0] + w.browser->columnWidths[1] + 5;
            w.browser->clickPresetRow (c.clickRow, tagsX);
        }

        viewport->setViewPosition (0, c.scrollTo);
        // The position is read back because the viewport may clamp it. With 30 px rows, for
        // example, a view at 150 gives top row 150 / 30 = 5 and anchorY = 5 * 30 - 150 = 0; a
        // partly hidden row gives a negative anchorY.
        const auto anchorRow = c.anchorsTop ? viewport->getViewPositionY() / rowHeight : c.clickRow;
        const auto anchorFile = w.store().getPresetAtRow (anchorRow)->file;
        const auto anchorY = anchorRow * rowHeight - viewport->getViewPositionY();
        const auto selectedFile = c.clickRow >= 0 ? w.store().getPresetAtRow (c.clickRow)->file : juce::File();
        auto shown = w.store().visibleRows.size();

        // Each pass releases one batch. The row count never shrinks, the anchor keeps its offset
        // from the view's top, and a selection follows its file to its new row in both the list
        // box and the store.
        while (w.store().isScanRunning())
        {
            gate.step();
            EXPECT_GE (w.store().visibleRows.size(), shown);
            shown = w.store().visibleRows.size();

            const auto row = w.rowOf (anchorFile);
            ASSERT_GE (row, 0);
            EXPECT_EQ (row * rowHeight - viewport->getViewPositionY(), anchorY) << shown << " rows";

            if (c.clickRow >= 0)
            {
                EXPECT_EQ (list.getSelectedRow(), w.rowOf (selectedFile));
                EXPECT_EQ (w.store().selectedRow, w.rowOf (selectedFile));
            }
            else
            {
                EXPECT_EQ (list.getSelectedRow(), -1);
            }
        }

        runMessagesFor (20);
        ASSERT_TRUE (w.store().scanComplete);
        // 600 written presets plus the three BrowserWorld starts with.
        EXPECT_EQ (w.store().visibleRows.size(), 603);
        // The anchor must also hold after the final messages that follow the scan's end.
        EXPECT_EQ (w.rowOf (anchorFile) * rowHeight - viewport->getViewPositionY(), anchorY);
    }
}

TEST (PresetBrowserScan, AtTheTopTheTableGrowsBelowAndTheCurrentPresetIsShownWhenItArrives)
{
    BrowserWorld w;
    writeLibrary (w.root);
    const auto current = w.root.getChildFile ("Bank 6/Tone 50 F.olp");
    ScanGate gate (w.store());
    // The current preset is in the last bank, so several batches may pass before it can be
    // selected.
    w.browser->openFor (current.getFullPathName());
    ASSERT_TRUE (runMessagesUntil ([&] { return w.store().visibleRows.size() > 0; }));
    runMessagesFor (20);

    auto& list = w.browser->presetListBox;
    auto* viewport = list.getViewport();

    // Until the current preset arrives, the view stays at 0, so the new rows land below and in
    // sight rather than pushing the view.
    while (w.rowOf (current) < 0 && w.store().isScanRunning())
    {
        EXPECT_EQ (viewport->getViewPositionY(), 0);
        gate.step();
    }

    // The current preset is selected and brought into view the moment it arrives, as on opening.
    const auto row = w.rowOf (current);
    ASSERT_GE (row, 0);
    EXPECT_EQ (list.getSelectedRow(), row);
    // The row's offset from the view's top must lie between 0 and the view height minus one row,
    // i.e. the row is wholly visible.
    const auto rowTop = row * list.getRowHeight() - viewport->getViewPositionY();
    EXPECT_GE (rowTop, 0);
    EXPECT_LE (rowTop + list.getRowHeight(), viewport->getViewHeight());

    while (w.store().isScanRunning())
        gate.step();

    runMessagesFor (20);
    EXPECT_EQ (list.getSelectedRow(), w.rowOf (current));
    // After it is shown, later batches keep that row at the same screen offset.
    EXPECT_EQ (w.rowOf (current) * list.getRowHeight() - viewport->getViewPositionY(), rowTop);
}

TEST (PresetBrowserScan, ClosingOrDestroyingTheBrowserMidScanIsSafe)
{
    for (bool destroy : { false, true })
    {
        SCOPED_TRACE (destroy ? "destroyed" : "closed");
        BrowserWorld w;
        writeLibrary (w.root);
        w.browser->openFor ("(Init)");
        ASSERT_TRUE (runMessagesUntil ([&] { return w.store().visibleRows.size() > 0; }));

        if (destroy)
        {
            // The unique_ptr reset destroys the browser while its scan goes on; 50 ms of messages
            // then gives anything the scanner queued the chance to arrive.
            w.browser.reset();
            runMessagesFor (50);   // nothing queued by the scanner may reach the destroyed browser
            continue;
        }

        // Closing leaves the scan running; the lists it fills are there for the next opening.
        w.browser->close();
        EXPECT_FALSE (w.browser->isVisible());
        // finishScanNow completes the scan that closing left running; all 603 presets end up in
        // the store.
        w.store().finishScanNow();
        EXPECT_EQ (w.store().presets.size(), 603);
    }
}

TEST (PresetBrowserScan, OpeningShowsTheCurrentPresetWhenTheWholeScanArrivesAtOnce)
{
    BrowserWorld w;
    writeLibrary (w.root);
    const auto current = w.root.getChildFile ("Bank 6/Tone 50 F.olp");
    // No ScanGate holds the scanner here, so the checks are the same ones the mid-scan test makes
    // once its preset arrives.
    w.open (current.getFullPathName());

    auto& list = w.browser->presetListBox;
    const auto row = w.rowOf (current);
    ASSERT_GE (row, 0);
    EXPECT_EQ (list.getSelectedRow(), row);
    const auto rowTop = row * list.getRowHeight() - list.getViewport()->getViewPositionY();
    EXPECT_GE (rowTop, 0);
    EXPECT_LE (rowTop + list.getRowHeight(), list.getViewport()->getViewHeight());
}
