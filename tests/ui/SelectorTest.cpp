/*
 * Drives SegmentedSelector with synthetic mouse presses and hand-run animator ticks, and checks
 * what it reports through onChange, its selection and mask, the per-segment highlight amounts and
 * what it paints. The Selector helper gives every segment 100 px of width, so a click's x picks
 * its segment directly. The last block builds a gallery picture of several selector states, each
 * painted through gallery::paintComponent.
 */
#include <gtest/gtest.h>

#include "Gallery.h"
#include "UiTestSupport.h"
#include "ui/BrushedMetal.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/SegmentedSelector.h"

namespace
{
// A single left-button press at `at` in c's coordinates, with c as both the event and the
// originating component; it is handed straight to mouseDown rather than dispatched by the desktop.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at.toFloat(), now, 1, false);
}

// A selector of `n` segments, 100 px each, 30 px high, that logs what it reports.
struct Selector
{
    // Labels run "1" to "n"; with n × 100 px of width, segment i covers x from 100i to 100i + 99.
    explicit Selector (int n, juce::Colour accent = ui::colors::text)
        : selector ([n] { juce::StringArray s; for (int i = 0; i < n; ++i) s.add (juce::String (i + 1)); return s; }(),
                    accent)
    {
        selector.setBounds (0, 0, n * 100, 30);
        // The handler captures this, so a Selector must stay where it was built; copying or moving
        // it would leave the handler pointing at the old object.
        selector.onChange = [this] (int v) { reported.push_back (v); };
    }

    void click (int x) { selector.mouseDown (pressAt (selector, { x, 15 })); }

    // Runs the animator's ticks by hand; returns how many it took to stop.
    int settle()
    {
        int ticks = 0;
        // The cap of 100 keeps an animation that never stops from hanging the test; reaching it
        // returns 100.
        while (selector.getAnimator().isTimerRunning() && ticks < 100)
        {
            selector.getAnimator().timerCallback();
            ++ticks;
        }
        return ticks;
    }

    ui::SegmentedSelector selector;
    std::vector<int> reported;
};
} // namespace

TEST (SegmentedSelector, SingleModeClicks)
{
    Selector s (3);
    s.selector.setSelected (0);

    // Clicking the already selected segment reports nothing and starts no animation.
    s.click (50);  // the selected segment
    EXPECT_TRUE (s.reported.empty());
    EXPECT_FALSE (s.selector.getAnimator().isTimerRunning());

    s.click (150);
    EXPECT_EQ (s.reported, std::vector<int> { 1 });
    EXPECT_EQ (s.selector.getSelected(), 1);
    EXPECT_TRUE (s.selector.getAnimator().isTimerRunning());

    // x 300 lies just past the last segment's 200 to 299 and still picks segment 2, and x −20
    // picks segment 0, so clicks outside clamp to the nearest segment.
    s.click (300);  // the very right edge
    s.click (-20);
    EXPECT_EQ (s.reported, (std::vector<int> { 1, 2, 0 }));
}

TEST (SegmentedSelector, SettersClampAndNeverReport)
{
    Selector s (3);
    // Out-of-range selections clamp: −3 to 0 and 99 to 2, with nothing reported.
    s.selector.setSelected (-3);
    EXPECT_EQ (s.selector.getSelected(), 0);
    s.selector.setSelected (99);
    EXPECT_EQ (s.selector.getSelected(), 2);
    s.selector.setMultiSelect (true, false);
    s.selector.setMask (5);
    EXPECT_EQ (s.selector.getMask(), 5);
    EXPECT_TRUE (s.reported.empty());
}

TEST (SegmentedSelector, MultiSelectClicks)
{
    // Bit i of a mask stands for segment i. Mask 3 with a click on segment 0 turns it off, leaving
    // 2; mask 2 with the same click gives 3. Clicking segment 1 when it is the only one lit keeps
    // 2 unless empty is allowed, which gives 0.
    const struct { bool allowEmpty; int mask; int clickX; std::vector<int> reported; int after; } cases[] = {
        { false, 2, 150, {},    2 },  // the only lit segment stays lit
        { false, 3, 50,  { 2 }, 2 },
        { false, 2, 50,  { 3 }, 3 },
        { true,  2, 150, { 0 }, 0 },  // allowed to go empty
        { true,  0, 250, { 4 }, 4 },
    };

    for (const auto& c : cases)
    {
        Selector s (3);
        s.selector.setMultiSelect (true, c.allowEmpty);
        s.selector.setMask (c.mask);
        s.click (c.clickX);
        EXPECT_EQ (s.reported, c.reported) << c.mask << " click " << c.clickX;
        EXPECT_EQ (s.selector.getMask(), c.after);
    }
}

