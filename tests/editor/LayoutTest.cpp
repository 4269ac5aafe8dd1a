// Where resized puts everything.
#include "EditorFixture.h"

#include "ui/Fonts.h"

namespace
{
using editortest::PanelTest;
using Layout = PanelTest;
using R = juce::Rectangle<int>;

// At the default 1000 x 726 size, checks every control and area against fixed rectangles.
TEST_F (Layout, DefaultSizeWithFourChords)
{
    auto& e = openEditor();
    ASSERT_EQ (e.getBounds(), R (0, 0, 1000, 726));
    ASSERT_EQ (processor->series.size(), 4u);

    // Each row names a control and reads its bounds; the names label failures below.
    const std::vector<std::pair<const char*, std::function<R()>>> rows {
        { "plate", [&] { return e.plate.getBounds(); } },
        { "transport", [&] { return e.transportButton.getBounds(); } },
        { "Freeze", [&] { return e.freezeButton.getBounds(); } },
        { "Click", [&] { return e.clickButton.getBounds(); } },
        { "click volume", [&] { return e.clickVolumeKnob.getBounds(); } },
        { "tempo", [&] { return e.tempoSlider.getBounds(); } },
        { "Panic", [&] { return e.panicButton.getBounds(); } },
        { "menu", [&] { return e.menuButton.getBounds(); } },
        { "card 1", [&] { return e.cards[0]->getBounds(); } },
        { "card 2", [&] { return e.cards[1]->getBounds(); } },
        { "card 3", [&] { return e.cards[2]->getBounds(); } },
        { "card 4", [&] { return e.cards[3]->getBounds(); } },
        { "chordsArea", [&] { return e.chordsArea; } },
        { "loopArea", [&] { return e.loopArea; } },
        { "monitorArea", [&] { return e.monitorArea; } },
        { "monitor", [&] { return e.monitor.getBounds(); } },
        { "historyArea", [&] { return e.historyArea; } },
        { "history ticker", [&] { return e.historyTicker.getBounds(); } },
        { "Roll", [&] { return e.rollButton.getBounds(); } },
        { "Auto", [&] { return e.autoButton.getBounds(); } },
        { "auto loops", [&] { return e.autoLoopsSelector.getBounds(); } },
        { "length", [&] { return e.lengthSelector.getBounds(); } },
        { "chord type", [&] { return e.typeSelector.getBounds(); } },
        { "Simplify", [&] { return e.simplifyToggle.getBounds(); } },
        { "Add sus", [&] { return e.susToggle.getBounds(); } },
        { "bars", [&] { return e.barsSelector.getBounds(); } },
        { "octaves", [&] { return e.octaveSelector.getBounds(); } },
        { "OUT", [&] { return e.outputBox.getBounds(); } },
        { "voicing", [&] { return e.voicingSelector.getBounds(); } },
        { "Smooth", [&] { return e.smoothToggle.getBounds(); } },
        { "Add bass note", [&] { return e.bassToggle.getBounds(); } },
        { "peakLedArea", [&] { return e.peakLedArea; } },
        { "synth volume", [&] { return e.synthVolumeKnob.getBounds(); } },
        { "velocity", [&] { return e.velocityKnob.getBounds(); } },
    };
    // Listed in row order. The cards are 232 wide with 12 px gaps inside 18 px margins: 18, 262,
    // 506 and 750, and 750 + 232 = 982 = 1000 - 18.
    const std::vector<R> expected {
        { 0, 0, 1000, 726 },
        { 496, 13, 76, 28 }, { 582, 13, 70, 28 }, { 662, 13, 58, 28 }, { 726, 12, 30, 30 },
        { 762, 11, 102, 32 }, { 874, 13, 62, 28 }, { 946, 13, 36, 28 },
        { 18, 64, 232, 232 }, { 262, 64, 232, 232 }, { 506, 64, 232, 232 }, { 750, 64, 232, 232 },
        { 18, 310, 476, 192 }, { 506, 310, 476, 192 }, { 18, 506, 964, 118 }, { 30, 532, 940, 82 },
        { 18, 634, 964, 82 }, { 30, 662, 940, 46 },
        { 30, 346, 124, 52 }, { 30, 406, 124, 32 }, { 30, 459, 124, 26 },
        { 170, 363, 312, 26 }, { 170, 410, 312, 26 }, { 170, 444, 132, 28 }, { 310, 444, 172, 28 },
        { 518, 363, 104, 26 }, { 636, 363, 104, 26 }, { 754, 363, 216, 26 },
        { 518, 418, 128, 26 }, { 662, 411, 158, 28 }, { 662, 443, 158, 28 },
        { 956, 407, 14, 58 }, { 890, 407, 58, 58 }, { 822, 407, 58, 58 },
    };
    // A row added without its rectangle, or the reverse, fails here instead of misaligning the
    // pairs.
    ASSERT_EQ (rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].second(), expected[i]) << rows[i].first;
    }

    EXPECT_TRUE (e.monitor.isVisible());
    EXPECT_TRUE (e.synthVolumeKnob.isVisible());
}

