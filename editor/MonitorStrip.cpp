// The MONITOR keyboard: lights the keys of the notes sounding now.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../ui/Colours.h"
#include "../ui/HardwarePrimitives.h"
#include "../ui/Keybed.h"

#include <array>
#include <cstdint>

namespace
{
// One radius shared by the glass fill, the sheen, the clip and the rim, so their curves line up.
constexpr float corner = 8.0f;
// The keybed is drawn from note 24 to note 96; sounding notes below 24 or above 96 show as arrows
// at its ends.
constexpr int lowestKey = 24, highestKey = 96;

} // namespace

ChordsEditor::MonitorStrip::MonitorStrip (ChordsProcessor& p) : processor (p) {}
ChordsEditor::MonitorStrip::~MonitorStrip() = default;

void ChordsEditor::MonitorStrip::paint (juce::Graphics& g)
{
    // Each word is read once; the two may come from different audio blocks, which the
    // next repaint corrects.
    std::uint64_t lo = 0, hi = 0;
    // When hidden, both words stay zero, so the strip draws no lit keys, dim rings and no arrows
    // under the cover.
    if (! hidden)
    {
        lo = processor.soundingLo.load();
        hi = processor.soundingHi.load();
    }

    // The key records every input paintStrip uses (size, hidden and both words), so two paints
    // with equal keys draw the same picture.
    juce::MemoryOutputStream key;
    key.writeInt (getWidth());
    key.writeInt (getHeight());
    key.writeBool (hidden);
    key.writeInt64 ((juce::int64) lo);
    key.writeInt64 ((juce::int64) hi);

    // lo and hi are captured by value, so the strip draws the words read above rather than loading
    // them again.
    kept.paint (g, *this, key.getMemoryBlock(), [this, lo, hi] (juce::Graphics& fg) { paintStrip (fg, lo, hi); });
}

void ChordsEditor::MonitorStrip::paintStrip (juce::Graphics& g, std::uint64_t lo, std::uint64_t hi) const
{
    // Bit n of lo is note n and bit n of hi is note n + 64; for example, note 72 is bit 8 of hi.
    std::array<bool, 128> sounding {};
    for (int n = 0; n < 64; ++n)
    {
        sounding[(size_t) n] = ((lo >> n) & 1u) != 0;
        sounding[(size_t) n + 64] = ((hi >> n) & 1u) != 0;
    }

    // Both ends are inclusive: anyIn (0, 127) covers every MIDI note.
    const auto anyIn = [&sounding] (int from, int to)
    {
        for (int n = from; n <= to; ++n)
            if (sounding[(size_t) n])
                return true;
        return false;
    };

    const float W = (float) getWidth(), H = (float) getHeight();
    const juce::Rectangle<float> bounds (0.0f, 0.0f, W, H);
    // Shrinks the bounds by `by` on every side and clamps the size at zero, so a tiny component
    // gets an empty rectangle instead of a negative one.
    const auto inset = [W, H] (float by)
    {
        return juce::Rectangle<float> (by, by, juce::jmax (W - 2.0f * by, 0.0f), juce::jmax (H - 2.0f * by, 0.0f));
    };

    g.setGradientFill (juce::ColourGradient::vertical (ui::hw::glassTop, ui::hw::glassBottom, bounds));
    g.fillRoundedRectangle (bounds, corner);

    g.setColour (ui::colors::purple.withAlpha ((juce::uint8) 0x0d));
    g.fillRoundedRectangle (inset (2.0f), 6.0f);

    ui::hw::glassSheenOver (g, bounds, corner);

    // Any sounding note brightens the glass, out-of-range ones too.
    const float k = anyIn (0, 127) ? 1.0f : 0.5f;
    {
        // The clip is dropped at the closing brace, so the rim and keybed drawn after it are not
        // cut to the rounded shape.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (ui::hw::roundedRect (bounds, corner));

        // Three glows, each further in, thicker and fainter; with nothing sounding, k halves every
        // alpha, so the first ring's 0.07 becomes 0.035.
        const struct { float alpha, inset, thickness; } rings[] { { 0.07f, 3.0f, 4.2f },
                                                                  { 0.045f, 8.0f, 11.2f },
                                                                  { 0.025f, 14.0f, 19.6f } };
        for (const auto& ring : rings)
        {
            g.setColour (ui::colors::purple.withAlpha (ring.alpha * k));
            g.drawRoundedRectangle (inset (ring.inset), corner, ring.thickness);
        }
    }

    g.setColour (ui::hw::caseRim);
    // The half-pixel offset centres the one-pixel rim on the outermost pixel row.
    g.drawRoundedRectangle (juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f)),
                            corner, 1.0f);

    // The keybed sits 8 px inside the case; each note's level is 1 if it sounds and 0 if not.
    const auto bed = inset (8.0f);
    ui::hw::keybed (g, bed, lowestKey, highestKey,
                    [&sounding] (int note) { return sounding[(size_t) note] ? 1.0f : 0.0f; },
                    ui::colors::purple);

    const float right = bed.getRight();
    const float cy = bed.getCentreY();
    g.setColour (ui::colors::purple.brighter (0.25f));

    if (anyIn (0, lowestKey - 1))
    {
        juce::Path arrow;
        // Tip at x 11 and base at x 20, so it points left, toward the lower notes.
        arrow.addTriangle (11.0f, cy, 20.0f, cy - 7.0f, 20.0f, cy + 7.0f);
        g.fillPath (arrow);
    }

    if (anyIn (highestKey + 1, 127))
    {
        juce::Path arrow;
        // Mirrors the left arrow: tip 3 px inside the bed's right edge, pointing right.
        arrow.addTriangle (right - 3.0f, cy, right - 12.0f, cy - 7.0f, right - 12.0f, cy + 7.0f);
        g.fillPath (arrow);
    }

    // Drawn last, so the cover hides the keybed and both arrows.
    if (hidden)
    {
        g.setColour (ui::hw::monitorCover);
        g.fillRoundedRectangle (bed, 6.0f);
    }
}
