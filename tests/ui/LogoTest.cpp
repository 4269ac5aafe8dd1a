/*
 * Checks that ui::decodePng yields the same image as the framework's own PNG loader, byte for byte
 * and in its originalImageHadAlpha property, for the embedded logo and for PNGs written from an
 * ARGB and an RGB drawing. Cut-short or non-PNG data must give an invalid image. A second test
 * checks that ui::logoImage returns the same pixel data on every call, the same pixel data the
 * framework's ImageCache returns for the logo bytes.
 */
#include <gtest/gtest.h>

#include "ui/Logo.h"

#include <BinaryData.h>

#include <cstring>

namespace
{
// Format, size and every byte of every row alike.
bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Compares only width times pixel-stride bytes per row, so any padding past a row's last pixel
    // is ignored.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Translucent and opaque colours over a transparent background; the same without alpha.
juce::Image sample (juce::Image::PixelFormat format)
{
    // The gradient's alpha runs from 0x10 to 0xf0, so the ARGB sample has partly transparent
    // pixels over a cleared background, while the RGB format keeps no alpha.
    juce::Image image (format, 67, 23, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x10ff8040), 0.0f, 0.0f,
                                             juce::Colour (0xf02060c0), 67.0f, 23.0f, false));
    g.fillEllipse (3.0f, 2.0f, 60.0f, 19.0f);
    g.setColour (juce::Colour (0xff00ff7f));
    g.fillRect (40, 5, 9, 9);
    return image;
}
} // namespace

TEST (Logo, DecodesAsTheFrameworkLoaderDoes)
{
    const juce::MemoryBlock logo (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize);
    const struct { const char* name; juce::MemoryBlock png; } cases[] = {
        { "the logo", logo },
        { "translucent ARGB", pngOf (sample (juce::Image::ARGB)) },
        { "opaque RGB", pngOf (sample (juce::Image::RGB)) },
    };

    for (const auto& c : cases)
    {
        const auto expected = juce::ImageFileFormat::loadFrom (c.png.getData(), c.png.getSize());
        const auto decoded = ui::decodePng (c.png.getData(), c.png.getSize());
        ASSERT_TRUE (expected.isValid()) << c.name;
        EXPECT_TRUE (sameBytes (decoded, expected)) << c.name;
        // The two defaults differ, so this fails unless both images carry the property with equal
        // values.
        EXPECT_EQ (decoded.getProperties()->getWithDefault ("originalImageHadAlpha", -1),
                   expected.getProperties()->getWithDefault ("originalImageHadAlpha", -2)) << c.name;
    }

    // Cut short in its image data, or not a PNG at all: nothing, as the framework gives.
    EXPECT_FALSE (ui::decodePng (logo.getData(), logo.getSize() / 2).isValid());
    // Twenty bytes hold the PNG signature and only part of the header. The string has 13
    // characters and is passed without its terminator.
    EXPECT_FALSE (ui::decodePng (logo.getData(), 20).isValid());
    EXPECT_FALSE (ui::decodePng ("not a picture", 13).isValid());
}

TEST (Logo, DecodedOnceAndSharedThroughTheImageCache)
{
    const auto first = ui::logoImage();
    const auto second = ui::logoImage();
    ASSERT_TRUE (first.isValid());
    // Equal pixel-data pointers mean both calls share one decoded image, not two copies with equal
    // bytes.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
    EXPECT_EQ (juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize).getPixelData(),
               first.getPixelData()) << "the key the framework's own lookup uses";
    // Sharing alone is not enough: the shared image must also match a fresh decode by the
    // framework's loader.
    EXPECT_TRUE (sameBytes (first, juce::ImageFileFormat::loadFrom (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize)));
}
