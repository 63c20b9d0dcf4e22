/*
 * Tests how PresetStore reads and writes a preset file's rating, tags and author, and how it loads
 * and saves the favourites list, each test working on files inside a fresh PresetWorld. Reading
 * takes a PresetMetadata child element when the file has one, and otherwise the root's
 * presetRating and presetTags attributes. Writing must keep every other attribute and child of the
 * file. A failed write must report a message and leave the disk as it was. The last test gives a
 * quick reader and a full parse the same odd, cut-off and malformed documents and requires them to
 * return equal values.
 */
#include "PresetTestSupport.h"

using corvel::PresetStore;
using tumbalo::test::PresetWorld;

TEST (PresetMetadata, RatingsAreReadWithinZeroToFive)
{
    PresetWorld w;
    // Each case pairs attribute text with the rating the reader must return. Out-of-range numbers
    // are clamped into 0..5, so 9 gives 5 and -1 gives 0. Text with no number, including the empty
    // string, gives 0. A leading blank is skipped, so " 4" reads as 4.
    const struct { const char* text; int rating; } cases[] = {
        { "9", 5 }, { "-1", 0 }, { "abc", 0 }, { "", 0 }, { "3", 3 }, { " 4", 4 },
    };

    for (const auto& c : cases)
    {
        // The same file is rewritten for each case, so each read sees only that case's text.
        auto file = w.root.getChildFile ("r.olp");
        file.replaceWithText (juce::String ("<Tumbalo_SETTINGS><PresetMetadata rating=\"") + c.text + "\"/></Tumbalo_SETTINGS>");
        EXPECT_EQ (PresetStore::readPresetMetadata (file).rating, c.rating) << c.text;
    }
}

TEST (PresetMetadata, WritingKeepsTheElementFoundAndReadsBack)
{
    PresetWorld w;
    auto file = w.root.getChildFile ("m.olp");
    // The tag and its attribute differ in letter case from what the reader is later asked for. The
    // first read of 4 shows the reader matches them anyway. The write that follows must update
    // this element rather than add a second one.
    file.replaceWithText ("<Tumbalo_SETTINGS Volume=\"0.5\"><presetmetadata Rating=\"4\"/><Other/></Tumbalo_SETTINGS>");
    EXPECT_EQ (PresetStore::readPresetMetadata (file).rating, 4);

    // The brace list gives rating, tags and author, in that order.
    ASSERT_TRUE (PresetStore::writePresetMetadata (file, { 2, "warm, deep", "Ann" }).wasOk());
    const auto back = PresetStore::readPresetMetadata (file);
    EXPECT_EQ (back.rating, 2);
    EXPECT_EQ (back.tags, "warm, deep");
    EXPECT_EQ (back.author, "Ann");

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Volume"), "0.5");
    // Exactly two children, this element and Other, show that the write reused the element it
    // found. The root's Volume attribute surviving shows that the rest of the file is kept.
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("rating"), "2");
}

TEST (PresetMetadata, RootAttributesStandInUntilAnElementIsWritten)
{
    PresetWorld w;
    auto file = w.root.getChildFile ("old.olp");
    // The metadata is held only in root attributes, with no PresetMetadata child, so the reader
    // falls back to them.
    file.replaceWithText ("<Tumbalo_SETTINGS presetTags=\"old tags\" presetRating=\"3\"><Steps/></Tumbalo_SETTINGS>");
    EXPECT_EQ (PresetStore::readPresetMetadata (file).tags, "old tags");
    EXPECT_EQ (PresetStore::readPresetMetadata (file).rating, 3);

    // After this write a PresetMetadata element must be the last child and the old root attribute
    // must be left as it was. Reads then prefer the element's tags over the attribute's.
    ASSERT_TRUE (PresetStore::writePresetMetadata (file, { 1, "new", "" }).wasOk());
    const auto xml = juce::parseXML (file);
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "PresetMetadata");
    EXPECT_EQ (xml->getStringAttribute ("presetTags"), "old tags");
    EXPECT_EQ (PresetStore::readPresetMetadata (file).tags, "new");
}

