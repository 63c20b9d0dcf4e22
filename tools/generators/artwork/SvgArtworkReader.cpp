/*
 * Converts an SVG element tree into the filled shapes of an SvgArtwork. Anything outside the
 * supported subset throws a std::runtime_error that names the file. read checks the viewBox;
 * readChildren then walks the elements depth first and passes down a Style that applyAttributes
 * updates at each element, so groups hand their fill and stroke settings to their children.
 * addShape turns each element's geometry into at most two shapes, the fill first and then the
 * stroke outline, so the stroke paints over the fill. Path data goes through parsePathData, which
 * tokenises with PathDataTokens and converts arcs with addSvgArc.
 */
#include "SvgArtworkReader.h"

#include <cmath>
#include <stdexcept>

namespace
{
/** Walks SVG path data: command letters and numbers separated by blanks, commas or signs. */
class PathDataTokens
{
public:
    // The data is copied into a std::string so that strtof can read from a plain char pointer.
    explicit PathDataTokens (const juce::String& data) : text (data.toStdString()) {}

    bool atEnd()
    {
        skipSeparators();
        return pos >= text.size();
    }

    // A sign or a dot also starts a number, which is how "10-5" splits into 10 and -5. Any other
    // character is taken as a command letter.
    bool nextIsNumber()
    {
        skipSeparators();
        if (pos >= text.size())
            return false;
        const char c = text[pos];
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }

    // This is only called after atEnd returned false, so pos is in range. It consumes exactly one
    // character of any kind; unknown letters are rejected by the switch in parsePathData.
    char command()
    {
        skipSeparators();
        return text[pos++];
    }

    // strtof reads the longest number it can from pos, so "1.5.5" yields 1.5 and then .5.
    bool number (float& value)
    {
        if (! nextIsNumber())
            return false;
        const char* start = text.c_str() + pos;
        char* end = nullptr;
        value = std::strtof (start, &end);
        // A lone sign or dot passes nextIsNumber, but strtof reads nothing from it; the call then
        // returns false with pos unchanged.
        if (end == start)
            return false;
        pos += (size_t) (end - start);
        return true;
    }

private:
    void skipSeparators()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\n'
                                     || text[pos] == '\t' || text[pos] == '\r'))
            ++pos;
    }

    std::string text;
    size_t pos = 0;
};

// The signed angle from u to v, in radians, from the cross and dot products. For example, u = (1,
// 0) and v = (0, 1) give atan2(1, 0) = pi/2.
float vectorAngle (float ux, float uy, float vx, float vy)
{
    return std::atan2 (ux * vy - uy * vx, ux * vx + uy * vy);
}

/** The SVG elliptical arc from the current point to (x2, y2), by the endpoint-to-centre
    conversion that SVG defines, appended as a JUCE centred arc. */