TEST (SegmentedSelector, DisabledSelectorsIgnoreClicksButStillShowTheirSelection)
{
    juce::Component parent;
    Selector inParent (3), alone (3), reference (3);
    parent.addAndMakeVisible (inParent.selector);

    // All three selectors start on segment 1.
    for (auto* s : { &inParent, &alone, &reference })
    {
        s->selector.setSelected (1);
    }

    // inParent is disabled only through its parent, alone is disabled directly.
    parent.setEnabled (false);
    alone.selector.setEnabled (false);

    for (auto* s : { &inParent, &alone })
    {
        // x 250 is segment 2, so a click that got through would change the selection.
        s->click (250);
        EXPECT_TRUE (s->reported.empty());
        EXPECT_EQ (s->selector.getSelected(), 1);
    }

    uitest::ScopedHardwareLook look;
    auto paint = [] (ui::SegmentedSelector& sel) { return uitest::render (300, 30, [&] (juce::Graphics& g) { sel.paint (g); }); };
    // Both disabled selectors must paint exactly as the enabled reference does.
    EXPECT_TRUE (uitest::sameImage (paint (alone.selector), paint (reference.selector)));
    EXPECT_TRUE (uitest::sameImage (paint (inParent.selector), paint (reference.selector)));
}

TEST (SegmentedSelector, FirstSetJumpsThenLaterSetsEase)
{
    Selector s (3);
    // Before any selection is set, segment 0 is fully lit.
    EXPECT_EQ (s.selector.getAmounts(), (std::vector<float> { 1, 0, 0 }));

    s.selector.setSelected (2);
    // The first set jumps straight to the new segment with no animation.
    EXPECT_EQ (s.selector.getAmounts(), (std::vector<float> { 0, 0, 1 }));
    EXPECT_FALSE (s.selector.getAnimator().isTimerRunning());

    s.selector.setSelected (0);
    ASSERT_TRUE (s.selector.getAnimator().isTimerRunning());

    auto& animator = s.selector.getAnimator();
    const auto& a = s.selector.getAmounts();

    animator.timerCallback();
    // Each tick moves a highlight 40% of the way still left: segment 0 goes 0 → 0.4 → 0.64 while
    // segment 2 goes 1 → 0.6 → 0.36.
    EXPECT_NEAR (a[0], 0.4f, 1e-6f);
    EXPECT_NEAR (a[2], 0.6f, 1e-6f);
    animator.timerCallback();
    EXPECT_NEAR (a[0], 0.64f, 1e-6f);
    EXPECT_NEAR (a[2], 0.36f, 1e-6f);

    for (int tick = 3; tick < 10; ++tick)
    {
        animator.timerCallback();
        EXPECT_TRUE (animator.isTimerRunning()) << tick;
        EXPECT_LT (a[0], 1.0f) << tick;
    }

    // After nine ticks segment 0 is at 1 − 0.6⁹ ≈ 0.99; the tenth tick sets exact values and stops
    // the timer.
    animator.timerCallback();  // the tenth
    EXPECT_EQ (a[0], 1.0f);
    EXPECT_EQ (a[2], 0.0f);
    EXPECT_FALSE (animator.isTimerRunning());
}

TEST (SegmentedSelector, SwitchingToMultiSelectMovesTheHighlightsToTheMask)
{
    Selector s (3);
    s.selector.setMultiSelect (true, false);
    s.selector.setMask (6);
    // After switching to multi-select, mask 6 (segments 1 and 2) is shown at once.
    EXPECT_EQ (s.selector.getAmounts(), (std::vector<float> { 0, 1, 1 }));

    s.click (50);
    // Clicking segment 0 adds bit 0 to mask 6, reporting 7; the highlight then eases in over
    // several ticks.
    EXPECT_EQ (s.reported, std::vector<int> { 7 });
    EXPECT_GT (s.settle(), 1);
    EXPECT_EQ (s.selector.getAmounts(), (std::vector<float> { 1, 1, 1 }));
}

