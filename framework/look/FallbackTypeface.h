#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel
{
/**
    A typeface that draws every character its primary face has with that face, exactly as the
    primary draws it (same glyphs, advances and kerning), and every other character with the first
    installed fallback font that has it.

    JUCE's FreeType layer draws a character that a face lacks as the face's empty "missing" box and
    never looks elsewhere, so a name in Chinese, Japanese or emoji would otherwise show only boxes.
    The fallback fonts are a fixed, ordered list of system font files (Debian's Noto CJK, Noto, DejaVu
    and Symbola); each is opened (memory-mapped by FreeType) the first time a character needs it, and
    a missing file is simply skipped. When no fallback has the character, the primary's box is drawn.

    Glyph numbers: the primary's own numbers (JUCE's custom typefaces number a glyph by its character
    code, below 0x110000), or the character code plus (fallback index + 1) << 21 for a fallback glyph.

    Threads: any thread may draw text with it (the image store's worker renders some); the FreeType
    faces and the glyph cache are guarded by one lock.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    /** primaryData must stay valid for the life of the process (embedded font data). */
    FallbackTypeface (juce::Typeface::Ptr primary, const void* primaryData, size_t primaryDataSize, bool bold);
    ~FallbackTypeface() override;

    /** The font files searched, in order, for characters the primary face lacks. */
    static juce::StringArray getFallbackFontFiles (bool bold);

    /** True when the primary face has a glyph of its own for the character. */
    bool primaryHasCharacter (juce::juce_wchar c) const;

    /** The face that draws everything it covers. */
    juce::Typeface::Ptr getPrimary() const { return primary; }

    /** True when some face, primary or fallback, has a glyph for the character. */
    bool hasCharacter (juce::juce_wchar c) const;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    struct Faces;
    std::unique_ptr<Faces> faces;
    juce::Typeface::Ptr primary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};
} // namespace corvel
