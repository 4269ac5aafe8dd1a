#include "Keybed.h"

#include "Colours.h"
#include "KeptBlurs.h"

#include <vector>

namespace ui::hw
{
namespace
{
juce::Path keyShape (juce::Rectangle<float> key)
{
    // Square at the top where the key disappears under the panel, rounded at the front.
    juce::Path p;
    p.addRoundedRectangle (key.getX(), key.getY(), key.getWidth(), key.getHeight(), 2.0f, 2.0f,
                           false, false, true, true);
    return p;
}

void keyHighlight (juce::Graphics& g, juce::Rectangle<float> key, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.drawLine (key.getX() + 1.0f, key.getY() + 0.8f, key.getRight() - 1.0f, key.getY() + 0.8f, thickness);
}

// The bottom part of an unlit key, filled with the accent in proportion to the amount,
// never less than 15 % of the key so a faint note still shows.
void litBand (juce::Graphics& g, juce::Rectangle<float> key, const juce::Path& shape, float lit,
              juce::Colour accent, bool withMidStop)
{
    const auto fh = key.getHeight() * juce::jmax (lit, 0.15f);
    const juce::Rectangle<float> band (key.getX(), key.getBottom() - fh, key.getWidth(), fh);

    auto fill = juce::ColourGradient::vertical (accent.withAlpha ((juce::uint8) 0), accent, band);
    if (withMidStop)
        fill.addColour (0.4, accent.withAlpha ((juce::uint8) 0xd9));

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (shape);
    g.setGradientFill (fill);
    g.fillRect (band);
}

// The white keys: ivory, or the accent once fully lit, with a lit band below otherwise.
void paintWhiteKey (juce::Graphics& g, juce::Rectangle<float> key, float lit, juce::Colour accent)
{
    const auto shape = keyShape (key);

    if (lit >= 0.999f)
    {
        g.setGradientFill (juce::ColourGradient::vertical (accent.brighter (0.1f), accent.darker (0.08f), key));
        g.fillPath (shape);
        keyHighlight (g, key, litIvoryEdge, 1.2f);
        return;
    }

    auto ivory = juce::ColourGradient::vertical (ivoryTop, ivoryBottom, key);
    ivory.addColour (0.68, ivoryMiddle);
    g.setGradientFill (ivory);
    g.fillPath (shape);

    if (lit > 0.0f)
        litBand (g, key, shape, lit, accent, true);

    keyHighlight (g, key, keyEdge, 1.0f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (shape);
    g.setGradientFill (juce::ColourGradient::vertical (clear, key.getBottom() - 5.0f, keyFootShade, key.getBottom()));
    g.fillRect (juce::Rectangle<float> (key.getX(), key.getBottom() - 5.0f, key.getWidth(), 5.0f));
}

// The black keys: ebony, or the accent once fully lit.
void paintBlackKey (juce::Graphics& g, juce::Rectangle<float> key, float lit, juce::Colour accent)
{
    const auto shape = keyShape (key);

    if (lit >= 0.999f)
    {
        g.setGradientFill (juce::ColourGradient::vertical (accent.brighter (0.15f), accent.darker (0.05f), key));
        g.fillPath (shape);
        keyHighlight (g, key, keyEdge, 1.0f);
        return;
    }

    g.setGradientFill (juce::ColourGradient::vertical (ebonyTop, ebonyBottom, key));
    g.fillPath (shape);

    if (lit > 0.0f)
        litBand (g, key, shape, lit, accent, false);

    keyHighlight (g, key, topEdgeLight, 1.0f);
}

void paintKey (juce::Graphics& g, bool black, juce::Rectangle<float> key, float lit, juce::Colour accent)
{
    if (black)
        paintBlackKey (g, key, lit, accent);
    else
        paintWhiteKey (g, key, lit, accent);
}

// One keybed being painted: its layout, its notes and how lit each is.
struct Keys
{
    const KeybedLayout& layout;
    int lowestNote, highestNote;
    const std::function<float (int)>& litAmount;

    // Calls `visit (rect, note)` for every key of one colour.
    void forEach (bool black, const std::function<void (juce::Rectangle<float>, int)>& visit) const
    {
        int whiteIndex = 0;

        for (int n = lowestNote; n <= highestNote; ++n)
        {
            if (isBlackKey (n) == black)
                visit (black ? layout.blackKey (whiteIndex) : layout.whiteKey (whiteIndex), n);

            if (! isBlackKey (n))
                ++whiteIndex;
        }
    }
};

// The glow and shadow layers: key shapes painted in white into a mask over the layout's
// layer area, then drawn back as a blurred shadow. The shapes as placed in the mask are
// its key, so a layer seen before is not blurred again.
void drawLayer (juce::Graphics& g, juce::Rectangle<int> layerArea, const std::vector<juce::Path>& shapes,
                juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::MemoryOutputStream key;
    key.writeInt ((int) shapes.size());
    for (const auto& shape : shapes)
        kept::appendPathKey (key, shape);

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation ((float) layerArea.getX(), (float) layerArea.getY()));
    kept::shadow (g, key.getMemoryBlock(), { layerArea.getWidth(), layerArea.getHeight() }, radius, colour, offset,
                  [&shapes] (juce::Graphics& lg)
                  {
                      for (const auto& shape : shapes)
                          lg.fillPath (shape);
                  });
}

// The shapes of the keys of one colour that `include` picks, placed in the layer area.
template <typename Include>
std::vector<juce::Path> layerShapes (const Keys& keys, bool black, Include include)
{
    const auto placement = juce::AffineTransform::translation ((float) -keys.layout.layer.getX(),
                                                               (float) -keys.layout.layer.getY());
    std::vector<juce::Path> shapes;
    keys.forEach (black, [&] (juce::Rectangle<float> key, int n)
    {
        if (include (n))
        {
            shapes.push_back (keyShape (key));
            shapes.back().applyTransform (placement);
        }
    });
    return shapes;
}

// Lit keys of one colour stand sharp on their own glow, which also spreads over unlit
// neighbours.
void glowLitKeys (juce::Graphics& g, const Keys& keys, bool black, juce::Colour accent)
{
    drawLayer (g, keys.layout.layer, layerShapes (keys, black, [&keys] (int n) { return keys.litAmount (n) > 0.0f; }),
               accent.withAlpha ((juce::uint8) 0xd9), 12, {});

    keys.forEach (black, [&] (juce::Rectangle<float> key, int n)
    {
        const auto lit = keys.litAmount (n);

        if (lit > 0.0f)
            paintKey (g, black, key, lit, accent);
    });
}

// The shadow the black keys cast on the white ones.
void blackKeyShadow (juce::Graphics& g, const Keys& keys)
{
    drawLayer (g, keys.layout.layer, layerShapes (keys, true, [] (int) { return true; }), ebonyShadow, 3, { 0, 2 });
}

void paintBed (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (keybedTop, keybedBottom, area));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (keybedTopShadow);
    g.drawLine (x + 8.0f, y + 1.0f, x + w - 8.0f, y + 1.0f, 2.0f);
    g.setColour (wellBottomLight);
    g.drawLine (x + 8.0f, y + h - 1.0f, x + w - 8.0f, y + h - 1.0f, 1.0f);
}
} // namespace