void addSvgArc (juce::Path& path, juce::Point<float> from, float rx, float ry, float rotationDegrees,
                bool largeArc, bool sweep, juce::Point<float> to)
{
    // With identical endpoints nothing is added, and with a zero radius the arc becomes a straight
    // line.
    if (from == to)
        return;
    rx = std::abs (rx);
    ry = std::abs (ry);
    if (rx == 0.0f || ry == 0.0f)
    {
        path.lineTo (to);
        return;
    }

    // Rotates half the chord into the ellipse's unrotated frame, giving (x1p, y1p).
    const double phi = juce::degreesToRadians ((double) rotationDegrees);
    const double c = std::cos (phi), s = std::sin (phi);
    const double dx2 = (from.x - to.x) * 0.5, dy2 = (from.y - to.y) * 0.5;
    const double x1p = c * dx2 + s * dy2;
    const double y1p = -s * dx2 + c * dy2;

    double rxd = rx, ryd = ry;
    // A lambda above 1 means the radii cannot reach both endpoints, so both are scaled up until
    // they just do. Example: rx = ry = 1 from (0, 0) to (4, 0) gives x1p = -2 and lambda = 4. The
    // radii become 2, num becomes 0 and the centre lands on the midpoint (2, 0).
    const double lambda = (x1p * x1p) / (rxd * rxd) + (y1p * y1p) / (ryd * ryd);
    if (lambda > 1.0)
    {
        rxd *= std::sqrt (lambda);
        ryd *= std::sqrt (lambda);
    }

    const double num = rxd * rxd * ryd * ryd - rxd * rxd * y1p * y1p - ryd * ryd * x1p * x1p;
    const double den = rxd * rxd * y1p * y1p + ryd * ryd * x1p * x1p;
    // The den check avoids a division by zero, and max(0, …) absorbs a slightly negative num left
    // by rounding after the scaling.
    double coef = den > 0.0 ? std::sqrt (std::max (0.0, num / den)) : 0.0;
    // The sign picks which of the two possible centres gives the requested large-arc and sweep
    // combination.
    if (largeArc == sweep)
        coef = -coef;

    const double cxp = coef * rxd * y1p / ryd;
    const double cyp = -coef * ryd * x1p / rxd;
    // Rotates the centre back out of the ellipse frame and moves it to the chord's midpoint.
    const double cx = c * cxp - s * cyp + (from.x + to.x) * 0.5;
    const double cy = s * cxp + c * cyp + (from.y + to.y) * 0.5;

    // The directions from the centre to the start and end points, scaled by the radii onto a unit
    // circle.
    const auto ux = (float) ((x1p - cxp) / rxd), uy = (float) ((y1p - cyp) / ryd);
    const auto vx = (float) ((-x1p - cxp) / rxd), vy = (float) ((-y1p - cyp) / ryd);
    const float theta1 = vectorAngle (1.0f, 0.0f, ux, uy);
    float delta = vectorAngle (ux, uy, vx, vy);
    // The sweep flag fixes the direction: with sweep set, delta must be positive, and without it,
    // negative. A full turn is added or taken away to achieve this.
    if (! sweep && delta > 0.0f)
        delta -= juce::MathConstants<float>::twoPi;
    else if (sweep && delta < 0.0f)
        delta += juce::MathConstants<float>::twoPi;

    // JUCE measures arc angles clockwise from 12 o'clock, SVG from 3 o'clock.
    const float quarter = juce::MathConstants<float>::halfPi;
    // Adding a quarter turn turns SVG's 3 o'clock zero into JUCE's, so an SVG angle of 0 becomes
    // pi/2. The arc continues from the current point rather than starting a new subpath.
    path.addCentredArc ((float) cx, (float) cy, (float) rxd, (float) ryd, (float) phi,
                        theta1 + quarter, theta1 + delta + quarter, false);
}
} // namespace

SvgArtworkReader::SvgArtworkReader (const juce::String& fileNameForErrors) : fileName (fileNameForErrors)
{
}

// The message is prefixed with the file name. The header marks this [[noreturn]], which lets
// parseColour end with a call to it.
void SvgArtworkReader::fail (const juce::String& why) const
{
    throw std::runtime_error ((fileName + ": " + why).toStdString());
}

SvgArtwork SvgArtworkReader::read (const juce::XmlElement& svg)
{
    SvgArtwork out;
    // The viewBox is split on spaces or commas and needs exactly four parts, such as "0 0 24 24".
    const auto box = juce::StringArray::fromTokens (svg.getStringAttribute ("viewBox"), " ,", "");
    if (box.size() != 4)
        fail ("the svg element needs a viewBox");
    out.viewBox = { box[0].getFloatValue(), box[1].getFloatValue(), box[2].getFloatValue(), box[3].getFloatValue() };
    // A width or height of zero or less is rejected.
    if (out.viewBox.isEmpty())
        fail ("empty viewBox");

    // The root's own attributes are applied to the default Style: black fill, no stroke, width 1.
    readChildren (svg, applyAttributes (svg, Style()), out);
    // A file whose elements all have fill none and no stroke produces no shapes and fails here.
    if (out.shapes.empty())
        fail ("draws nothing");
    return out;
}

