/*
 * Paints the panel's background into one RGB image the size of PanelLayout and writes it under the
 * stem "background_new". paint builds it in layers: the gradients, then grain over the whole
 * image, then the top bar, the instrument and master plates, the sequencer panel, and finally the
 * wells and lettering around each knob. Positions come from PanelLayout and from the fixed plate
 * rectangles here. Fonts come from the ArtworkFonts given at construction.
 */
#include "BackgroundPainter.h"

#include "KnobRenderer.h"
#include "resources/PanelLayout.h"
#include "PanelStyle.h"
#include "SequencerPanelPainter.h"

namespace
{
using namespace PanelStyle;
using Weight = ArtworkFonts::Weight;

// The top bar runs from y 0 to 74; its shadow line sits at 74 and the lit line at 75.
constexpr float topBarBottom = 74.0f;
constexpr float plateCorner = 6.0f;
const juce::Rectangle<float> instrumentPlate { 16.0f, 80.0f, 740.0f, 269.0f };
const juce::Rectangle<float> masterPlate { 761.0f, 80.0f, 138.0f, 321.0f };

juce::Rectangle<float> frameOf (const PanelLayout::KnobPlace& k)
{
    return { (float) k.x, (float) k.y, (float) k.frameWidth, (float) k.frameHeight };
}

/** Horizontal centre of an instrument's column: the mean of its three knobs' centres. */
float columnCentre (int instrument)
{
    float sum = 0.0f;
    int n = 0;
    for (const auto& k : PanelLayout::knobs)
    {
        if (k.instrument == instrument)
        {
            sum += frameOf (k).getCentreX();
            ++n;
        }
    }
    return sum / (float) n;
}

const char* captionOf (PanelLayout::KnobKind kind)
{
    using Kind = PanelLayout::KnobKind;
    switch (kind)
    {
        case Kind::volume:     return "VOLUME";
        case Kind::pan:        return "PAN";
        case Kind::pitch:      return "PITCH";
        case Kind::drive:      return "DRIVE";
        case Kind::reverb:     return "REVERB";
        case Kind::masterGain: return "MASTER";
    }
    // Reached only for a kind outside the switch, and gives an empty caption.
    return "";
}

/** Screws 7 pixels in from each corner of a plate, their slots turned every which way (but
    always the same way: the angles follow from the screw's number). */
void drawCornerScrews (juce::Graphics& g, juce::Rectangle<float> plate, int firstScrew)
{
    const float inset = 7.0f;
    const juce::Point<float> corners[] = { { plate.getX() + inset, plate.getY() + inset },
                                           { plate.getRight() - inset, plate.getY() + inset },
                                           { plate.getX() + inset, plate.getBottom() - inset },
                                           { plate.getRight() - inset, plate.getBottom() - inset } };
    int n = firstScrew;
    for (const auto c : corners)
        drawScrew (g, c, 0.35f + 1.1f * (float) (n++ % 5));
}
} // namespace

BackgroundPainter::BackgroundPainter (const ArtworkFonts& f, const SvgArtwork& makerLogo) : fonts (f), logo (makerLogo)
{
}

juce::Image BackgroundPainter::paint() const
{
    juce::Image image (juce::Image::RGB, PanelLayout::width, PanelLayout::height, true);
    {
        juce::Graphics g (image);
        // Painted in its own scope so this Graphics is gone before addGrain works on the image's
        // pixels.
        paintBase (g);
    }
    // The grain goes under everything painted later, so that lettering and wells stay clean.
    addGrain (image, image.getBounds(), 2, 0x5eed1234u);

    juce::Graphics g (image);
    paintTopBar (g);
    paintInstrumentPlate (g);
    paintMasterPlate (g);
    // Painted after the plates, so anything it draws lies over them; the knob wells come last.
    SequencerPanelPainter (fonts).paint (g);
    paintKnobSurroundings (g);
    return image;
}

void BackgroundPainter::writeAll (ArtworkWriter& writer) const
{
    writer.write ("background_new", paint(), PanelLayout::width, PanelLayout::height);
}

void BackgroundPainter::paintBase (juce::Graphics& g) const
{
    g.setGradientFill (juce::ColourGradient (Colours::windowTop, 0.0f, 0.0f,
                                             Colours::windowBottom, 0.0f, (float) PanelLayout::height, false));
    g.fillAll();

    g.setGradientFill (juce::ColourGradient (Colours::topBarTop, 0.0f, 0.0f, Colours::topBarBottom, 0.0f, topBarBottom, false));
    // The bar's gradient covers only y 0 to 74, on top of the window gradient.
    g.fillRect (0.0f, 0.0f, (float) PanelLayout::width, topBarBottom);
}

