// The logo over its drop shadow, baked once into an image three times the drawn size.
#include "Wordmark.h"

#include "Colours.h"

#include <cmath>

namespace ui
{
namespace
{
int bakes = 0;

// The bake is three times the drawn size with room for the shadow on every side; drawn
// back, that room is drawnMargin pixels a side.
constexpr int scale = 3, margin = 18;
constexpr int drawnMargin = margin / scale;
} // namespace

int wordmarkBakeCount() noexcept
{
    return bakes;
}

void drawWordmark (juce::Graphics& g, const juce::Image& logo, juce::Rectangle<int> area)
{
    if (! logo.isValid())
        return;

    // Keyed by the drawn size alone: the panel always draws the same logo.
    static juce::Image baked;
    static int bakedW = 0;
    static int bakedH = -1;

    const int aw = area.getWidth();
    const int th = (int) std::round ((float) logo.getHeight() * (float) aw / (float) logo.getWidth());

    if (bakedW != aw || bakedH != th)
    {
        bakedW = aw;
        bakedH = th;
        ++bakes;

        juce::Image scaled (juce::Image::ARGB, scale * aw, scale * th, true);
        {
            juce::Graphics sg (scaled);
            sg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            sg.drawImage (logo, scaled.getBounds().toFloat());
        }

        baked = juce::Image (juce::Image::ARGB, scale * aw + 2 * margin, scale * th + 2 * margin, true);
        {
            juce::Graphics bg (baked);
            bg.setOrigin ({ margin, margin });
            juce::DropShadow (hw::wordmarkShadow, 6, { 3, 6 }).drawForImage (bg, scaled);
        }

        // The shadow must not show through the logo's translucent parts.
        {
            const juce::Image::BitmapData src (scaled, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData dst (baked, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < scaled.getHeight(); ++y)
                for (int x = 0; x < scaled.getWidth(); ++x)
                {
                    const float a = src.getPixelColour (x, y).getFloatAlpha();
                    if (a > 0.0f)
                    {
                        const auto under = dst.getPixelColour (x + margin, y + margin);
                        dst.setPixelColour (x + margin, y + margin,
                                            under.withMultipliedAlpha (1.0f - a));
                    }
                }
        }

        juce::Graphics bg (baked);
        bg.drawImageAt (scaled, margin, margin);
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const int y0 = area.getY() + (area.getHeight() - th) / 2;
    g.drawImage (baked, juce::Rectangle<int> (area.getX() - drawnMargin, y0 - drawnMargin, aw + 2 * drawnMargin, th + 2 * drawnMargin).toFloat());
}
} // namespace ui
