#include "Logo.h"

#include <BinaryData.h>

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace ui
{
namespace
{
struct PngSource
{
    const unsigned char* data;
    size_t size, position;
};

void readPngBytes (png_structp png, png_bytep destination, png_size_t length)
{
    auto& source = *static_cast<PngSource*> (png_get_io_ptr (png));
    if (length > source.size - source.position)
        png_error (png, "truncated");
    std::memcpy (destination, source.data + source.position, length);
    source.position += length;
}

[[noreturn]] void pngError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void pngWarning (png_structp, png_const_charp) {}

struct Header
{
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    bool alpha = false;
};

// The framework loader's transformations: 8 bits, RGB, an alpha byte after each pixel.
// No object with a destructor lives in a frame that libpng may jump out of.
bool readHeader (png_structp png, png_infop info, Header& h) noexcept
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);
    png_get_IHDR (png, info, &h.width, &h.height, &h.bitDepth, &h.colourType, &h.interlace, nullptr, nullptr);

    if (h.bitDepth == 16)
        png_set_strip_16 (png);
    if (h.colourType == PNG_COLOR_TYPE_PALETTE || h.bitDepth < 8)
        png_set_expand (png);
    if (h.colourType == PNG_COLOR_TYPE_GRAY || h.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_bytep transAlpha = nullptr;
    png_color_16p transColour = nullptr;
    int numTrans = 0;
    png_get_tRNS (png, info, &transAlpha, &numTrans, &transColour);
    h.alpha = (h.colourType & PNG_COLOR_MASK_ALPHA) != 0 || numTrans != 0;

    if (png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_expand (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info (png, info);
    return true;
}

// Each row through one row buffer into the image, premultiplied as the framework does.
bool readRows (png_structp png, png_infop info, const Header& h, png_bytep row,
               juce::Image::BitmapData& dest) noexcept
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    for (png_uint_32 y = 0; y < h.height; ++y)
    {
        png_read_row (png, row, nullptr);
        const png_byte* src = row;
        auto* out = dest.getLinePointer ((int) y);

        if (h.alpha)
        {
            for (png_uint_32 x = 0; x < h.width; ++x, src += 4, out += dest.pixelStride)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (out);
                p->setARGB (src[3], src[0], src[1], src[2]);
                p->premultiply();
            }
        }
        else
        {
            for (png_uint_32 x = 0; x < h.width; ++x, src += 4, out += dest.pixelStride)
                reinterpret_cast<juce::PixelRGB*> (out)->setARGB (0, src[0], src[1], src[2]);
        }
    }

    png_read_end (png, info);
    return true;
}
// A large image's first touch, page by page, costs more than decoding into it; where the
// kernel offers huge pages for the whole 2 MiB stretches inside it, ask for them.
void backWithHugePages (void* data, size_t size)
{
   #if JUCE_LINUX && defined (MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = (std::uintptr_t) 2 << 20;
    const auto start = ((std::uintptr_t) data + hugePage - 1) & ~(hugePage - 1);
    const auto end = ((std::uintptr_t) data + size) & ~(hugePage - 1);
    if (end > start)
        madvise (reinterpret_cast<void*> (start), end - start, MADV_HUGEPAGE);
   #else
    juce::ignoreUnused (data, size);
   #endif
}

juce::Image decode (const void* data, size_t size, bool ownData)
{
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr)
        return {};
    auto* info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return {};
    }

   #ifdef PNG_IGNORE_ADLER32
    // Bytes built into the program need no checksum over their few megabytes of pixels.
    if (ownData)
        png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
   #else
    juce::ignoreUnused (ownData);
   #endif

    PngSource source { static_cast<const unsigned char*> (data), size, 0 };
    png_set_read_fn (png, &source, readPngBytes);

    juce::Image image;
    Header h;
    if (readHeader (png, info, h))
    {
        if (h.interlace != PNG_INTERLACE_NONE)
        {
            png_destroy_read_struct (&png, &info, nullptr);
            return juce::ImageFileFormat::loadFrom (data, size);
        }

        // Every pixel of an ARGB image is written below, so it need not be cleared first
        // (an RGB one's rows may have padding, which is left cleared).
        image = juce::Image (h.alpha ? juce::Image::ARGB : juce::Image::RGB, (int) h.width, (int) h.height, ! h.alpha);
        image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
        h.alpha = image.hasAlphaChannel();

        std::vector<png_byte> row ((size_t) h.width * 4);
        bool ok = false;
        {
            juce::Image::BitmapData dest (image, juce::Image::BitmapData::writeOnly);
            backWithHugePages (dest.data, dest.size);
            ok = readRows (png, info, h, row.data(), dest);
        }
        if (! ok)
            image = {};
    }

    png_destroy_read_struct (&png, &info, nullptr);
    return image;
}

} // namespace

juce::Image decodePng (const void* data, size_t size)
{
    return decode (data, size, false);
}

juce::Image logoImage()
{
    // The key juce::ImageCache::getFromMemory gives the same data.
    const auto key = (juce::int64) (juce::pointer_sized_int) BinaryData::logo_png;
    auto image = juce::ImageCache::getFromHashCode (key);
    if (! image.isValid())
    {
        image = decode (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize, true);
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}
} // namespace ui
