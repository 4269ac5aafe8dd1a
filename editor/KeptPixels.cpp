#include "KeptPixels.h"

#include "../ui/KeptBlurs.h"

#include <cstring>

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
            return false;
    return true;
}

bool opaque (const juce::Image& image)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (d.getLinePointer (y));
        for (int x = 0; x < image.getWidth(); ++x)
            if (line[x].getAlpha() != 0xff)
                return false;
    }
    return true;
}
} // namespace

bool KeptPixels::canKeep (juce::Graphics& g, const juce::Component& view) const
{
    if (! paintParent || ! ui::kept::copiesExactly (g))
        return false;

    const auto* parent = view.getParentComponent();
    if (parent == nullptr || view.getWidth() < 1 || view.getHeight() < 1 || view.isTransformed()
        || view.getAlpha() < 1.0f || view.getComponentEffect() != nullptr || view.isPaintingUnclipped())
        return false;

    // The siblings painted before the view lie beneath it too.
    for (int i = 0; i < parent->getNumChildComponents(); ++i)
    {
        const auto* sibling = parent->getChildComponent (i);
        if (sibling == &view)
            return true;
        if (sibling->isVisible() && sibling->getBounds().intersects (view.getBounds()))
            return false;
    }
    return false;
}

// One picture the size of the parent, shared by every view: the views paint into it at
// their place, so their shapes meet the pixel grid exactly as they do painted directly.
juce::Image& KeptPixels::scratchFor (const juce::Component& parent)
{
    static juce::Image scratch;
    if (! scratch.isValid() || scratch.getBounds() != parent.getLocalBounds())
        scratch = juce::Image (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
    return scratch;
}

juce::Image KeptPixels::paintBeneath (const juce::Component& view)
{
    auto& scratch = scratchFor (*view.getParentComponent());
    scratch.clear (view.getBounds());
    {
        juce::Graphics bg (scratch);
        bg.reduceClipRegion (view.getBounds());
        paintParent (bg);
    }
    return scratch.getClippedImage (view.getBounds());
}

void KeptPixels::paint (juce::Graphics& g, const juce::Component& view, const juce::MemoryBlock& key,
                        const std::function<void (juce::Graphics&)>& paintFace)
{
    copied = false;

    if (! canKeep (g, view))
    {
        paintFace (g);
        return;
    }

    // Where the view lies decides how its shapes meet the pixel grid: it is part of the key.
    auto placedKey = key;
    const int place[2] { view.getX(), view.getY() };
    placedKey.append (place, sizeof (place));

    // A key met for the first time is painted as usual: nothing kept can serve it yet.
    const bool mayCopy = keptFace.isValid() && placedKey == keptKey;
    if (! mayCopy && placedKey != seenKey)
    {
        seenKey = placedKey;
        paintFace (g);
        return;
    }

    const auto beneath = paintBeneath (view);

    if (mayCopy && samePixels (beneath, keptBeneath))
    {
        g.drawImageAt (keptFace, 0, 0);
        copied = true;
        return;
    }

    // The second paint with this key keeps its pixels; so does a key kept before whose
    // background has changed.
    if (opaque (beneath))
    {
        keptBeneath = beneath.createCopy();
        {
            juce::Graphics fg (scratchFor (*view.getParentComponent()));
            fg.reduceClipRegion (view.getBounds());
            fg.setOrigin (view.getPosition());
            paintFace (fg);
        }
        // Opaque, so nothing is lost without the alpha, and the copy back is plainer.
        keptFace = beneath.convertedToFormat (juce::Image::RGB);
        keptKey = placedKey;
        g.drawImageAt (keptFace, 0, 0);
        copied = true;
        return;
    }

    seenKey = placedKey;
    paintFace (g);
}