TEST_F (Layout, TheMonitorShowsFromAHeightOf590)
{
    struct Row
    {
        int height;
        bool monitor;
        R monitorArea;
        int cardHeight;
        R chordsArea, historyArea;
    };
    // At 520 the cards are 154 tall, chordsArea starts 14 px below them at 64 + 154 = 232, and
    // historyArea starts 4 px below the 192 px loop row, ending 10 px above the bottom. From 589
    // to 590 the monitor appears and the cards drop from 223 to 96: its 118 px plus a 10 px gap
    // come out of the cards.
    const std::vector<Row> rows {
        { 520, false, {}, 154, { 18, 232, 476, 192 }, { 18, 428, 964, 82 } },
        { 589, false, {}, 223, { 18, 301, 476, 192 }, { 18, 497, 964, 82 } },
        { 590, true, { 18, 370, 964, 118 }, 96, { 18, 174, 476, 192 }, { 18, 498, 964, 82 } },
    };

    auto& e = openEditor();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.height);
        // The editor is reused; each height is applied in turn to one panel.
        e.setSize (1000, row.height);
        EXPECT_EQ (e.monitor.isVisible(), row.monitor);
        EXPECT_EQ (e.monitorArea, row.monitorArea);
        EXPECT_EQ (e.cards[0]->getBounds(), R (18, 64, 232, row.cardHeight));
        EXPECT_EQ (e.chordsArea, row.chordsArea);
        EXPECT_EQ (e.loopArea.getHeight(), 192);
        EXPECT_EQ (e.historyArea, row.historyArea);
        if (row.monitor)
        {
            // The monitor sits inside its area: 12 px in on each side, 26 px down, and 82 px tall.
            EXPECT_EQ (e.monitor.getBounds(), R (30, 396, 940, 82));
        }
    }
}

TEST_F (Layout, CardWidthsFollowTheSeriesLength)
{
    auto& e = openEditor();

    // Segment 0 is a single-chord series, whose card takes the whole 964 px width.
    editortest::clickSegment (e.lengthSelector, 0);
    EXPECT_EQ (e.cards[0]->getBounds(), R (18, 64, 964, 232));
    EXPECT_FALSE (e.cards[1]->isVisible());

    // Eight cards: 8 × 110 + 7 × 12 = 964, so each starts 122 px after the last.
    editortest::clickSegment (e.lengthSelector, 7);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (e.cards[i]->getBounds(), R (18 + i * 122, 64, 110, 232)) << i;
    }
}

TEST_F (Layout, ALongNameShrinksEveryCardsFontButNotBelow14)
{
    auto& e = openEditor();
    auto& p = *processor;
    // The base font is 0.42 of the card width: 232 × 0.42 = 97.44.
    const float base = 232 * 0.42f;
    for (int i = 0; i < 4; ++i)
        p.series[(size_t) i] = { "C", chords::Quality::major, chords::Seventh::none, false };
    // Bumped so the next tick treats the series as new and remeasures the names.
    ++p.seriesGeneration;
    tick();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (e.cards[i]->fontSize, base) << "short names keep the base size";
    }

    // A name a little too wide: every card takes the size at which it just fits.
    const juce::String longRoot ("Gbbbbbbb");
    p.series[1].root = longRoot;
    p.series[1].seventh = chords::Seventh::flatFiveSeventh;
    ++p.seriesGeneration;
    tick();
    const auto text = e.cards[1]->text;
    const float size = e.cards[0]->fontSize;
    EXPECT_LT (size, base);
    EXPECT_GT (size, 14.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (e.cards[i]->fontSize, size) << i;
    }
    const float width = ui::stringBounds (ui::makeFont (size), text).getWidth();
    // The chosen size makes the widest name about 0.86 of the card, 199.52 px, within 1.5 px.
    EXPECT_NEAR (width, 0.86f * 232.0f, 1.5f) << text;

    // A very long name: the floor.
    p.series[2].root = juce::String::repeatedString ("b", 80);
    ++p.seriesGeneration;
    tick();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (e.cards[i]->fontSize, 14.0f) << i;
    }
}

TEST_F (Layout, InvisibleCardsKeepTheirBounds)
{
    auto& e = openEditor();
    const R third = e.cards[2]->getBounds(), fourth = e.cards[3]->getBounds();

    // Segment 1 is two chords, 476 px each: 2 × 476 + 12 = 964.
    editortest::clickSegment (e.lengthSelector, 1);
    ASSERT_FALSE (e.cards[2]->isVisible());
    EXPECT_EQ (e.cards[0]->getBounds(), R (18, 64, 476, 232));
    EXPECT_EQ (e.cards[2]->getBounds(), third);

    e.setSize (1400, 800);
    // At 1400 px the two cards are (1364 - 12) / 2 = 676 wide, and the second starts at 18 + 676 +
    // 12 = 706. The hidden cards are not laid out again.
    EXPECT_EQ (e.cards[1]->getBounds(), R (706, 64, 676, 306));
    EXPECT_EQ (e.cards[2]->getBounds(), third);
    EXPECT_EQ (e.cards[3]->getBounds(), fourth);
}
} // namespace
