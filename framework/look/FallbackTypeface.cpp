/*
 * Lays text out with a primary JUCE typeface and draws characters that the primary's embedded font
 * data lacks with outlines that FreeType loads from system font files. Faces owns the FreeType
 * library, a face over the embedded data that is used only to ask which characters the primary
 * covers, and fallback faces that open lazily, each with its own per-character glyph cache. One
 * critical section guards all of them. getGlyphPositions splits text into runs of primary
 * characters and single fallback glyphs, numbering each fallback glyph as its character code plus
 * (index + 1) << 21; getOutlineForGlyph and getEdgeTableForGlyph decode that number to route each
 * glyph back to the right face.
 */
#include "framework/look/FallbackTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <vector>

namespace corvel
{
namespace
{
// 21 bits hold any Unicode code point, since 0x10FFFF is below 1 << 21 = 0x200000, so the bits
// above them are free to carry the fallback index.
constexpr int fallbackShift = 21;
constexpr int characterMask = (1 << fallbackShift) - 1;

// Collects FreeType outline-decomposition callbacks, which arrive with a pointer to this builder
// as user data, into a juce::Path. Points are scaled and y is negated, because font units point up
// and path coordinates point down.
struct PathBuilder
{
    juce::Path path;
    float scale = 1.0f;

    juce::Point<float> point (const FT_Vector* v) const
    {
        return { scale * (float) v->x, -scale * (float) v->y };
    }

    static PathBuilder& of (void* user) { return *static_cast<PathBuilder*> (user); }

    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& b = of (user);
        // Each new contour first closes the previous one; the last contour is closed by getGlyph
        // after decomposition. Returning 0 tells FreeType to continue.
        b.path.closeSubPath();
        b.path.startNewSubPath (b.point (to));
        return 0;
    }

    static int lineTo (const FT_Vector* to, void* user)
    {
        auto& b = of (user);
        b.path.lineTo (b.point (to));
        return 0;
    }

    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& b = of (user);
        // FreeType's conic segments are quadratic Béziers.
        b.path.quadraticTo (b.point (control), b.point (to));
        return 0;
    }

    static int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto& b = of (user);
        b.path.cubicTo (b.point (c1), b.point (c2), b.point (to));
        return 0;
    }
};

// Scales font units so that ascender-to-descender height equals 1. Ascender 800 and descender -200
// give 1/1000. A face without that height falls back to 1/units_per_EM, clamped at 1 so the
// division never sees zero.
float unitScale (FT_Face face)
{
    const auto height = (float) (face->ascender - face->descender);
    return height > 0.0f ? 1.0f / height : 1.0f / (float) juce::jmax ((FT_UShort) 1, face->units_per_EM);
}
} // namespace

struct FallbackTypeface::Faces
{
    struct Glyph
    {
        juce::Path path;
        float advance = 0.0f;
    };

    struct Fallback
    {
        juce::String file;
        FT_Face face = nullptr;
        bool opened = false;
        std::map<juce::juce_wchar, Glyph> glyphs;
    };

    Faces (const void* data, size_t size, bool bold)
    {
        // If FreeType fails to start, library stays null; no fallback then ever opens, and a null
        // primary makes primaryHas report every character.
        if (FT_Init_FreeType (&library) != 0)
        {
            library = nullptr;
            return;
        }

        // The face reads the caller's bytes in place, which is why the header asks for data that
        // lives for the whole process.
        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &primary) != 0)
            primary = nullptr;

        // Only the file names are recorded here; open loads each face on first need.
        for (auto& file : getFallbackFontFiles (bold))
            fallbacks.push_back ({ file, nullptr, false, {} });
    }

    ~Faces()
    {
        // The faces are released before the library that owns them.
        for (auto& f : fallbacks)
            if (f.face != nullptr)
                FT_Done_Face (f.face);

        if (primary != nullptr)
            FT_Done_Face (primary);

        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    bool primaryHas (juce::juce_wchar c)
    {
        // Characters below 0x80 are taken as covered without a lookup or the lock, so ASCII never
        // goes to a fallback.
        if (c < 0x80)
            return true;

        const juce::ScopedLock sl (lock);
        // Glyph index 0 is FreeType's missing glyph.
        return primary == nullptr || FT_Get_Char_Index (primary, (FT_ULong) c) != 0;
    }

    bool primaryHasAll (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (! primaryHas (p.getAndAdvance()))
                return false;

        return true;
    }

    FT_Face open (Fallback& f)
    {
        // Setting opened before trying means a missing or unreadable file is attempted once and
        // then stays null. Callers hold the lock.
        if (! f.opened)
        {
            f.opened = true;

            // FreeType maps the file instead of reading it: a large collection costs address space only.
            if (library != nullptr && juce::File (f.file).existsAsFile()
                && FT_New_Face (library, f.file.toRawUTF8(), 0, &f.face) != 0)
                f.face = nullptr;
        }

        return f.face;
    }

    /** The index of the first fallback that has the character, or -1. */
    int find (juce::juce_wchar c)
    {
        const juce::ScopedLock sl (lock);

        // List order is priority. A character that no fallback has opens every file on its way
        // through the list.
        for (size_t i = 0; i < fallbacks.size(); ++i)
            if (auto face = open (fallbacks[i]))
                if (FT_Get_Char_Index (face, (FT_ULong) c) != 0)
                    return (int) i;

        return -1;
    }

    /** A copy of the fallback's glyph, loaded on first use. */
    bool getGlyph (int index, juce::juce_wchar c, Glyph& result)
    {
        const juce::ScopedLock sl (lock);

        // An index of -1, as find returns, or any other out-of-range index yields false.
        if (index < 0 || index >= (int) fallbacks.size())
            return false;

        auto& f = fallbacks[(size_t) index];
        auto found = f.glyphs.find (c);

        // A failed lookup or load still caches an empty glyph with zero advance and returns true,
        // so the failure is not retried.
        if (found == f.glyphs.end())
        {
            Glyph glyph;

            if (auto face = open (f))
            {
                const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) c);

                // NO_SCALE keeps outline and advance in font units, matching unitScale. Glyphs
                // that are not outlines, such as bitmap-only ones, stay empty.
                if (glyphIndex != 0
                    && FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) == 0
                    && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
                {
                    PathBuilder builder;
                    builder.scale = unitScale (face);

                    FT_Outline_Funcs funcs {};
                    funcs.move_to = PathBuilder::moveTo;
                    funcs.line_to = PathBuilder::lineTo;
                    funcs.conic_to = PathBuilder::conicTo;
                    funcs.cubic_to = PathBuilder::cubicTo;

                    if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &builder) == 0)
                    {
                        builder.path.closeSubPath();
                        glyph.path = builder.path;
                    }

                    // The advance is in units of font height: 600 units at a scale of 1/1000 gives
                    // 0.6.
                    glyph.advance = (float) face->glyph->metrics.horiAdvance * builder.scale;
                }
            }

            found = f.glyphs.emplace (c, std::move (glyph)).first;
        }

        // The glyph is returned as a copy so the caller can use it after the lock is released.
        result = found->second;
        return true;
    }

    FT_Library library = nullptr;
    FT_Face primary = nullptr;
    std::vector<Fallback> fallbacks;
    juce::CriticalSection lock;
};

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr p, const void* data, size_t size, bool bold)
    : juce::Typeface (p->getName(), p->getStyle()),
      faces (std::make_unique<Faces> (data, size, bold)),
      primary (std::move (p))
{
}