TEST (SegmentedSelector, TooltipsBySegment)
{
    Selector s (4);
    // With no tooltips, every segment's tooltip is empty.
    EXPECT_EQ (s.selector.tooltipAt ({ 150, 10 }), "");

    s.selector.tooltips = { "first", "second" };
    // Two tooltips for four segments: segments 2 and 3 take the last one, and x 400, at the right
    // edge, clamps to segment 3.
    const std::pair<int, const char*> cases[] = { { 0, "first" }, { 99, "first" }, { 100, "second" },
                                                  { 250, "second" }, { 399, "second" }, { 400, "second" } };
    for (const auto& [x, tip] : cases)
        EXPECT_EQ (s.selector.tooltipAt ({ x, 10 }), tip) << x;

    // Vertical segments stack along y, 100 px each in the 400 px height.
    s.selector.vertical = true;
    s.selector.setBounds (0, 0, 30, 400);
    EXPECT_EQ (s.selector.tooltipAt ({ 10, 50 }), "first");
    EXPECT_EQ (s.selector.tooltipAt ({ 10, 150 }), "second");
}

TEST (SegmentedSelector, PaintsUpperCaseLabelsAndGlowsOnlyForBrightAccents)
{
    uitest::ScopedHardwareLook look;
    const juce::StringArray items { "close", "open" };

    // A light accent glows; the dark accent does not.
    for (const auto& [accent, glows] : { std::pair { ui::colors::text, true }, std::pair { juce::Colour (0xff303040), false } })
    {
        ui::SegmentedSelector sel (items, accent);
        sel.setBounds (0, 0, 200, 30);
        sel.setSelected (1);

        const uitest::Recording r (200, 30, [&] (juce::Graphics& g) { sel.paint (g); });

        auto expected = uitest::glyphNumbers (ui::makeFont (12.0f), "CLOSE");
        const auto open = uitest::glyphNumbers (ui::makeFont (12.0f), "OPEN");
        expected.insert (expected.end(), open.begin(), open.end());
        // The labels are drawn in upper case at 12 pt: the logged glyphs must be those of "CLOSE"
        // followed by "OPEN".
        EXPECT_EQ (uitest::glyphNumbers (r.log->glyphs), expected);
        // The glow shows as images logged by the recording.
        EXPECT_EQ (! r.log->images.empty(), glows) << accent.toDisplayString (true);
    }
}

namespace
{
// A 760 by 250 picture of six selectors in different states on brushed metal, for viewing rather
// than asserting.
const gallery::Image selectors ("selectors", 760, 250, [] (juce::Graphics& g)
{
    g.fillAll (ui::colors::background);
    ui::hw::brushedMetal (g, { 4, 4, 752, 242 }, 16, false);

    juce::Component parent;
    parent.setBounds (0, 0, 760, 250);

    ui::SegmentedSelector length ({ "1", "2", "3", "4", "5", "6", "7", "8" }, ui::colors::text);
    length.setBounds (24, 24, 712, 34);
    length.setSelected (3);

    ui::SegmentedSelector type ({ "triads", "7ths", "9ths" }, ui::colors::purple);
    type.setBounds (24, 76, 340, 34);
    type.setSelected (1);

    // Mid-swing from "close" to "open".
    ui::SegmentedSelector voicing ({ "close", "open" }, ui::colors::text);
    voicing.setBounds (396, 76, 340, 34);
    // The first set jumps, the second starts easing; one tick and a stopped timer freeze the
    // highlights at 0.6 and 0.4.
    voicing.setSelected (0);
    voicing.setSelected (1);
    voicing.getAnimator().timerCallback();
    voicing.getAnimator().stopTimer();

    ui::SegmentedSelector octaves ({ "2", "3", "4" }, ui::colors::cyan);
    octaves.setBounds (24, 128, 340, 34);
    octaves.setMultiSelect (true, false);
    octaves.setMask (5);
    // The animator is stopped so the picture shows the state reached now, with no tick pending.
    octaves.getAnimator().stopTimer();

    ui::SegmentedSelector dark ({ "1", "2", "4" }, juce::Colour (0xff303040));
    dark.setBounds (396, 128, 340, 34);
    dark.setSelected (2);

    ui::SegmentedSelector disabled ({ "1", "2", "4" }, ui::colors::amber);
    disabled.setBounds (24, 180, 340, 34);
    disabled.setSelected (0);
    disabled.setEnabled (false);

    for (auto* s : { &length, &type, &voicing, &octaves, &dark, &disabled })
    {
        // Each is given the parent before painting, with the same size and placement as in a
        // window.
        parent.addAndMakeVisible (s);
        gallery::paintComponent (g, *s);
    }
});
} // namespace