void SvgArtworkReader::readChildren (const juce::XmlElement& parent, const Style& inherited, SvgArtwork& out)
{
    for (auto* e : parent.getChildIterator())
    {
        // Text nodes, such as whitespace between tags, are skipped.
        if (e->isTextElement())
            continue;

        // The style is read before the tag is checked, so a bad colour on an unsupported element
        // fails on the colour first.
        const auto style = applyAttributes (*e, inherited);
        const auto tag = e->getTagName();
        if (tag == "g")
        {
            readChildren (*e, style, out);
        }
        else if (tag == "path")
        {
            addShape (parsePathData (e->getStringAttribute ("d")), style, out);
        }
        else if (tag == "circle")
        {
            // cx, cy and r are all required; a missing one fails through number.
            const float r = number (*e, "r");
            juce::Path p;
            p.addEllipse (number (*e, "cx") - r, number (*e, "cy") - r, 2.0f * r, 2.0f * r);
            addShape (p, style, out);
        }
        else if (tag == "rect")
        {
            juce::Path p;
            // x, y, width and height are required; rx defaults to 0, which gives square corners.
            const float rx = (float) e->getDoubleAttribute ("rx", 0.0);
            p.addRoundedRectangle (number (*e, "x"), number (*e, "y"), number (*e, "width"), number (*e, "height"), rx);
            addShape (p, style, out);
        }
        else
        {
            fail ("unsupported element <" + tag + ">");
        }
    }
}

float SvgArtworkReader::number (const juce::XmlElement& e, const char* name) const
{
    // Fails with a message naming the element and the attribute, such as "<circle> lacks r".
    if (! e.hasAttribute (name))
        fail ("<" + e.getTagName() + "> lacks " + name);
    return (float) e.getDoubleAttribute (name);
}

juce::Colour SvgArtworkReader::parseColour (const juce::String& text) const
{
    // Trimmed and lower-cased before matching. Only "black", #rrggbb and #rgb are accepted, and
    // the alpha is always opaque.
    const auto t = text.trim().toLowerCase();
    if (t == "black")
        return juce::Colours::black;
    if (t.startsWithChar ('#') && t.length() == 7)
        return juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) t.substring (1).getHexValue32()));
    if (t.startsWithChar ('#') && t.length() == 4)
    {
        juce::String wide;
        // Each digit of the short form is doubled, so "#f80" becomes "ff8800".
        for (int i = 1; i < 4; ++i)
            wide << t[i] << t[i];
        return juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) wide.getHexValue32()));
    }
    // Any other named colour or notation fails.
    fail ("unsupported colour '" + text + "'");
}

SvgArtworkReader::Style SvgArtworkReader::applyAttributes (const juce::XmlElement& e, Style style) const
{
    if (e.hasAttribute ("fill"))
    {
        const auto v = e.getStringAttribute ("fill");
        // "none" turns the fill off; any other value must parse as a colour.
        style.hasFill = v != "none";
        if (style.hasFill)
            style.fill = parseColour (v);
    }
    if (e.hasAttribute ("stroke"))
    {
        const auto v = e.getStringAttribute ("stroke");
        style.hasStroke = v != "none";
        if (style.hasStroke)
            style.stroke = parseColour (v);
    }
    if (e.hasAttribute ("stroke-width"))
        style.strokeWidth = (float) e.getDoubleAttribute ("stroke-width");
    if (e.hasAttribute ("stroke-linecap"))
    {
        const auto v = e.getStringAttribute ("stroke-linecap");
        // Unknown cap values fall back to butt, and unknown join values to mitered.
        style.cap = v == "round" ? juce::PathStrokeType::rounded
                  : v == "square" ? juce::PathStrokeType::square
                                  : juce::PathStrokeType::butt;
    }
    if (e.hasAttribute ("stroke-linejoin"))
    {
        const auto v = e.getStringAttribute ("stroke-linejoin");
        style.join = v == "round" ? juce::PathStrokeType::curved
                   : v == "bevel" ? juce::PathStrokeType::beveled
                                  : juce::PathStrokeType::mitered;
    }
    if (e.hasAttribute ("fill-rule"))
        style.evenOdd = e.getStringAttribute ("fill-rule") == "evenodd";
    return style;
}