TEST (PresetMetadata, BadFilesFailWithoutBeingCreatedOrChanged)
{
    PresetWorld w;
    const auto missing = w.root.getChildFile ("missing.olp");
    // A file that does not exist is reported as invalid XML, and the write must not create it.
    EXPECT_EQ (PresetStore::writePresetMetadata (missing, {}).getErrorMessage(), "Preset is not valid XML");
    EXPECT_FALSE (missing.exists());

    const auto broken = w.root.getChildFile ("broken.olp");
    broken.replaceWithText ("<Tumbalo_SETTINGS");
    // An unterminated root tag fails with the same message. The text stays exactly as it was, and
    // a read falls back to rating 0.
    EXPECT_EQ (PresetStore::writePresetMetadata (broken, { 3, {}, {} }).getErrorMessage(), "Preset is not valid XML");
    EXPECT_EQ (broken.loadFileAsString(), "<Tumbalo_SETTINGS");
    EXPECT_EQ (PresetStore::readPresetMetadata (broken).rating, 0);
}

TEST (PresetMetadata, ReadOnlyFolderReportsTheFailedWriteAndKeepsTheFile)
{
    PresetWorld w;
    const auto file = w.addPreset ("Locked/p.olp", 1);
    const auto before = file.loadFileAsString();
    // works is false when this account can still write into the folder. In that case nothing here
    // can be tested, so the test is skipped.
    tumbalo::test::UnwritableFolder folder (file.getParentDirectory());

    if (! folder.works)
        GTEST_SKIP() << "this account can write into any folder";

    const auto written = PresetStore::writePresetMetadata (file, { 5, {}, {} }).getErrorMessage();
    // The message is the fixed prefix followed by the system's wording, and either of the two
    // usual wordings is accepted.
    EXPECT_TRUE (written == "Could not write preset metadata: Operation not permitted" || written == "Could not write preset metadata: Permission denied")
        << written;
    // The folder is made writable again before the file is compared, so the read cannot fail for
    // lack of access.
    folder.release();
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST (PresetFavourites, RoundTripKeepsOrderWithoutDuplicatesOrEmptyKeys)
{
    PresetWorld w;
    auto& s = *w.store;
    // The file's root has a foreign tag and holds a duplicate path (once under a lowercase tag),
    // an empty path and an element of another kind. Loading must keep only B/a.olp and /x/y.olp,
    // in file order.
    s.getFavoritesFile().replaceWithText ("<Other><Preset path=\"B/a.olp\"/><preset path=\"B/a.olp\"/><Preset path=\"\"/>"
                                          "<Preset path=\"/x/y.olp\"/><Thing path=\"no\"/></Other>");
    s.loadFavorites();
    EXPECT_EQ (s.favorites, juce::StringArray ({ "B/a.olp", "/x/y.olp" }));

    // addUniqueString appends only a string that is new and not empty, so of these three calls
    // only C/c.olp is added, at the end.
    PresetStore::addUniqueString (s.favorites, "C/c.olp");
    PresetStore::addUniqueString (s.favorites, "B/a.olp");
    PresetStore::addUniqueString (s.favorites, "");
    ASSERT_TRUE (s.saveFavorites().wasOk());

    s.favorites.clear();
    s.loadFavorites();
    EXPECT_EQ (s.favorites, juce::StringArray ({ "B/a.olp", "/x/y.olp", "C/c.olp" }));
    // Saving writes its own root tag and file name, whatever root tag the loaded file had.
    EXPECT_EQ (juce::parseXML (s.getFavoritesFile())->getTagName(), "OrlindePresetFavorites");
    EXPECT_EQ (s.getFavoritesFile().getFileName(), "Tumbalo.fav");
}

TEST (PresetMetadata, TheScannersQuickReadAgreesWithTheFullParse)
{
    PresetWorld w;
    // The cases cover a declaration, single quotes, nested elements, case variants of the tag and
    // attributes, a comment and CDATA hiding decoy elements, numeric and unknown entities,
    // trailing text, truncation, a wrong closing tag, duplicate attributes, a DOCTYPE entity, an
    // unquoted value, non-ASCII and invalid byte runs, a byte-order mark, non-XML text and empty
    // input. The explicit length 46 keeps the NUL byte and the text after it.
    const std::string documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tumbalo_SETTINGS a=\"1\">\n  <PresetMetadata rating=\"4\" tags=\"x &amp; y\" author=\"&quot;Q&quot;\"/>\n</Tumbalo_SETTINGS>\n",
        "<R presetRating='2' presetTags='t' presetAuthor='a'/>",
        "<R presetRating=\"2\"><Other><PresetMetadata rating=\"5\"/></Other></R>",          // nested one does not count
        "<R><Other/><METADATA Rating=\"3\" TAGS=\"up\"/><PresetMetadata rating=\"1\"/></R>",
        "<R><PresetMetadata rating=\"1\" Rating=\"5\"/></R>",
        "<R><!-- <PresetMetadata rating=\"5\"/> --><![CDATA[<PresetMetadata rating=\"4\"/>]]><PresetMetadata rating=\"2\"/></R>",
        "<R><PresetMetadata rating=\"2\"></PresetMetadata><?pi x?></R><!-- after -->",
        "<R><PresetMetadata tags=\"&#65;&#x42;\"/></R>",
        "<R><PresetMetadata tags=\"&unknown;\"/></R>",
        "<R><PresetMetadata rating=\"3\"/></R>trailing",
        "<R><PresetMetadata rating=\"3\"/>",                                                // cut off
        "<R><PresetMetadata rating=\"3\"/></X>",
        "<R a=\"1\" a=\"2\"><PresetMetadata rating=\"3\"/></R>",
        "<!DOCTYPE R [<!ENTITY e \"x\">]><R><PresetMetadata tags=\"&e;\"/></R>",
        "<R><PresetMetadata rating=3/></R>",
        "<R><PresetMetadata rating=\"3\" tags=\"\xc3\xa9t\xc3\xa9\"/></R>",
        "<R presetRating=\"3\" other=\"\x97me\"/>",                                     // malformed UTF-8 elsewhere
        "<R><PresetMetadata rating=\"3\" tags=\"\xff\xfe\"/></R>",
        "<R><1bad rating=\"3\"/></R>",
        "\xef\xbb\xbf<R><Metadata rating=\" 4\"/></R>",
        "not xml at all",
        "",
        std::string ("<R><PresetMetadata rating=\"3\" tags=\"a\0b\"/></R>", 46),
        "<R><?x y?>text<PresetMetadata rating=\"3\"/></R>",                              // loops JUCE's parser
        "<R presetRating=\"4\" other=\"a b& 1\"/>",                                        // a broken entity elsewhere
    };

    for (const auto& text : documents)
    {
        const auto file = w.root.getChildFile ("q.olp");
        // Deleting and recreating the file means no bytes from a longer earlier case can remain.
        file.deleteFile();
        file.create();
        // replaceWithData writes the raw bytes, so NULs and invalid UTF-8 reach the disk
        // unchanged.
        file.replaceWithData (text.data(), text.size());
        const auto quick = PresetStore::readPresetMetadata (file);
        const auto full = PresetStore::readPresetMetadataFully (file);
        // The two readers must agree field by field, including on documents where both return the
        // defaults.
        EXPECT_EQ (quick.rating, full.rating) << text;
        EXPECT_EQ (quick.tags, full.tags) << text;
        EXPECT_EQ (quick.author, full.author) << text;
    }
}
