#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ui
{
class TourOverlay;
}

// Helpers for painting the kit into images with the software renderer and looking at
// what came out: pixels, and a log of what the painters asked the renderer to do; and
// for finding the guided tour's overlay over a component.
namespace uitest
{
// A cleared ARGB image with `paint` run on a graphics context over it.
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint);

// True when every pixel of the two images is the same.
bool sameImage (const juce::Image& a, const juce::Image& b);

// True when any pixel has a non-zero alpha.
bool hasInk (const juce::Image& image, juce::Rectangle<int> area);
bool hasInk (const juce::Image& image);

// Largest difference of any channel between two colours.
int channelDistance (juce::Colour a, juce::Colour b);

// The number of pixels that differ by more than `tolerance` levels in a channel between two
// pictures of the same size, and the smallest rectangle holding them.
struct PictureDifference
{
    int pixels = 0;
    juce::Rectangle<int> bounds;
};
PictureDifference differenceOf (const juce::Image& a, const juce::Image& b, int tolerance = 0);

// Alpha-weighted centre of the image's pixels inside the area.
juce::Point<float> alphaCentroid (const juce::Image& image, juce::Rectangle<int> area);

// The software renderer, recording what it is asked to draw before drawing it.
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingRenderer (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    struct Glyph
    {
        int number;
        juce::Point<float> origin;  // in image pixels
        juce::Font font;
        juce::Colour colour;
    };

    struct Fill
    {
        juce::Rectangle<float> bounds;  // of the filled shape, in image pixels
        juce::FillType fill;
    };

    std::vector<Glyph> glyphs;
    std::vector<Fill> fills;
    std::vector<juce::Rectangle<int>> images;  // size and place of every image drawn or filled through
    std::vector<float> layers;                 // opacity of every transparency layer begun

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override;
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override;
    void fillRect (const juce::Rectangle<float>& r) override;
    void fillRect (const juce::Rectangle<int>& r, bool replace) override;
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override;
    void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t) override;
    void beginTransparencyLayer (float opacity) override;

    // Fills whose shape has about this size (within 0.05 px).
    std::vector<Fill> fillsOfSize (float width, float height) const;
};

// Paints into an image through a RecordingRenderer and keeps both.
struct Recording
{
    Recording (int width, int height, const std::function<void (juce::Graphics&)>& paint);

    juce::Image image;
    std::unique_ptr<RecordingRenderer> log;
};

// The glyph numbers that `text` sets into in the font (whitespace left out, as drawn).
std::vector<int> glyphNumbers (const juce::Font& font, const juce::String& text);
std::vector<int> glyphNumbers (const std::vector<RecordingRenderer::Glyph>& glyphs);

// The guided-tour overlay among the host's own children, or null.
ui::TourOverlay* overlayOf (juce::Component& host);

// Makes the hardware look the default look-and-feel for the scope, so fonts resolve
// to the embedded face; the framework default comes back afterwards.
class ScopedHardwareLook
{
public:
    ScopedHardwareLook();
    ~ScopedHardwareLook();

    juce::LookAndFeel& lnf;
};
} // namespace uitest
