/*
 * Tests the chord card both alone and inside a full editor. The isolated tests copy a `Look` onto
 * a fresh card and paint it into a `uitest::Recording`. They then check pixels from its image or
 * the glyphs and images in its log. The click tests feed `mouseUp` synthetic releases and record
 * which of `onPin`, `onReveal` and `onJump` ran. The `ChordCardPanel` tests drive the same
 * releases through an editor and check what reaches the processor. A gallery image paints the six
 * main card states side by side.
 */
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "tests/support/Chord.h"
#include "tests/ui/Gallery.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"

using Card = ChordsEditor::ChordCard;
using uitest::channelDistance;

namespace
{
// Default card size. The hit-box coordinates in the click tests below assume exactly 160 x 120.
constexpr int cardW = 160, cardH = 120;

// Expected colour of an unlit name: purple mixed 45% of the way toward a second fixed colour.
const juce::Colour dimName = ui::colors::purple.interpolatedWith (juce::Colour (0xff6b6f80u), 0.45f);

// Painted state of one card. The defaults are an unlit, visible, unpinned "Am7" at zero progress,
// so each test sets only the fields it varies.
struct Look
{
    juce::String text = "Am7";
    bool active = false, pending = false, pinned = false, hidden = false;
    float progress = 0.0f;
};

// Copies every `Look` field onto the card's public members and gives it the default 160 x 120
// bounds. Callers that need another size resize afterwards.
void setUp (Card& card, const Look& look)
{
    card.setBounds (0, 0, cardW, cardH);
    card.text = look.text;
    card.active = look.active;
    card.pending = look.pending;
    card.pinned = look.pinned;
    card.hidden = look.hidden;
    card.progress = look.progress;
}

// Builds a new `Card` for each call so no state carries over between paints. `setSize` runs after
// `setUp`, so the width and height passed here override the default bounds.
uitest::Recording paintCard (const Look& look, int width = cardW, int height = cardH)
{
    Card card;
    setUp (card, look);
    card.setSize (width, height);
    return uitest::Recording (width, height, [&] (juce::Graphics& g) { card.paint (g); });
}

// Makes a mouse release at `at` in `c`'s own coordinates, with one click. `dragged` is passed as
// the event's was-dragged flag, which the card reads to ignore drags.
juce::MouseEvent releaseAt (juce::Component& c, juce::Point<int> at, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                             juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at.toFloat(), now, 1, dragged);
}
} // namespace

// Samples pixel column 1 at mid height. An unlit card stays dark there, with every channel under
// 45. A lit card shows its accent darkened 35% toward black. When a card is both active and
// pending, the pending cyan wins.
TEST (ChordCard, LitCardsHaveABorderInTheirAccent)
{
    uitest::ScopedHardwareLook look;

    struct Case { const char* name; bool active, pending; juce::Colour accent; };
    const Case cases[] {
        { "plain", false, false, juce::Colours::transparentBlack },
        { "active", true, false, ui::colors::purple },
        { "pending", false, true, ui::colors::cyan },
        { "active and pending", true, true, ui::colors::cyan },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Look l;
        l.active = c.active;
        l.pending = c.pending;
        const auto image = paintCard (l).image;

        // The border's 1.6 px line covers pixel column 1 completely.
        const auto edge = image.getPixelAt (1, cardH / 2);
        // The transparent accent marks the unlit case, which has no border colour to compare
        // against.
        if (c.accent.isTransparent())
            EXPECT_LT (juce::jmax (edge.getRed(), edge.getGreen(), edge.getBlue()), 45);
        else
            EXPECT_LT (channelDistance (edge, c.accent.interpolatedWith (juce::Colours::black, 0.35f)), 12);
    }
}

