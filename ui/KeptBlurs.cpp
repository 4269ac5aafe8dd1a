/*
 * Keeps the blurred alpha of shadows between paints in one process-wide store, keyed by the
 * caller's mask key plus size and radius. A key's first request only records it as seen and draws
 * the shadow directly. The second request blurs the mask into a single-channel image and keeps it,
 * and later requests draw the kept image. Seen keys are capped by count and kept images by pixel
 * bytes. Each kind is evicted least recently used first, with one shared counter ordering every
 * use.
 */
#include "KeptBlurs.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ui::kept
{
namespace
{
constexpr size_t maxBytes = 48u * 1024u * 1024u;
constexpr size_t maxSeen = 1024;

bool keeping = true;

struct Entry
{
    juce::Image blurred;  // invalid while the key has been asked for only once
    std::uint64_t lastUse = 0;
};

struct Store
{
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t clock = 0;
    size_t bytes = 0, seen = 0;

    // One byte per pixel, as the kept images are single channel: 200 by 40 counts 8000.
    static size_t bytesOf (const juce::Image& image)
    {
        return image.isValid() ? (size_t) image.getWidth() * (size_t) image.getHeight() : 0u;
    }

    // Drops least recently used entries of one kind (blurred or seen), never `spare`,
    // until `tooMany` is false.
    template <typename Predicate>
    void evict (bool blurredOnes, Predicate tooMany, const Entry* spare = nullptr)
    {
        while (tooMany())
        {
            auto oldest = entries.end();
            // A linear scan per eviction, picking the smallest lastUse of the chosen kind.
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->second.blurred.isValid() == blurredOnes && &it->second != spare
                    && (oldest == entries.end() || it->second.lastUse < oldest->second.lastUse))
                    oldest = it;

            // Only the spared entry, or nothing of this kind, is left, so the loop stops instead
            // of spinning.
            if (oldest == entries.end())
                return;

            if (blurredOnes)
                bytes -= bytesOf (oldest->second.blurred);
            else
                --seen;
            entries.erase (oldest);
        }
    }
};

Store& store()
{
    static Store s;
    return s;
}

juce::Image paintedMask (juce::Point<int> size, const std::function<void (juce::Graphics&)>& paintMask)
{
    juce::Image mask (juce::Image::ARGB, size.x, size.y, true);
    juce::Graphics mg (mask);
    mg.setColour (juce::Colours::white);
    paintMask (mg);
    return mask;
}
} // namespace

bool enabled() noexcept { return keeping; }
void setEnabled (bool shouldKeep) noexcept { keeping = shouldKeep; }

bool copiesExactly (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    return keeping && dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr
           && context.getPhysicalPixelScaleFactor() == 1.0f;
}

void appendPathKey (juce::MemoryOutputStream& key, const juce::Path& path)
{
    path.writePathToStream (key);
}

void shadow (juce::Graphics& g, const juce::MemoryBlock& key, juce::Point<int> size, int radius,
             juce::Colour colour, juce::Point<int> offset, const std::function<void (juce::Graphics&)>& paintMask)
{
    if (size.x < 1 || size.y < 1)
        return;

    auto& s = store();
    Entry* entry = nullptr;

    if (keeping)
    {
        std::string k (static_cast<const char*> (key.getData()), key.getSize());
        // Size and radius are appended as raw bytes, so one mask drawn at two radii, such as 12
        // and 3, gets two entries.
        const std::int32_t dims[3] { size.x, size.y, radius };
        k.append (reinterpret_cast<const char*> (dims), sizeof (dims));

        auto found = s.entries.find (k);
        if (found == s.entries.end())
        {
            // The first request only remembers the key.
            s.evict (false, [&s] { return s.seen >= maxSeen; });
            s.entries.emplace (std::move (k), Entry { {}, ++s.clock });
            ++s.seen;
        }
        else
        {
            entry = &found->second;
            entry->lastUse = ++s.clock;
        }
    }

    // There is no entry here when keeping is off or on a key's first request.
    if (entry == nullptr)
    {
        juce::DropShadow (colour, radius, offset).drawForImage (g, paintedMask (size, paintMask));
        return;
    }

    auto blurred = entry->blurred;
    if (! blurred.isValid())
    {
        // The framework's own shadow of the mask in opaque white on an empty single
        // channel leaves exactly the blurred alpha it draws a shadow with.
        blurred = juce::Image (juce::Image::SingleChannel, size.x, size.y, true);
        {
            juce::Graphics bg (blurred);
            juce::DropShadow (juce::Colours::white, radius, {}).drawForImage (bg, paintedMask (size, paintMask));
        }

        const auto added = Store::bytesOf (blurred);
        // An image larger than the whole budget is drawn but not kept, and its entry stays seen.
        if (added <= maxBytes)
        {
            entry->blurred = blurred;
            // The entry moves from the seen kind to the blurred kind, and it is spared so this
            // eviction cannot drop it.
            --s.seen;
            s.bytes += added;
            s.evict (true, [&s] { return s.bytes > maxBytes; }, entry);
        }
    }

    // What the framework draws with that alpha.
    g.setColour (colour);
    g.drawImageAt (blurred, offset.x, offset.y, true);
}

Usage usage()
{
    const auto& s = store();
    // Every entry is either seen or blurred, so the blurs are the rest.
    return { (int) (s.entries.size() - s.seen), (int) s.seen, s.bytes };
}

void clear()
{
    auto& s = store();
    s.entries.clear();
    s.bytes = 0;
    s.seen = 0;
}
} // namespace ui::kept
