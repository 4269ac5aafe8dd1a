/*
 * Implements the UI test helpers. They render a paint function into a cleared ARGB image, compare
 * and measure pixels, and provide a software renderer that logs glyphs, fills, images and
 * transparency layers before drawing them. Glyph-number lookups match those logs against text, and
 * further helpers find the tour overlay and swap the default look-and-feel. Recording pairs an
 * image with a RecordingRenderer over it, so a test can read both the log and the pixels after
 * painting.
 */
#include "UiTestSupport.h"

#include "ui/HardwareLookAndFeel.h"
#include "ui/Tour.h"

namespace uitest
{
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        paint (g);
    }
    return image;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes are unequal outright, which also keeps the pixel loop inside both.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool hasInk (const juce::Image& image, juce::Rectangle<int> area)
{
    // Clipping first lets callers pass areas that spill past the image; an area wholly outside
    // gives false.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}

bool hasInk (const juce::Image& image)
{
    return hasInk (image, image.getBounds());
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    // The worst single channel: alpha 255 against 250 and red 10 against 40 gives 30.
    return juce::jmax (std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                       std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

PictureDifference differenceOf (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Sizes must match, because the loop reads b at a's coordinates.
    jassert (a.getBounds() == b.getBounds());
    PictureDifference d;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (channelDistance (da.getPixelColour (x, y), db.getPixelColour (x, y)) > tolerance)
            {
                ++d.pixels;
                // The first hit starts the bounds and later hits grow them: hits at (3, 4) and (7,
                // 2) give x 3, y 2, 5 wide and 3 high.
                d.bounds = d.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                              : d.bounds.getUnion ({ x, y, 1, 1 });
            }

    return d;
}

juce::Point<float> alphaCentroid (const juce::Image& image, juce::Rectangle<int> area)
{
    double sx = 0, sy = 0, total = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = (double) image.getPixelAt (x, y).getAlpha();
            // Each pixel is weighted at its centre, so a single opaque pixel at (2, 3) gives (2.5,
            // 3.5).
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            total += a;
        }

    // An area with no ink gives (0, 0).
    return total > 0 ? juce::Point<float> ((float) (sx / total), (float) (sy / total)) : juce::Point<float>();
}

void RecordingRenderer::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    juce::Point<float> origin;
    // The origin passes through the current and the given transforms, which puts it in image
    // pixels.
    origin.applyTransform (stack->transform.getTransformWith (t));
    glyphs.push_back ({ glyphNumber, origin, stack->font, stack->fillType.colour });
    // Forwarding to the base renderer leaves the pixels as they would be without the log.
    juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}

void RecordingRenderer::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    fills.push_back ({ path.getBoundsTransformed (stack->transform.getTransformWith (t)), stack->fillType });
    juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
}

void RecordingRenderer::fillRect (const juce::Rectangle<float>& r)
{
    fills.push_back ({ r.transformedBy (stack->transform.getTransform()), stack->fillType });
    juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
}

void RecordingRenderer::fillRect (const juce::Rectangle<int>& r, bool replace)
{
    // The integer form is logged as a float rectangle, so fillsOfSize treats both forms alike.
    fills.push_back ({ r.toFloat().transformedBy (stack->transform.getTransform()), stack->fillType });
    juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
}

void RecordingRenderer::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    // The smallest integer rectangle holding the image's transformed bounds.
    images.push_back (image.getBounds().toFloat().transformedBy (stack->transform.getTransformWith (t))
                          .getSmallestIntegerContainer());
    juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
}

void RecordingRenderer::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
{
    // How the framework paints an image's alpha in the current colour (drop shadows, glows).
    images.push_back (image.getBounds().toFloat().transformedBy (stack->transform.getTransformWith (t))
                          .getSmallestIntegerContainer());
    juce::LowLevelGraphicsSoftwareRenderer::clipToImageAlpha (image, t);
}

void RecordingRenderer::beginTransparencyLayer (float opacity)
{
    layers.push_back (opacity);
    juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
}

std::vector<RecordingRenderer::Fill> RecordingRenderer::fillsOfSize (float width, float height) const
{
    std::vector<Fill> found;

    // Width and height must each be within 0.05 px, so small rounding from transforms still
    // matches.
    for (const auto& f : fills)
        if (std::abs (f.bounds.getWidth() - width) < 0.05f && std::abs (f.bounds.getHeight() - height) < 0.05f)
            found.push_back (f);

    return found;
}

Recording::Recording (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    : image (juce::Image::ARGB, width, height, true),
      log (std::make_unique<RecordingRenderer> (image))
{
    // The Graphics draws through the renderer without owning it; log keeps the renderer to be read
    // after paint.
    juce::Graphics g (*log);
    paint (g);
}

std::vector<int> glyphNumbers (const juce::Font& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);

    // One glyph per character for the plain texts the tests use.
    std::vector<int> numbers;
    // Stops when either glyphs or characters run out; whitespace is skipped so the list lines up
    // with the recorded glyphs.
    for (int i = 0; i < glyphs.size() && i < text.length(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (text[i]))
            numbers.push_back (glyphs[i]);

    return numbers;
}

std::vector<int> glyphNumbers (const std::vector<RecordingRenderer::Glyph>& glyphs)
{
    std::vector<int> numbers;
    for (const auto& g : glyphs)
        numbers.push_back (g.number);
    return numbers;
}

ui::TourOverlay* overlayOf (juce::Component& host)
{
    // Only direct children are searched, and the first overlay found is returned.
    for (auto* child : host.getChildren())
        if (auto* overlay = dynamic_cast<ui::TourOverlay*> (child))
            return overlay;
    return nullptr;
}

ScopedHardwareLook::ScopedHardwareLook() : lnf (ui::hardwareLookAndFeel())
{
    // lnf refers to the hardware look-and-feel, installed here as the default for every component
    // without its own.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lnf);
    // Typefaces resolved under another default stay cached otherwise.
    juce::Typeface::clearTypefaceCache();
}

ScopedHardwareLook::~ScopedHardwareLook()
{
    // Passing nullptr brings back the framework's default look-and-feel.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}
} // namespace uitest