void BackgroundPainter::paintTopBar (juce::Graphics& g) const
{
    // The bar ends in a hard shadow line with a lit edge under it.
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRect (0.0f, topBarBottom, (float) PanelLayout::width, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (0.0f, topBarBottom + 1.0f, (float) PanelLayout::width, 1.0f);

    using namespace PanelLayout;
    const juce::Rectangle<float> logoArea ((float) logoX, (float) logoY, (float) logoWidth, (float) logoHeight);
    // The logo takes the top 30 pixels of its layout area, aligned left and centred vertically
    // there.
    logo.draw (g, logoArea.withHeight (30.0f),
               Colours::heading, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);

    // Product name between the preset frame and the tools frame.
    const float nameCentre = ((float) (presetBoxX + presetBoxWidth) + (float) toolsBoxX) / 2.0f;
    // The name and the subtitle share one centre: the midpoint between the preset frame's right
    // edge and the tools frame's left edge.
    drawText (g, fonts.get (Weight::extraBold, 13.0f, 0.16f), "TUMBALO", nameCentre, 40.0f, Align::centre, Colours::heading);
    drawText (g, fonts.get (Weight::semibold, 5.0f, 0.2f), "LATIN PERCUSSION", nameCentre, 53.0f, Align::centre, Colours::amber);
}

void BackgroundPainter::paintInstrumentPlate (juce::Graphics& g) const
{
    juce::Path plate;
    plate.addRoundedRectangle (instrumentPlate, plateCorner);
    drawPlate (g, plate);

    // Grooves between the columns: a shadow line with a lit line beside it.
    for (size_t i = 1; i + 1 < PanelLayout::columnEdges.size(); ++i)
    {
        // Only inner edges get a groove, because the loop skips the first and last entries of
        // columnEdges; the plate's own ends have none.
        const float x = (float) PanelLayout::columnEdges[i];
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // Each groove stops 10 pixels short of the plate's top and bottom.
        g.fillRect (x, instrumentPlate.getY() + 10.0f, 1.0f, instrumentPlate.getHeight() - 20.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (x + 1.0f, instrumentPlate.getY() + 10.0f, 1.0f, instrumentPlate.getHeight() - 20.0f);
    }

    // The instrument plate takes screw numbers 0 to 3 and the master plate 4 to 7, so the two
    // plates' angle sequences start at different points.
    drawCornerScrews (g, instrumentPlate, 0);

    const auto heading = fonts.get (Weight::bold, 7.0f, 0.1f);
    // There are six columns, indices 0 to 5, and each heading is centred over the mean of its
    // knobs' centres.
    for (int i = 0; i < 6; ++i)
        drawText (g, heading, PanelLayout::instrumentNames[(size_t) i], columnCentre (i), 93.0f, Align::centre, Colours::heading);
}

void BackgroundPainter::paintMasterPlate (juce::Graphics& g) const
{
    juce::Path plate;
    plate.addRoundedRectangle (masterPlate, plateCorner);
    drawPlate (g, plate);
    drawCornerScrews (g, masterPlate, 4);
}

void BackgroundPainter::paintKnobSurroundings (juce::Graphics& g) const
{
    using Kind = PanelLayout::KnobKind;
    const auto caption = fonts.get (Weight::semibold, 5.0f, 0.16f);
    const auto scale = fonts.get (Weight::semibold, 5.0f, 0.04f);

    for (const auto& k : PanelLayout::knobs)
    {
        const auto frame = frameOf (k);
        const auto geo = KnobRenderer::geometryFor (frame);
        // The well's radius is 0.51 of the knob diameter, a little wider than the knob itself.
        drawKnobWell (g, geo.centre, 0.51f * geo.diameter);

        const float cx = geo.centre.x;
        // Pan knobs get no caption. Instead, L and R sit 8 pixels beyond each side of the knob, at
        // its centre height plus 3.5.
        if (k.kind == Kind::pan)
        {
            // The pan knobs are too small for a caption under them: their ends are marked instead.
            drawText (g, scale, "L", cx - 0.5f * geo.diameter - 8.0f, geo.centre.y + 3.5f, Align::centre, Colours::label);
            drawText (g, scale, "R", cx + 0.5f * geo.diameter + 8.0f, geo.centre.y + 3.5f, Align::centre, Colours::label);
            continue;
        }

        drawText (g, caption, captionOf (k.kind), cx, frame.getBottom() + 11.0f, Align::centre, Colours::label);
        if (k.kind == Kind::pitch)
        {
            const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
            // The pitch range labels sit 31 pixels either side of the knob centre, aligned right
            // and left so each label grows away from the knob.
            drawText (g, scale, minus + "12", cx - 31.0f, frame.getBottom() - 2.0f, Align::right, Colours::faint);
            drawText (g, scale, "+12", cx + 31.0f, frame.getBottom() - 2.0f, Align::left, Colours::faint);
        }
    }
}
