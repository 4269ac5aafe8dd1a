/*
 * Tests of `ChordsEditor::MonitorStrip`, the keyboard strip that shows which notes the processor
 * is sounding. `setNotes` packs notes into the processor's two 64-bit masks `soundingLo` and
 * `soundingHi`. `paintStrip` paints a 600 x 82 strip into a `uitest::Recording`, which holds both
 * the image and a log of fills. `keyLit` samples a key's pixel in that image, while `arrows`,
 * `innerGlow` and `veiled` pick fills out of the log by their size. Table cases check lit keys,
 * out-of-range arrows and glow strength, with the strip hidden and not; two gallery pictures paint
 * a lit strip and a hidden one.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "EditorFixture.h"
#include "tests/ui/Gallery.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Keybed.h"

namespace
{
constexpr int stripW = 600, stripH = 82;  // the strip's size in a default window

void setNotes (ChordsProcessor& p, std::initializer_list<int> notes)
{
    std::uint64_t lo = 0, hi = 0;
    for (int n : notes)
        (n < 64 ? lo : hi) |= std::uint64_t { 1 } << (n % 64);
    p.soundingLo.store (lo);
    p.soundingHi.store (hi);
}

// `hidden` is set before painting, and the recording comes from the strip's own `paint` with no
// parent component.
uitest::Recording paintStrip (ChordsProcessor& p, bool hidden)
{
    ChordsEditor::MonitorStrip strip (p);
    strip.setBounds (0, 0, stripW, stripH);
    strip.hidden = hidden;
    return uitest::Recording (stripW, stripH, [&] (juce::Graphics& g) { strip.paint (g); });
}

// Where the strip's keyboard draws a note's key.
juce::Rectangle<float> keyOf (int note)
{
    // The strip's keybed: its bounds inset 8 pixels on each side, spanning notes 24 to 96. A key
    // is found by counting the white keys below it; for note 25, with key 24 counted as white,
    // that gives `blackKey (1)`.
    const auto layout = ui::hw::keybedLayout ({ 8, 8, stripW - 16, stripH - 16 }, 24, 96);
    int whitesBefore = 0;
    for (int n = 24; n < note; ++n)
        whitesBefore += ui::hw::isBlackKey (n) ? 0 : 1;
    return ui::hw::isBlackKey (note) ? layout.blackKey (whitesBefore) : layout.whiteKey (whitesBefore);
}

bool keyLit (const juce::Image& image, int note)
{
    const auto key = keyOf (note);
    // Below the black keys on a white key, the middle of a black one.
    const auto at = ui::hw::isBlackKey (note) ? key.getCentre() : juce::Point<float> (key.getCentreX(), key.getBottom() - 6);
    const auto c = image.getPixelAt ((int) at.x, (int) at.y);
    // Lit means blue exceeds green by more than 60: blue 200 over green 100 counts, blue 150 over
    // green 100 does not.
    return (int) c.getBlue() > (int) c.getGreen() + 60;
}

// Every arrow fill is expected in exactly this colour.
const juce::Colour arrowColour = ui::colors::purple.brighter (0.25f);

// The out-of-range arrows are the only 9 x 14 fills; tells which ends have one.
std::pair<bool, bool> arrows (const uitest::Recording& rec)
{
    bool left = false, right = false;
    for (const auto& f : rec.log->fillsOfSize (9, 14))
    {
        EXPECT_EQ (f.fill.colour, arrowColour);
        (f.bounds.getX() < stripW / 2 ? left : right) = true;
    }
    return { left, right };
}

// The inner glow's three strokes, as (colour) for each ring from the outside in.
std::vector<juce::Colour> innerGlow (const uitest::Recording& rec)
{
    std::vector<juce::Colour> colours;
    // Each ring's stroke shows in the log as a fill the strip's size, less twice the inset, plus
    // the thickness: ring 3 is 600 - 6 + 4.2 = 598.2 by 82 - 6 + 4.2 = 80.2. A missing ring
    // shortens the vector, so the comparison with `glowAt` fails.
    for (const auto& [inset, thickness] : { std::pair<float, float> { 3, 4.2f }, { 8, 11.2f }, { 14, 19.6f } })
    {
        const auto fills = rec.log->fillsOfSize (stripW - 2 * inset + thickness, stripH - 2 * inset + thickness);
        EXPECT_EQ (fills.size(), 1u) << "ring " << inset;
        if (! fills.empty())
            colours.push_back (fills.front().fill.colour);
    }
    return colours;
}

const juce::Colour veilColour = juce::Colours::black.withAlpha ((juce::uint8) 0x9e);

// The veil: the bed filled in translucent black (the keyboard fills the bed too, in its own colours).
bool veiled (const uitest::Recording& rec)
{
    int found = 0;
    // Only a plain-colour fill over the whole bed (the strip inset by 8) in the veil colour
    // counts, and at most one is expected.
    for (const auto& f : rec.log->fillsOfSize (stripW - 16, stripH - 16))
        found += f.fill.isColour() && f.fill.colour == veilColour ? 1 : 0;
    EXPECT_LE (found, 1);
    return found > 0;
}

// The expected ring colours at glow strength k, outside in: k = 0.5 gives purple at alphas 0.035,
// 0.0225 and 0.0125.
std::vector<juce::Colour> glowAt (float k)
{
    return { ui::colors::purple.withAlpha (0.07f * k), ui::colors::purple.withAlpha (0.045f * k),
             ui::colors::purple.withAlpha (0.025f * k) };
}
} // namespace

// `TEST_F` needs a fixture class; this one gives the strip's tests the `PanelTest` fixture under
// the strip's name.
class MonitorStrip : public editortest::PanelTest
{
};

TEST_F (MonitorStrip, LightsTheSoundingKeysGlowsAndPointsPastTheRange)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> notes;
        // `lit` lists which of the four probed keys should light; `k` is the expected glow
        // strength.
        std::initializer_list<int> lit;  // of the probed keys 24, 25, 60, 96
        bool left, right;
        float k;
    };
    // Half glow only with no note at all; any sounding note, even one out of range like 100, gives
    // full glow. Note 23 lies below 24 and makes a left arrow, while 24 and 96 sit on the ends and
    // make none.
    const Case cases[] {
        { "nothing", {}, {}, false, false, 0.5f },
        { "above the range only", { 100 }, {}, false, true, 1.0f },
        { "23 and 24", { 23, 24 }, { 24 }, true, false, 1.0f },
        { "both ends", { 24, 96 }, { 24, 96 }, false, false, 1.0f },
        { "a black key and middle C", { 25, 60 }, { 25, 60 }, false, false, 1.0f },
        { "0 and 127", { 0, 127 }, {}, true, true, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setNotes (*processor, c.notes);
        const auto rec = paintStrip (*processor, false);

        for (int probe : { 24, 25, 60, 96 })
            EXPECT_EQ (keyLit (rec.image, probe), std::find (c.lit.begin(), c.lit.end(), probe) != c.lit.end())
                << "key " << probe;

        EXPECT_EQ (arrows (rec), std::make_pair (c.left, c.right));
        EXPECT_EQ (innerGlow (rec), glowAt (c.k));
        // Never veiled while not hidden.
        EXPECT_FALSE (veiled (rec));
    }
}

TEST_F (MonitorStrip, HiddenReadsNoNoteAndVeilsTheKeys)
{
    // All 128 notes sounding, yet the hidden strip lights no key, shows no arrow and glows at
    // half, as with no notes.
    processor->soundingLo.store (~std::uint64_t { 0 });
    processor->soundingHi.store (~std::uint64_t { 0 });
    const auto rec = paintStrip (*processor, true);

    for (int probe : { 24, 25, 60, 96 })
        EXPECT_FALSE (keyLit (rec.image, probe)) << "key " << probe;
    EXPECT_EQ (arrows (rec), std::make_pair (false, false));
    EXPECT_EQ (innerGlow (rec), glowAt (0.5f));

    EXPECT_TRUE (veiled (rec));

    // Under the veil even an unlit white key is dim.
    setNotes (*processor, {});
    const auto key = keyOf (62);
    // Key 62 is sampled at the spot `keyLit` uses for white keys. Open it must be bright (red
    // above 120), and under the veil less than half that: red 200 open requires below 100 under.
    const auto open = paintStrip (*processor, false).image.getPixelAt ((int) key.getCentreX(), (int) key.getBottom() - 6);
    const auto under = rec.image.getPixelAt ((int) key.getCentreX(), (int) key.getBottom() - 6);
    EXPECT_GT (open.getRed(), 120);
    EXPECT_LT (under.getRed() * 2, open.getRed());
}

namespace
{
// The strip sits at (10, 10) in a picture 20 pixels larger each way, leaving a 10-pixel margin of
// background all round.
void paintMonitor (juce::Graphics& g, std::initializer_list<int> notes, bool hidden)
{
    g.fillAll (ui::colors::background);
    ChordsProcessor p;
    setNotes (p, notes);
    ChordsEditor::MonitorStrip strip (p);
    strip.hidden = hidden;
    strip.setBounds (10, 10, stripW, stripH);
    gallery::paintComponent (g, strip);
}

// A C major ninth over a low bass, with notes beyond both ends of the keyboard.
const gallery::Image litMonitor ("monitor-lit", stripW + 20, stripH + 20, [] (juce::Graphics& g)
{
    // Notes 20 and 101 fall outside 24 to 96, so both arrows show.
    paintMonitor (g, { 20, 36, 48, 52, 55, 59, 62, 73, 101 }, false);
});

const gallery::Image hiddenMonitor ("monitor-hidden", stripW + 20, stripH + 20, [] (juce::Graphics& g)
{
    paintMonitor (g, { 20, 36, 48, 52, 55, 59, 62, 73, 101 }, true);
});
} // namespace