// Every glyph of the name must carry the state's colour at height 40.
TEST (ChordCard, NameColourFollowsTheLitState)
{
    uitest::ScopedHardwareLook look;

    struct Case { const char* name; bool active, pending; juce::Colour colour; };
    const Case cases[] {
        { "plain", false, false, dimName },
        { "active", true, false, ui::colors::purple.brighter (0.35f) },
        { "pending", false, true, ui::colors::cyan.brighter (0.35f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Look l;
        l.active = c.active;
        l.pending = c.pending;
        const auto rec = paintCard (l);

        // Equal glyph sequences mean "Am7" was drawn whole, with no truncation at the default
        // width.
        EXPECT_EQ (uitest::glyphNumbers (rec.log->glyphs), uitest::glyphNumbers (ui::makeFont (40.0f), "Am7"));
        for (const auto& glyph : rec.log->glyphs)
        {
            EXPECT_EQ (glyph.colour, c.colour);
            EXPECT_FLOAT_EQ (glyph.font.getHeight(), 40.0f);
        }
    }
}

// At 70 px wide the name cannot fit. The drawn run is shorter than the full one, starts with the
// same glyph, and ends with a different one where the ellipsis replaced the tail.
TEST (ChordCard, UnlitNameTooLongIsCutWithAnEllipsis)
{
    uitest::ScopedHardwareLook look;
    Look l;
    l.text = "C#m7b5add9";
    const auto rec = paintCard (l, 70, cardH);

    const auto full = uitest::glyphNumbers (ui::makeFont (40.0f), l.text);
    const auto drawn = uitest::glyphNumbers (rec.log->glyphs);
    ASSERT_FALSE (drawn.empty());
    EXPECT_LT (drawn.size(), full.size());
    EXPECT_EQ (drawn.front(), full.front());
    EXPECT_NE (drawn.back(), full.back());
}

TEST (ChordCard, PinDotIsAnAmberLedWhenPinnedAndAGreyRingOtherwise)
{
    uitest::ScopedHardwareLook look;
    // Pin dot centre at (143, 17). The glow is sampled 8 px right at x 151, and the grey ring 6 px
    // left at x 137.
    const int cx = cardW - 17, cy = 17;

    Look l;
    l.pinned = true;
    const auto pinned = paintCard (l).image;
    const auto led = pinned.getPixelAt (cx, cy);
    EXPECT_GT (led.getRed(), 200);
    // Green well above blue gives the amber tint rather than a plain red.
    EXPECT_GT ((int) led.getGreen(), (int) led.getBlue() + 40);

    l.pinned = false;
    const auto ring = paintCard (l).image;
    EXPECT_GT (pinned.getPixelAt (cx + 8, cy).getRed(), ring.getPixelAt (cx + 8, cy).getRed() + 10) << "the LED's glow";
    EXPECT_LT (channelDistance (ring.getPixelAt (cardW - 23, cy), juce::Colour (0xff4a4d58u)), 12);
    EXPECT_LT (ring.getPixelAt (cx, cy).getRed(), 45) << "the ring is hollow";
}

// Hidden cards draw no glyphs in either state. Unlit, the eye is a translucent overlay with no
// glow image. Lit, it is brighter and logs exactly one glow image.
TEST (ChordCard, HiddenCardShowsTheEyeAndNoName)
{
    uitest::ScopedHardwareLook look;
    const int cx = cardW / 2, cy = cardH / 2;

    // A card with no text gives the bare background under the centre. The unlit eye is expected as
    // that background with the eye colour laid over it.
    Look bare;
    bare.text = {};
    const auto background = paintCard (bare).image.getPixelAt (cx, cy);

    Look l;
    l.hidden = true;
    const auto unlit = paintCard (l);
    EXPECT_TRUE (unlit.log->glyphs.empty());
    // Pupil and slash both cross the centre in the eye's colour.
    const auto eye = ui::colors::purple.interpolatedWith (juce::Colour (0xff6b6f80u), 0.45f).withAlpha ((juce::uint8) 0xc7);
    // The eye colour here is the unlit-name mix at a fixed alpha, so the expected pixel is
    // computed by blending it over the sampled background.
    EXPECT_LT (channelDistance (unlit.image.getPixelAt (cx, cy), background.overlaidWith (eye)), 6);
    EXPECT_TRUE (unlit.log->images.empty()) << "no glow while unlit";

    l.active = true;
    const auto lit = paintCard (l);
    EXPECT_TRUE (lit.log->glyphs.empty());
    EXPECT_LT (channelDistance (lit.image.getPixelAt (cx, cy), ui::colors::purple.brighter (0.15f)), 30);
    EXPECT_EQ (lit.log->images.size(), 1u) << "the eye's glow";

    l.hidden = false;
    EXPECT_FALSE (paintCard (l).log->glyphs.empty()) << "revealed: the name again";
}

TEST (ChordCard, ProgressBarOnlyOnTheActiveCard)
{
    uitest::ScopedHardwareLook look;
    // y 114 falls inside the 3 px bar that starts at y 113.
    const int y = cardH - 6;  // the 3 px bar at h - 7

    Look l;
    l.active = true;
    l.progress = 0.5f;  // the bar ends at x 8 + 144 / 2 = 80
    const auto half = paintCard (l).image;
    // x 40 lies inside the bar's first half. x 100 lies past its end at 80, so it stays dark (blue
    // under 90).
    EXPECT_LT (channelDistance (half.getPixelAt (40, y), ui::colors::purple.brighter (0.15f)), 10);
    EXPECT_LT (half.getPixelAt (100, y).getBlue(), 90);

    // Progress beyond 1 must still fill the bar exactly to its end. The sample at x 148 lies just
    // before 8 + 144 = 152.
    l.progress = 3.0f;  // drawn as full
    EXPECT_LT (channelDistance (paintCard (l).image.getPixelAt (cardW - 12, y), ui::colors::purple.brighter (0.15f)), 10);

    l.active = false;
    l.pending = true;
    EXPECT_LT (paintCard (l).image.getPixelAt (40, y).getBlue(), 90) << "pending but not playing: no bar";
}

// A tick that moves only the progress repaints only the progress band: every pixel that
// changes with the progress must lie in it.
TEST (ChordCard, ProgressChangesStayInsideTheProgressArea)
{
    // Each case paints the same active card at two progress values and diffs the two images.
    uitest::ScopedHardwareLook look;

    // The cases cover a tiny first step, a wide pinned step, an overshoot on a hidden card of odd
    // size, and a low 40 px card.
    const struct { const char* name; int w, h; bool hidden, pinned; float from, to; } cases[] {
        { "from the start", cardW, cardH, false, false, 0.0f, 0.004f },
        { "across the card", cardW, cardH, false, true, 0.1f, 0.9f },
        { "to beyond the end", 232, 213, true, false, 0.97f, 3.0f },
        { "a low card", 300, 40, false, true, 0.2f, 0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Look l;
        l.active = true;
        l.hidden = c.hidden;
        l.pinned = c.pinned;
        l.progress = c.from;
        const auto before = paintCard (l, c.w, c.h).image;
        l.progress = c.to;
        const auto after = paintCard (l, c.w, c.h).image;

        // `progressArea` is taken from a fresh card of the same size. This relies on the area
        // depending only on the size, not on the painted state.
        Card card;
        card.setSize (c.w, c.h);
        const auto area = card.progressArea();

        const auto changed = uitest::differenceOf (before, after);
        // At least one pixel must change, or the bounds check below would pass trivially.
        EXPECT_GT (changed.pixels, 0);
        EXPECT_TRUE (area.contains (changed.bounds)) << changed.bounds.toString() << " outside " << area.toString();
    }
}

// Hit-box edges follow `juce::Rectangle::contains`: the left and top edges are inside, the right
// and bottom edges are not. So (130, 4) is a pin press while (156, 10) falls through to the body.
// The eye box counts only on hidden cards. The body counts only when the card is clickable. A drag
// or a point outside the card calls nothing.
TEST (ChordCard, ReleaseCallsAtMostOneCallbackByItsHitBox)
{
    // 160 x 120 at font 40: pin box x 130..156, y 4..30; eye box x 16..144, y 28..92.
    struct Case { juce::Point<int> at; bool hidden, clickable, dragged; const char* expected; };
    const Case cases[] {
        { { 140, 10 }, false, false, false, "pin" },
        { { 130, 4 }, false, true, false, "pin" },
        { { 156, 10 }, false, true, false, "jump" },  // just right of the pin box
        { { 135, 29 }, true, true, false, "pin" },    // pin box and eye box overlap: the pin wins
        { { 80, 60 }, true, false, false, "reveal" },
        { { 80, 60 }, true, true, false, "reveal" },
        { { 16, 28 }, true, true, false, "reveal" },
        { { 144, 60 }, true, true, false, "jump" },   // just right of the eye box
        { { 10, 100 }, true, true, false, "jump" },
        { { 10, 100 }, true, false, false, "" },
        { { 80, 60 }, false, true, false, "jump" },
        { { 80, 60 }, false, false, false, "" },
        { { 140, 10 }, false, true, true, "" },       // a drag never clicks
        { { 80, 60 }, true, true, true, "" },
        { { 160, 60 }, false, true, false, "" },      // outside
        { { -1, 10 }, false, true, false, "" },
        { { 80, 120 }, false, true, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.at.toString() << (c.hidden ? " hidden" : "")
                                         << (c.clickable ? " clickable" : "") << (c.dragged ? " dragged" : ""));
        Card card;
        card.setBounds (0, 0, cardW, cardH);
        card.hidden = c.hidden;
        card.clickable = c.clickable;

        // Calls are collected in order, so two callbacks on one release would show as "pin,jump"
        // and fail the match.
        juce::StringArray calls;
        card.onPin = [&] { calls.add ("pin"); };
        card.onReveal = [&] { calls.add ("reveal"); };
        card.onJump = [&] { calls.add ("jump"); };

        card.mouseUp (releaseAt (card, c.at, c.dragged));
        EXPECT_EQ (calls.joinIntoString (","), juce::String (c.expected));
    }
}

// On a hidden, clickable card, a release in the pin box or eye box whose callback is empty must
// not fall through to `onJump`. The last release, with `onJump` also empty, passes simply by
// returning.
TEST (ChordCard, AnEmptyCallbackIsSkippedAndStopsThere)
{
    Card card;
    card.setBounds (0, 0, cardW, cardH);
    card.clickable = true;
    card.hidden = true;
    int jumps = 0;
    card.onJump = [&] { ++jumps; };

    card.mouseUp (releaseAt (card, { 140, 10 }, false));  // pin box, no onPin
    card.mouseUp (releaseAt (card, { 80, 60 }, false));   // eye box, no onReveal
    EXPECT_EQ (jumps, 0);

    card.onJump = nullptr;
    card.mouseUp (releaseAt (card, { 10, 100 }, false));
}

// Fixture for card tests that need the full editor, processor and audio driver.
class ChordCardPanel : public editortest::PanelTest
{
};

TEST_F (ChordCardPanel, ClicksRevealPinAndJumpThroughTheEditor)
{
    auto& ed = openEditor();
    auto& p = *processor;
    auto& card = *ed.cards[1];
    const auto centre = card.getLocalBounds().getCentre();
    // This point assumes the editor's card keeps the pin dot 15 px in from its top-right corner,
    // as the isolated card tests place it.
    const auto pinBox = juce::Point<int> (card.getWidth() - 15, 15);

    // The mode toggle hides the card names, so card 1 starts hidden.
    ed.toggleEarMode();
    ASSERT_TRUE (card.hidden);

    // Stopped: the body does nothing, the eye reveals, the pin dot pins.
    card.mouseUp (releaseAt (card, centre, false));
    EXPECT_FALSE (card.hidden);
    EXPECT_EQ (ed.revealedNames[1], p.series[1].text());
    // -1 means no jump was requested by the reveal.
    EXPECT_EQ (p.jumpRequest.load(), -1);

    const int generation = p.seriesGeneration;
    card.mouseUp (releaseAt (card, pinBox, false));
    EXPECT_TRUE (p.pins[1]);
    EXPECT_TRUE (card.pinned);
    // Pinning must bump the series generation by exactly one.
    EXPECT_EQ (p.seriesGeneration, generation + 1);

    // One audio block and one editor tick make the cards clickable. Since card 1 is no longer
    // hidden, its centre is now body, not eye.
    startPlaying();
    tick();
    ASSERT_TRUE (card.clickable);
    card.mouseUp (releaseAt (card, centre, false));
    EXPECT_EQ (p.jumpRequest.load(), 1);
}

// While a roll is waiting to swap in, pinning the card that is sounding must put back the chord
// being heard. The other cards keep waiting.
TEST_F (ChordCardPanel, PinningTheSoundingCardWhileARollWaitsKeepsItsChord)
{
    auto& ed = openEditor();
    auto& p = *processor;
    startPlaying();
    tick();
    ASSERT_EQ (p.displayChordIndex.load(), 0);

    // Copy of the series as heard, taken before the roll replaces it.
    const auto heard = p.series;
    ed.roll();
    ASSERT_TRUE (p.swapPending.load());
    // Overwrites slot 0 with a chord that no roll can produce, so a restored slot 0 can only come
    // from the copy the pin keeps.
    p.series[0] = chord ("E#", 5);  // no roll makes this root: slot 0 surely changed
    p.updateLoop (true);

    auto& card = *ed.cards[0];
    card.mouseUp (releaseAt (card, { card.getWidth() - 15, 15 }, false));
    EXPECT_TRUE (p.pins[0]);
    EXPECT_EQ (p.series[0], heard[0]);
    EXPECT_EQ (card.text, heard[0].text());
    EXPECT_FALSE (card.pending);
    EXPECT_TRUE (ed.cards[1]->pending) << "unpinned cards still wait";
}

namespace
{
// Draws a 34 pt card with its top-left at (x, 10) and centres the caption in a 14 px row 4 px
// below the card.
void paintCardAt (juce::Graphics& g, int x, const Look& look, const char* caption)
{
    Card card;
    setUp (card, look);
    card.fontSize = 34.0f;
    card.setTopLeftPosition (x, 10);
    gallery::paintComponent (g, card);

    g.setFont (ui::makeFont (11.0f));
    g.setColour (ui::colors::secondary);
    g.drawText (caption, x, 10 + cardH + 4, cardW, 14, juce::Justification::centred);
}

// The canvas is 6 × 172 + 12 = 1044 px wide and 154 px high: six cards of 160 px with 12 px gaps
// and margins, plus the caption rows.
const gallery::Image cardStates ("chord-cards", 6 * (cardW + 12) + 12, cardH + 34, [] (juce::Graphics& g)
{
    g.fillAll (ui::colors::background);

    Look plain;
    Look active;
    active.active = true;
    active.progress = 0.6f;
    Look pending;
    pending.pending = true;
    pending.text = "Dm9";
    Look pinned;
    pinned.pinned = true;
    pinned.text = "G7";
    Look hidden;
    hidden.hidden = true;
    Look litHidden;
    litHidden.hidden = true;
    litHidden.active = true;
    litHidden.progress = 0.3f;

    const std::pair<Look, const char*> states[] { { plain, "plain" }, { active, "active 60%" },
                                                  { pending, "pending" }, { pinned, "pinned" },
                                                  { hidden, "hidden" }, { litHidden, "active, hidden" } };
    // x advances by 172 per card, so the sixth card ends at 12 + 5 × 172 + 160 = 1032, leaving the
    // 12 px right margin.
    int x = 12;
    for (const auto& [look, caption] : states)
    {
        paintCardAt (g, x, look, caption);
        x += cardW + 12;
    }
});
} // namespace
