/*
 * Tests the strip that lists past rolls newest at the right, and what a pick from it does to the
 * processor. The bare-ticker fixture fills processor->history directly and paints into a
 * recording, because painting is what recomputes the ticker's hitBoxes, maxScroll, scroll clamp
 * and arrow boxes that later mouse calls and checks read. A test therefore paints before it reads
 * layout, and paints again after changing history or scroll. The panel fixture goes through the
 * whole editor, so a click reaches the editor's pick, and the two gallery images at the end render
 * a scrolled and an empty strip.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "EditorFixture.h"
#include "tests/support/Chord.h"
#include "tests/ui/Gallery.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"

using Ticker = ChordsEditor::HistoryTicker;
using Series = std::vector<chords::Chord>;

namespace
{
// The ticker's height: every hit box spans exactly this, and the separators counted below are
// tickerH - 6 = 24 px tall.
constexpr int tickerH = 30;
// The names' colour at full opacity; faded names differ only in alpha, so glyphs are matched with
// alpha forced to 255.
const juce::Colour nameColour { 0xffc8ccd8u };
// Drawn when history is empty; compared glyph by glyph in the italic 13 px face, not as pixels.
const juce::String emptyText ("your past rolls will appear here");

// No modifiers and one click, with the down position and time equal to the event's own. `dragged`
// fills the event's was-dragged flag, which the drag test uses to tell a drag release from a
// click.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at, now, 1, dragged);
}

// Only the deltas vary: not reversed, smooth or inertial, so the ticker sees plain step deltas.
juce::MouseWheelDetails wheel (float dx, float dy)
{
    juce::MouseWheelDetails w;
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

// Captures glyphs and fills into the recording's log; the paint also refreshes the ticker's layout
// fields.
uitest::Recording paintTicker (Ticker& ticker)
{
    return uitest::Recording (ticker.getWidth(), ticker.getHeight(), [&] (juce::Graphics& g) { ticker.paint (g); });
}

// Ten roots; rolls() indexes them modulo 10.
const char* const roots[] { "C", "D", "E", "F", "G", "A", "B", "Bb", "Eb", "F#" };

// `count` rolls of `chordsEach` chords, all different.
std::deque<Series> rolls (int count, int chordsEach)
{
    // The first chord of roll i encodes i in the mixed radix 10, 6, 4, 2, so up to 480 rolls stay
    // distinct. Later chords shift the first two digits by c, so chords within a roll differ too.
    std::deque<Series> history;
    for (int i = 0; i < count; ++i)
    {
        Series s;
        for (int c = 0; c < chordsEach; ++c)
            s.push_back (chord (roots[(i + c) % 10], (i / 10 + c) % 6, (i / 60) % 4, (i / 240) % 2 == 1));
        history.push_back (s);
    }
    return history;
}

float entryWidth (const Series& s)
{
    // Starting at -10 leaves n - 1 gaps of 10 px. For widths a, b, c: -10 + (a + 10) + (b + 10) +
    // (c + 10) = a + b + c + 20.
    float w = -10.0f;
    for (const auto& c : s)
        w += ui::stringBounds (ui::makeFont (16.0f), c.text()).getWidth() + 10.0f;
    return w;
}

size_t chordCount (const std::deque<Series>& history)
{
    // The total chord count over all rolls, checked against the history's chord budget after a
    // pick.
    return std::accumulate (history.begin(), history.end(), size_t { 0 },
                            [] (size_t n, const Series& s) { return n + s.size(); });
}
} // namespace

// A processor and a bare ticker on it, in the hardware look so names measure in the panel's face.
class HistoryTicker : public editortest::PanelTest
{
protected:
    // Also routes every pick to `picks`, in order, so a test can assert that none or exactly one
    // happened.
    void place (int width)
    {
        ticker.setBounds (0, 0, width, tickerH);
        ticker.onPick = [this] (int index) { picks.push_back (index); };
    }

    // Declared before the ticker, so the look is in place when the ticker is built and outlives
    // it.
    uitest::ScopedHardwareLook look;
    // Built after the base fixture, whose processor it takes; the tests assign processor->history
    // and the ticker shows it on the next paint.
    Ticker ticker { *processor };
    std::vector<int> picks;
};

TEST_F (HistoryTicker, MeasuresRollsAndLaysThemOutNewestAtTheRight)
{
    processor->history = rolls (12, 3);
    place (300);
    paintTicker (ticker);

    // Entries sit 24 px apart, so starting at -24 counts 11 gaps for 12 rolls; maxScroll is that
    // content width minus the 300 px view.
    float total = -24.0f;
    for (const auto& s : processor->history)
        total += entryWidth (s) + 24.0f;
    EXPECT_FLOAT_EQ (ticker.maxScroll, total - 300.0f);

    // Newest first, 24 px apart, each box 8 px wider than its roll on both sides.
    ASSERT_GE (ticker.hitBoxes.size(), 2u);
    // The newest roll's text ends at the right edge, x 300, and its box reaches 8 px further.
    EXPECT_FLOAT_EQ (ticker.hitBoxes[0].box.getRight(), 308.0f);
    for (size_t i = 0; i < ticker.hitBoxes.size(); ++i)
    {
        const auto& hit = ticker.hitBoxes[i];
        // Boxes come newest first, and each index is the roll's place in history, with 0 the
        // newest.
        EXPECT_EQ (hit.index, (int) i);
        EXPECT_FLOAT_EQ (hit.box.getWidth(), entryWidth (processor->history[i]) + 16.0f);
        EXPECT_EQ (hit.box.getY(), 0.0f);
        EXPECT_EQ (hit.box.getHeight(), (float) tickerH);
        if (i > 0)
        {
            // The 24 px gap less the 8 px padding on each neighbour leaves 8 px between boxes.
            EXPECT_FLOAT_EQ (hit.box.getRight(), ticker.hitBoxes[i - 1].box.getX() - 8.0f);
        }
    }
    // The walk stopped at the first roll wholly off the left edge.
    EXPECT_LT (ticker.hitBoxes.size(), processor->history.size());
    // The last box kept ends at x 8 or more, so its roll's text still reaches the left edge.
    EXPECT_GE (ticker.hitBoxes.back().box.getRight(), 8.0f);

    // Scrolled past the end: clamped, the oldest roll starts at x 0 and the newest are skipped.
    ticker.scroll = 1.0e6f;
    // The paint clamps scroll to maxScroll.
    paintTicker (ticker);
    EXPECT_FLOAT_EQ (ticker.scroll, ticker.maxScroll);
    EXPECT_EQ (ticker.hitBoxes.back().index, 11);
    // Box x of -8 puts the oldest roll's text at exactly x 0.
    EXPECT_NEAR (ticker.hitBoxes.back().box.getX(), -8.0f, 0.01f);
    EXPECT_GT (ticker.hitBoxes.front().index, 0);
    EXPECT_LE (ticker.hitBoxes.front().box.getX() + 8.0f, 300.0f);

    // Everything fits: no scrolling at all.
    processor->history = rolls (2, 2);
    paintTicker (ticker);
    EXPECT_EQ (ticker.maxScroll, 0.0f);
    EXPECT_EQ (ticker.scroll, 0.0f);
    EXPECT_TRUE (ticker.olderArrowBox.isEmpty());
    EXPECT_TRUE (ticker.newerArrowBox.isEmpty());
}

TEST_F (HistoryTicker, OlderRollsFadeAndTheHoveredOneIsFull)
{
    // Seven single-chord rolls in 800 px all fit, leaving empty space left of the oldest.
    processor->history = rolls (7, 1);
    place (800);

    const auto alphas = [this]
    {
        const auto rec = paintTicker (ticker);
        // -1 marks a roll none of whose name glyphs was found.
        std::vector<int> found (ticker.hitBoxes.size(), -1);
        for (const auto& glyph : rec.log->glyphs)
        {
            // Skips glyphs drawn in other colours, such as anything that is not a roll name.
            if (glyph.colour.withAlpha ((juce::uint8) 255) != nameColour)
                continue;
            for (const auto& hit : ticker.hitBoxes)
                if (hit.box.contains (glyph.origin.x, 10.0f))
                    found[(size_t) hit.index] = glyph.colour.getAlpha();
        }
        // The second value counts the 1 x 24 px separator fills.
        return std::make_pair (found, rec.log->fillsOfSize (1, tickerH - 6).size());
    };

    const auto [plain, separators] = alphas();
    // Alpha falls with age from 255 for the newest and stays at 65 from index 5 on.
    EXPECT_EQ (plain, (std::vector<int> { 255, 184, 152, 119, 87, 65, 65 }));
    // Seven rolls leave six gaps, each with two lines: 12.
    EXPECT_EQ (separators, 12u) << "a dark and a light line before each older roll";

    const auto box3 = ticker.hitBoxes[3].box;
    ticker.mouseMove (mouseAt (ticker, box3.getCentre()));
    EXPECT_EQ (ticker.hover, 3);
    EXPECT_TRUE (ticker.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // Only the hovered roll changes, to full alpha; the others keep the faded values above.
    EXPECT_EQ (alphas().first, (std::vector<int> { 255, 184, 152, 255, 87, 65, 65 }));
    const auto rec = paintTicker (ticker);
    const auto fills = rec.log->fillsOfSize (box3.getWidth(), box3.getHeight());
    ASSERT_EQ (fills.size(), 1u);
    // The single fill of exactly the hovered box's size is the hover highlight, white at alpha
    // 0x0f.
    EXPECT_EQ (fills[0].fill.colour, juce::Colours::white.withAlpha ((juce::uint8) 0x0f));

    // Left of the oldest roll nothing is under the mouse.
    ticker.mouseMove (mouseAt (ticker, { 5, 10 }));
    EXPECT_EQ (ticker.hover, -1);
    EXPECT_TRUE (ticker.getMouseCursor() == juce::MouseCursor::NormalCursor);

    ticker.mouseMove (mouseAt (ticker, box3.getCentre()));
    // Leaving the component clears hover even though it was just set.
    ticker.mouseExit (mouseAt (ticker, { 900, 10 }));
    EXPECT_EQ (ticker.hover, -1);
}

TEST_F (HistoryTicker, ArrowKeysAppearWhereRollsAreHiddenAndScrollByMostOfTheWidth)
{
    // 40 rolls of four chords in 400 px give more than 2000 px to scroll.
    processor->history = rolls (40, 4);
    place (400);
    paintTicker (ticker);
    ASSERT_GT (ticker.maxScroll, 2000.0f);

    // Arrows are 18 px wide at the two edges, inset 1 px top and bottom. At scroll 0 only the
    // older one shows, because the newest roll is already in view.
    const juce::Rectangle<float> older (0, 1, 18, 28), newer (382, 1, 18, 28);
    EXPECT_EQ (ticker.olderArrowBox, older);
    EXPECT_TRUE (ticker.newerArrowBox.isEmpty());

    ticker.mouseMove (mouseAt (ticker, older.getCentre()));
    EXPECT_TRUE (ticker.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    // An arrow takes the pointing cursor but is not a roll, so hover stays -1.
    EXPECT_EQ (ticker.hover, -1);

    ticker.mouseUp (mouseAt (ticker, older.getCentre()));
    // One arrow press moves 320 px, 0.8 of the 400 px width.
    EXPECT_FLOAT_EQ (ticker.scroll, 320.0f);
    paintTicker (ticker);
    EXPECT_EQ (ticker.olderArrowBox, older);
    EXPECT_EQ (ticker.newerArrowBox, newer);

    ticker.mouseUp (mouseAt (ticker, newer.getCentre()));
    // The first press goes 320 to 0; the second would go below 0 and is clamped.
    ticker.mouseUp (mouseAt (ticker, newer.getCentre()));
    EXPECT_EQ (ticker.scroll, 0.0f) << "clamped at the newest end";
    EXPECT_TRUE (picks.empty()) << "an arrow over a roll does not pick it";

    // The wheel: down scrolls toward older rolls, both axes count, clamped at both ends.
    struct Case { float dx, dy, expected; };
    // One wheel unit is 220 px and dx and dy add, with scroll -= (dx + dy) * 220. Traced from 0:
    // -1 gives 220, then 0.5 + 0.5 takes it back to 0, then -0.25 gives 55, then +1 would give
    // -165 and clamps to 0, then -1000 clamps to maxScroll.
    const Case cases[] { { 0, -1, 220 }, { 0.5f, 0.5f, 0 }, { -0.25f, 0, 55 }, { 0, 1, 0 },
                         { 0, -1000, ticker.maxScroll } };
    for (const auto& c : cases)
    {
        ticker.mouseWheelMove (mouseAt (ticker, { 200, 10 }), wheel (c.dx, c.dy));
        EXPECT_FLOAT_EQ (ticker.scroll, c.expected) << c.dx << ", " << c.dy;
    }

    paintTicker (ticker);
    EXPECT_TRUE (ticker.olderArrowBox.isEmpty()) << "at the oldest end";
    EXPECT_EQ (ticker.newerArrowBox, newer);
}

TEST_F (HistoryTicker, DragScrollsWithinRangeAndNeverPicks)
{
    processor->history = rolls (40, 4);
    place (400);
    paintTicker (ticker);
    // Set by hand; the next paint would clamp it, but 100 is in range.
    ticker.scroll = 100.0f;

    ticker.mouseDown (mouseAt (ticker, { 200, 10 }));
    ticker.mouseDrag (mouseAt (ticker, { 260, 10 }, true));
    // Dragging right by 60 px scrolls 60 px toward older rolls: 100 + 60.
    EXPECT_FLOAT_EQ (ticker.scroll, 160.0f);
    ticker.mouseDrag (mouseAt (ticker, { -5000, 10 }, true));
    EXPECT_EQ (ticker.scroll, 0.0f);
    ticker.mouseDrag (mouseAt (ticker, { 1.0e5f, 10 }, true));
    EXPECT_FLOAT_EQ (ticker.scroll, ticker.maxScroll);

    paintTicker (ticker);
    const auto over = ticker.hitBoxes[1];
    // A release flagged as dragged over a roll does not pick it.
    ticker.mouseUp (mouseAt (ticker, over.box.getCentre(), true));
    EXPECT_TRUE (picks.empty());

    ticker.mouseDown (mouseAt (ticker, over.box.getCentre()));
    // A plain down and up without a drag picks the roll under the mouse.
    ticker.mouseUp (mouseAt (ticker, over.box.getCentre()));
    EXPECT_EQ (picks, std::vector<int> { over.index });
}

TEST_F (HistoryTicker, EmptyHistoryShowsThePromptAndForgetsEveryBox)
{
    place (400);
    ASSERT_TRUE (processor->history.empty()) << "the first roll pushes nothing";

    const auto rec = paintTicker (ticker);
    EXPECT_EQ (uitest::glyphNumbers (rec.log->glyphs), uitest::glyphNumbers (ui::makeFont (13.0f, juce::Font::italic), emptyText));
    for (const auto& glyph : rec.log->glyphs)
        EXPECT_EQ (glyph.colour, juce::Colour (0xcc868ba0u));

    // A long history scrolled partway, then gone: no arrow or roll may still answer the mouse.
    processor->history = rolls (40, 4);
    // Scrolled partway, so both arrows are shown and the mouse is over a roll before the history
    // goes.
    ticker.scroll = 500.0f;
    paintTicker (ticker);
    ASSERT_FALSE (ticker.olderArrowBox.isEmpty());
    ASSERT_FALSE (ticker.newerArrowBox.isEmpty());
    const auto arrow = ticker.olderArrowBox.getCentre();
    const auto roll = ticker.hitBoxes[1].box.getCentre();
    ticker.mouseMove (mouseAt (ticker, roll));
    ASSERT_NE (ticker.hover, -1);

    processor->history.clear();
    // This paint must drop every box, both arrows, the scroll range and hover left from the long
    // history.
    paintTicker (ticker);
    EXPECT_TRUE (ticker.hitBoxes.empty());
    EXPECT_TRUE (ticker.olderArrowBox.isEmpty());
    EXPECT_TRUE (ticker.newerArrowBox.isEmpty());
    EXPECT_EQ (ticker.maxScroll, 0.0f);
    EXPECT_EQ (ticker.scroll, 0.0f);
    EXPECT_EQ (ticker.hover, -1);

    for (const auto at : { arrow, roll })
    {
        ticker.mouseMove (mouseAt (ticker, at));
        EXPECT_TRUE (ticker.getMouseCursor() == juce::MouseCursor::NormalCursor);
        // Neither a press on the old arrow, which would scroll, nor a release on the old roll,
        // which would pick, may act.
        ticker.mouseUp (mouseAt (ticker, at));
    }
    EXPECT_EQ (ticker.scroll, 0.0f);
    EXPECT_TRUE (picks.empty());
}

//==============================================================================
// Picks through the panel: the ticker's click runs the editor's history pick.
class HistoryTickerPanel : public editortest::PanelTest
{
protected:
    // The panel's default size, so the ticker has the width the layout tests check.
    ChordsEditor& open()
    {
        auto& ed = openEditor();
        ed.setSize (1000, 726);
        return ed;
    }

    // Paints the panel's ticker and clicks the roll of that history index.
    void clickRoll (ChordsEditor& ed, int index)
    {
        auto& t = ed.historyTicker;
        paintTicker (t);
        // Only drawn rolls have boxes; an index scrolled out of view fails the test.
        for (const auto& hit : t.hitBoxes)
        {
            if (hit.index == index)
            {
                // A full click as a user makes it: the hover first, then down and up at the same
                // place, without a drag.
                t.mouseMove (mouseAt (t, hit.box.getCentre()));
                ASSERT_EQ (t.hover, index);
                t.mouseDown (mouseAt (t, hit.box.getCentre()));
                t.mouseUp (mouseAt (t, hit.box.getCentre()));
                return;
            }
        }
        FAIL() << "roll " << index << " is not drawn";
    }

    uitest::ScopedHardwareLook look;
};

TEST_F (HistoryTickerPanel, PickMakesThePastRollCurrentAndTrimsTheHistory)
{
    auto& ed = open();
    auto& p = *processor;

    // A full history of 1000 chords, a short series with a stash and a pin.
    p.history = rolls (250, 4);
    p.setSeriesLength (2);
    ed.togglePin (1);
    ASSERT_FALSE (p.stash.empty());

    const auto before = p.history;
    const auto current = p.series;
    const int generation = p.seriesGeneration;
    const int rolled = p.rollCount.load();

    paintTicker (ed.historyTicker);
    // Scrolled away from 0, so the test can see that a pick resets the scroll.
    ed.historyTicker.mouseWheelMove (mouseAt (ed.historyTicker, { 10, 10 }), wheel (0, -1));
    ASSERT_GT (ed.historyTicker.scroll, 0.0f);
    clickRoll (ed, 3);

    // The picked roll becomes the series and sets its length, and the replaced series is pushed to
    // the front of history.
    EXPECT_EQ (p.series, before[3]);
    EXPECT_EQ (p.seriesLength, 4);
    EXPECT_EQ (p.history.front(), current);
    EXPECT_EQ (p.history[4], before[3]) << "the picked roll stays, one place back";
    EXPECT_TRUE (std::none_of (std::begin (p.pins), std::end (p.pins), [] (bool b) { return b; }));
    EXPECT_TRUE (p.stash.empty());
    EXPECT_EQ (p.seriesGeneration, generation + 1);
    // A pick is not a roll: the roll count stays.
    EXPECT_EQ (p.rollCount.load(), rolled);
    EXPECT_FALSE (p.swapPending.load()) << "stopped: nothing waits";

    // 1002 chords after the push: the oldest roll goes.
    EXPECT_EQ (p.history.size(), 250u);
    // 1000 + 2 pushed = 1002; dropping the oldest four-chord roll leaves 998 chords in 250 rolls.
    // Every roll moved back one place, so the new last is the old before[248].
    EXPECT_EQ (chordCount (p.history), 998u);
    EXPECT_EQ (p.history.back(), before[248]);

    EXPECT_EQ (ed.historyTicker.scroll, 0.0f);
    EXPECT_EQ (ed.historyTicker.hover, -1);
    EXPECT_EQ (ed.cards[0]->text, before[3][0].text());
    // The length followed the picked roll, so all four cards are shown again.
    EXPECT_TRUE (ed.cards[3]->isVisible());
}

TEST_F (HistoryTickerPanel, PickOfARollThatIsGoneOnlyScrollsBack)
{
    auto& ed = open();
    auto& p = *processor;
    p.history = rolls (3, 2);
    paintTicker (ed.historyTicker);
    ASSERT_EQ (ed.historyTicker.hitBoxes.size(), 3u);

    // The history shrinks after the paint; the click still lands on the old box of roll 2.
    p.history.resize (1);
    const auto history = p.history;
    const auto series = p.series;
    const int generation = p.seriesGeneration;
    auto& t = ed.historyTicker;
    t.scroll = 40.0f;
    // Hover is set by hand to the stale index, as a move before the shrink would have left it.
    t.hover = 2;
    t.mouseUp (mouseAt (t, t.hitBoxes[2].box.getCentre()));

    EXPECT_EQ (p.history, history);
    EXPECT_EQ (p.series, series);
    EXPECT_EQ (p.seriesGeneration, generation);
    // Nothing is picked, but the scroll and hover are still reset.
    EXPECT_EQ (t.scroll, 0.0f);
    EXPECT_EQ (t.hover, -1);
}

TEST_F (HistoryTickerPanel, StoppingBeforeAPickIsHeardBringsBackTheHeardSeries)
{
    auto& ed = open();
    auto& p = *processor;
    p.history = rolls (3, 3);
    startPlaying();
    // One tick so the editor has caught up with the playing state before the pick.
    tick();

    const auto heard = p.series;
    const auto before = p.history;
    clickRoll (ed, 1);
    // While playing, the pick waits on the audio thread, but p.series already holds the picked
    // roll.
    ASSERT_TRUE (p.swapPending.load());
    EXPECT_EQ (p.series, before[1]);
    EXPECT_FALSE (p.lastRollWasAuto);
    tick();
    EXPECT_TRUE (ed.cards[1]->pending);

    // The button is set off without notification, and the handler is then run by hand as the click
    // would run it.
    ed.transportButton.setToggleState (false, juce::dontSendNotification);
    ed.transportClicked();
    EXPECT_EQ (p.series, heard);
    EXPECT_EQ (p.history, before) << "the entry the pick pushed is gone again";
    tick();
    EXPECT_EQ (ed.cards[0]->text, heard[0].text());
    EXPECT_FALSE (ed.cards[1]->pending);
}

TEST_F (HistoryTickerPanel, RevertedFirstRollEmptiesTheStrip)
{
    auto& ed = open();
    auto& p = *processor;
    auto& t = ed.historyTicker;
    startPlaying();
    // The first roll while playing pushes the series it replaces, so history holds one entry.
    ed.roll();
    ASSERT_EQ (p.history.size(), 1u);

    paintTicker (t);
    ASSERT_EQ (t.hitBoxes.size(), 1u);
    const auto at = t.hitBoxes[0].box.getCentre();
    t.mouseMove (mouseAt (t, at));
    ASSERT_EQ (t.hover, 0);

    // Undoing the first roll takes back its history entry, leaving history empty.
    p.revertPendingSwap();
    ASSERT_TRUE (p.history.empty());
    const auto rec = paintTicker (t);
    EXPECT_EQ (uitest::glyphNumbers (rec.log->glyphs), uitest::glyphNumbers (ui::makeFont (13.0f, juce::Font::italic), emptyText));
    EXPECT_TRUE (t.hitBoxes.empty());
    EXPECT_EQ (t.hover, -1);

    const auto series = p.series;
    const int generation = p.seriesGeneration;
    // The old box position must no longer hover or pick.
    t.mouseMove (mouseAt (t, at));
    EXPECT_TRUE (t.getMouseCursor() == juce::MouseCursor::NormalCursor);
    t.mouseUp (mouseAt (t, at));
    EXPECT_EQ (p.series, series);
    EXPECT_EQ (p.seriesGeneration, generation);
}

namespace
{
void paintStrip (juce::Graphics& g, std::deque<Series> history, float scroll, int hover)
{
    // Uses its own processor and ticker, apart from any fixture.
    g.fillAll (ui::colors::background);
    ChordsProcessor p;
    p.history = std::move (history);
    Ticker ticker (p);
    // A 12 px margin each side and 10 px above and below: 640 + 24 = 664 wide and 30 + 20 = 50
    // tall.
    ticker.setBounds (12, 10, 640, tickerH);
    ticker.scroll = scroll;
    // Scroll and hover are set directly; the paint clamps scroll to the range it computes.
    ticker.hover = hover;
    gallery::paintComponent (g, ticker);
}

const gallery::Image longHistory ("history-scrolled", 664, tickerH + 20, [] (juce::Graphics& g)
{
    // 900 px into 30 four-chord rolls, with roll 7 hovered.
    paintStrip (g, rolls (30, 4), 900.0f, 7);
});

const gallery::Image emptyHistory ("history-empty", 664, tickerH + 20, [] (juce::Graphics& g)
{
    paintStrip (g, {}, 0.0f, -1);
});
} // namespace