FallbackTypeface::~FallbackTypeface() = default;

juce::StringArray FallbackTypeface::getFallbackFontFiles (bool bold)
{
    // Debian's paths. The CJK collection's first face covers Chinese, Japanese and Korean; Noto and
    // DejaVu cover most other scripts; Symbola has outline emoji (colour emoji fonts hold bitmaps only).
    return { bold ? "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
                  : "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
             bold ? "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"
                  : "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
             bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                  : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
             "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
             "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf" };
}

bool FallbackTypeface::primaryHasCharacter (juce::juce_wchar c) const
{
    return faces->primaryHas (c);
}

bool FallbackTypeface::hasCharacter (juce::juce_wchar c) const
{
    return faces->primaryHas (c) || faces->find (c) >= 0;
}

// Metrics come from the primary alone, so fallback glyphs share its baseline and line height.
float FallbackTypeface::getAscent() const { return primary->getAscent(); }
float FallbackTypeface::getDescent() const { return primary->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const { return primary->getHeightToPointsFactor(); }
bool FallbackTypeface::isHinted() const { return primary->isHinted(); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    if (faces->primaryHasAll (text))
        return primary->getStringWidth (text);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    // The last offset is the total width.
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // The usual case: drawn exactly as the primary draws it.
    if (faces->primaryHasAll (text))
    {
        primary->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    // xOffsets gets one leading 0 and then one entry per glyph, ending at the total width, the
    // same layout the primary produces.
    xOffsets.add (0.0f);
    float x = 0.0f;
    juce::String run;

    // A run of primary characters keeps the primary's kerning inside it.
    auto flushRun = [&]
    {
        if (run.isEmpty())
            return;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        primary->getGlyphPositions (run, runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs[i]);
            // runOffsets[0] is the run's own 0, so glyph i ends at runOffsets[i + 1], shifted by
            // x. With x = 1.2 and run offsets 0, 0.5, 1.0, this adds 1.7 and 2.2, and x becomes
            // 2.2.
            xOffsets.add (x + runOffsets[i + 1]);
        }

        if (! runOffsets.isEmpty())
            x += runOffsets.getLast();

        run.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // The primary is checked first, so a fallback is searched only for characters the primary
        // lacks.
        const auto index = faces->primaryHas (c) ? -1 : faces->find (c);
        Faces::Glyph glyph;

        // A character that no fallback has joins the run, so the primary draws its missing-glyph
        // box.
        if (index < 0 || ! faces->getGlyph (index, c, glyph))
        {
            run += juce::String::charToString (c);
            continue;
        }

        // Flushing first keeps the earlier run's glyphs ahead of this one.
        flushRun();
        x += glyph.advance;
        // Character 0x4E2D from fallback index 1 becomes 0x4E2D + (2 << 21) = 0x404E2D.
        glyphs.add ((int) c + ((index + 1) << fallbackShift));
        xOffsets.add (x);
    }

    flushRun();
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // 0x404E2D >> 21 = 2 gives index 1, and masking gives back 0x4E2D. Primary numbers, below 1 <<
    // 21, give -1.
    const auto index = (glyphNumber >> fallbackShift) - 1;

    if (index < 0)
        return primary->getOutlineForGlyph (glyphNumber, path);

    Faces::Glyph glyph;

    if (! faces->getGlyph (index, (juce::juce_wchar) (glyphNumber & characterMask), glyph))
        return false;

    path = glyph.path;
    return true;
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    if ((glyphNumber >> fallbackShift) == 0)
        return primary->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    juce::Path path;

    // An empty outline, such as a space or a cached failure, produces no edge table.
    if (! getOutlineForGlyph (glyphNumber, path) || path.isEmpty())
        return nullptr;

    // The table covers the smallest integer box around the transformed outline, widened by 1 px on
    // the left and on the right.
    return new juce::EdgeTable (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                path, transform);
}
} // namespace corvel