// The geometry is taken by value, so setting its winding rule does not touch the caller's path.
void SvgArtworkReader::addShape (juce::Path geometry, const Style& style, SvgArtwork& out) const
{
    if (style.hasFill)
    {
        geometry.setUsingNonZeroWinding (! style.evenOdd);
        out.shapes.push_back ({ geometry, style.fill });
    }
    // A stroke width of zero or less adds no stroke shape.
    if (style.hasStroke && style.strokeWidth > 0.0f)
    {
        juce::Path outline;
        // The stroke becomes a filled outline in the stroke colour, which is why SvgArtwork only
        // ever fills.
        juce::PathStrokeType (style.strokeWidth, style.join, style.cap).createStrokedPath (outline, geometry);
        out.shapes.push_back ({ outline, style.stroke });
    }
}

juce::Path SvgArtworkReader::parsePathData (const juce::String& data) const
{
    juce::Path path;
    PathDataTokens tokens (data);
    // Both points are absolute. A command of 0 means none has been read yet.
    juce::Point<float> current, subpathStart;
    char command = 0;

    // A missing number fails and names the command that needed it.
    auto need = [&] (float& v) {
        if (! tokens.number (v))
            fail ("path data ends early after '" + juce::String::charToString (command) + "'");
    };

    while (! tokens.atEnd())
    {
        // A number where a command letter could stand repeats the previous command, so "L 1 1 2 2"
        // draws two lines.
        if (! tokens.nextIsNumber())
            command = tokens.command();
        else if (command == 0)
            fail ("path data starts with a number");

        const bool relative = command >= 'a' && command <= 'z';
        // Relative coordinates add to the current point and absolute ones to the origin. This is
        // evaluated afresh on each repetition, so chained relative segments accumulate.
        const auto base = relative ? current : juce::Point<float>();
        switch (command)
        {
            case 'M': case 'm':
            {
                float x, y;
                need (x); need (y);
                current = base + juce::Point<float> (x, y);
                path.startNewSubPath (current);
                subpathStart = current;
                command = relative ? 'l' : 'L';   // further pairs are lines
                break;
            }
            case 'L': case 'l':
            {
                float x, y;
                need (x); need (y);
                current = base + juce::Point<float> (x, y);
                path.lineTo (current);
                break;
            }
            case 'H': case 'h':
            {
                float x;
                need (x);
                // H changes only x, and V below changes only y.
                current.x = (relative ? current.x : 0.0f) + x;
                path.lineTo (current);
                break;
            }
            case 'V': case 'v':
            {
                float y;
                need (y);
                current.y = (relative ? current.y : 0.0f) + y;
                path.lineTo (current);
                break;
            }
            case 'C': case 'c':
            {
                float v[6];
                for (auto& x : v)
                    need (x);
                // Every control point of one relative segment is measured from the segment's
                // start, not from the previous control point.
                const auto p1 = base + juce::Point<float> (v[0], v[1]);
                const auto p2 = base + juce::Point<float> (v[2], v[3]);
                current = base + juce::Point<float> (v[4], v[5]);
                path.cubicTo (p1, p2, current);
                break;
            }
            case 'Q': case 'q':
            {
                float v[4];
                for (auto& x : v)
                    need (x);
                const auto p1 = base + juce::Point<float> (v[0], v[1]);
                current = base + juce::Point<float> (v[2], v[3]);
                path.quadraticTo (p1, current);
                break;
            }
            case 'A': case 'a':
            {
                float rx, ry, rotation, large, sweep, x, y;
                need (rx); need (ry); need (rotation); need (large); need (sweep); need (x); need (y);
                const auto target = base + juce::Point<float> (x, y);
                // The flags are read as numbers, and any non-zero value counts as set.
                addSvgArc (path, current, rx, ry, rotation, large != 0.0f, sweep != 0.0f, target);
                current = target;
                break;
            }
            case 'Z': case 'z':
                path.closeSubPath();
                // The current point returns to the subpath start, so a following relative command
                // measures from there. Resetting command to 0 makes numbers directly after Z fail.
                current = subpathStart;
                command = 0;
                break;
            default:
                // Any letter outside M L H V C Q A Z fails, in either case.
                fail ("unsupported path command '" + juce::String::charToString (command) + "'");
        }
    }
    return path;
}