bool isBlackKey (int note) noexcept
{
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

juce::Rectangle<float> KeybedLayout::whiteKey (int index) const noexcept
{
    return { keys.getX() + (float) index * pitch, keys.getY(), pitch - 1.0f, keys.getHeight() };
}

juce::Rectangle<float> KeybedLayout::blackKey (int whiteKeysBefore) const noexcept
{
    return { keys.getX() + (float) whiteKeysBefore * pitch - 0.31f * pitch, keys.getY(),
             0.62f * pitch, 0.58f * keys.getHeight() };
}

KeybedLayout keybedLayout (juce::Rectangle<float> area, int lowestNote, int highestNote)
{
    KeybedLayout layout;
    layout.keys = area.reduced (4.0f);

    for (int n = lowestNote; n <= highestNote; ++n)
        if (! isBlackKey (n))
            ++layout.whiteKeys;

    if (layout.whiteKeys > 0)
        layout.pitch = layout.keys.getWidth() / (float) layout.whiteKeys;

    // Room for a glow of radius 12 around every key.
    layout.layer = layout.keys.expanded (16.0f).getSmallestIntegerContainer();
    return layout;
}

void keybed (juce::Graphics& g, juce::Rectangle<float> area, int lowestNote, int highestNote,
             const std::function<float (int)>& litAmount, juce::Colour accent)
{
    paintBed (g, area);

    const auto layout = keybedLayout (area, lowestNote, highestNote);

    if (! layout.hasKeys())
        return;

    const Keys keys { layout, lowestNote, highestNote, litAmount };
    bool whiteLit = false, blackKeys = false, blackLit = false;

    // The white keys first; note which kinds there are and which are lit.
    keys.forEach (false, [&] (juce::Rectangle<float> key, int n)
    {
        const auto lit = litAmount (n);
        paintWhiteKey (g, key, lit, accent);
        whiteLit = whiteLit || lit > 0.0f;
    });

    keys.forEach (true, [&] (juce::Rectangle<float>, int n)
    {
        blackKeys = true;
        blackLit = blackLit || litAmount (n) > 0.0f;
    });

    if (whiteLit)
        glowLitKeys (g, keys, false, accent);

    if (blackKeys)
        blackKeyShadow (g, keys);

    keys.forEach (true, [&] (juce::Rectangle<float> key, int n) { paintBlackKey (g, key, litAmount (n), accent); });

    if (blackLit)
        glowLitKeys (g, keys, true, accent);
}
} // namespace ui::hw
