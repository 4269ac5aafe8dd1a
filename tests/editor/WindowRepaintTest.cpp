// What a window shows after the ticks repainted only what changed is what a fresh paint
// of the whole panel shows: nothing the panel paints goes stale on screen.
#include "EditorFixture.h"

#include "tests/ui/PaintedWindow.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using editortest::PanelTest;
using WindowRepaint = PanelTest;

TEST_F (WindowRepaint, EveryTickLeavesTheWindowAsAFreshPaintWouldShowIt)
{
    auto& e = openHandTickedEditor();
    auto& p = *processor;
    p.bpm = 300.0f;
    uitest::PaintedWindow window (e);

    // A glow's faint tail can reach a pixel past the margin its repaint covers, and a blur
    // cut by a repaint's edge can round a level differently: neither is anything one sees.
    constexpr int tolerance = 2;

    const auto tickAndCompare = [&] (const char* what)
    {
        tick();
        window.paintRepaints();
        const auto d = uitest::differenceOf (window.shown(), window.freshPaint(), tolerance);
        EXPECT_EQ (d.pixels, 0) << what << ": stale pixels within " << d.bounds.toString();
    };

    const auto untilChordChange = [&]
    {
        const int before = p.displayChordIndex.load();
        ASSERT_TRUE (runUntil ([&] { return p.displayChordIndex.load() != before; }));
    };

    tickAndCompare ("stopped");
    startPlaying();
    tickAndCompare ("started");
    driver->runFor (4096);
    tickAndCompare ("playing");
    untilChordChange();
    tickAndCompare ("the next chord");

    e.keyPressed (juce::KeyPress ('e', {}, 'e'));
    tickAndCompare ("ear workout");
    e.revealCard (p.displayChordIndex.load());
    tickAndCompare ("the sounding card revealed");
    untilChordChange();
    tickAndCompare ("the next chord, hidden");
    e.keyPressed (juce::KeyPress ('e', {}, 'e'));
    tickAndCompare ("ear workout ended");

    e.keyPressed (juce::KeyPress ('r', {}, 'r'));
    tickAndCompare ("a roll waiting");
    untilChordChange();
    tickAndCompare ("the roll taken");

    e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    driver->process (512);
    tickAndCompare ("stopped again");
}
} // namespace
