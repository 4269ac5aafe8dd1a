// Cost of painting the instrument panel with the software renderer, and of one timer tick
// of a playing panel together with the painting that tick asks for. Targets: a full paint
// at the default size under 8 ms; a steady tick under 1 ms, plus its repaint.
//
// A panel that is not on screen has no peer, so its repaint calls leave no trace; the
// regions a steady playing tick dirties are taken from what the tick repaints: the
// sounding card's progress band, the meter and 2 px around it when its lit segments
// change, and the Roll key's glow 18 px around it while it fades. They are painted as the window would paint them: the
// whole editor once, clipped to their union.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ChordsEditor.h"
#include "engine/ChordsProcessor.h"
#include "tests/support/ProcessorDriver.h"
#include "ui/HardwareLookAndFeel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double mean (const std::vector<double>& values)
{
    double sum = 0.0;
    for (const auto v : values)
        sum += v;
    return sum / (double) values.size();
}

// The editor painted, with its children, into an image of its size.
double fullPaint (ChordsEditor& editor, juce::Image& target)
{
    return millisecondsOf ([&]
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, true);
    });
}

struct PaintTimes
{
    double first;   // the first paint at the size: nothing kept for its geometry yet
    double fastest; // the quickest of those, the least disturbed by the rest of the machine
    double steady;  // later paints: metal, plates, blurs and the views' pictures kept from earlier ones
};

PaintTimes fullPaints (ChordsEditor& editor, int width, int height, int runs)
{
    editor.setSize (width, height);
    editor.timerCallback();
    juce::Image target (juce::Image::ARGB, width, height, true);

    PaintTimes t;
    t.first = fullPaint (editor, target);
    fullPaint (editor, target);  // the second paint builds what is kept
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back (fullPaint (editor, target));
    t.steady = median (times);
    t.fastest = *std::min_element (times.begin(), times.end());
    return t;
}

// Where a full paint goes: the plate's own painting and each visible child's, each into an
// image of its size (median of `runs`).
void paintBreakdown (ChordsEditor& editor, int runs)
{
    auto timeOf = [runs] (const std::function<void (juce::Graphics&)>& paint, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back (millisecondsOf ([&] { juce::Graphics g (image); paint (g); }));
        return median (times);
    };

    const auto& plate = editor.plate;
    std::printf ("  the plate's own painting:     %8.3f ms\n",
                 timeOf ([&] (juce::Graphics& g) { editor.paintPlate (g); }, plate.getWidth(), plate.getHeight()));

    double cards = 0.0, others = 0.0;
    for (int i = 0; i < plate.getNumChildComponents(); ++i)
    {
        auto* child = plate.getChildComponent (i);
        if (! child->isVisible())
            continue;
        const double t = timeOf ([child] (juce::Graphics& g) { child->paintEntireComponent (g, true); },
                                 child->getWidth(), child->getHeight());
        if (dynamic_cast<ChordsEditor::ChordCard*> (child) != nullptr)
            cards += t;
        else if (child == &editor.monitor)
            std::printf ("  the monitor strip:            %8.3f ms\n", t);
        else if (child == &editor.historyTicker)
            std::printf ("  the history strip:            %8.3f ms\n", t);
        else
            others += t;
    }
    std::printf ("  the chord cards:              %8.3f ms\n", cards);
    std::printf ("  the other controls:           %8.3f ms\n", others);
}

// What a steady tick of a playing panel repaints, in the editor's coordinates.
juce::RectangleList<int> dirtyRegions (ChordsEditor& editor, bool meterChanged)
{
    juce::RectangleList<int> dirty;
    for (auto* card : editor.cards)
        if (card->isVisible() && card->active)
            dirty.add (card->progressArea() + card->getPosition());

    if (meterChanged)
        dirty.add (editor.peakLedArea.expanded (2));

    if (editor.rollGlow > 0.0f)
        dirty.add (editor.rollButton.getBounds().expanded (18));

    dirty.clipTo (editor.getLocalBounds());
    return dirty;
}
} // namespace

int main (int argc, char** argv)
{
    // --profile: nothing but full paints at the default size for a few seconds, for a profiler.
    const bool profile = argc > 1 && juce::String (argv[1]) == "--profile";
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Desktop::getInstance().setDefaultLookAndFeel (&ui::hardwareLookAndFeel());

    {
        ChordsProcessor processor;
        ProcessorDriver driver (processor, 48000.0);
        std::unique_ptr<ChordsEditor> editor (dynamic_cast<ChordsEditor*> (processor.createEditor()));

        // Playing, into the first chord: the sounding card, the status and the meter are lit.
        processor.playing.store (true);
        driver.process (512);
        driver.runFor (48000);
        for (int i = 0; i < 20; ++i)
            editor->timerCallback();

        // Warm up fonts and the wordmark at a size the measurements do not use.
        fullPaints (*editor, 1200, 800, 1);

        if (profile)
        {
            const auto t = fullPaints (*editor, 1000, 726, 400);
            std::printf ("full panel paint, 1000 x 726:  %8.3f ms (median of 400), fastest %.3f ms\n", t.steady, t.fastest);
            editor.reset();
            juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
            return 0;
        }

        const auto small = fullPaints (*editor, 1000, 726, 21);
        const auto large = fullPaints (*editor, 4096, 2400, 7);
        std::printf ("full panel paint, 1000 x 726:  %8.3f ms (median of 21, fastest %.3f); first at that size %.3f ms\n",
                     small.steady, small.fastest, small.first);
        std::printf ("full panel paint, 4096 x 2400: %8.3f ms (median of 7, fastest %.3f); first at that size %.3f ms\n",
                     large.steady, large.fastest, large.first);

        fullPaints (*editor, 1000, 726, 1);
        std::printf ("at 1000 x 726, by part:\n");
        paintBreakdown (*editor, 11);

        // Steady ticks at the default size, where the breakdown left the panel: 33 ms of audio
        // before each, as the device would run it.
        for (int i = 0; i < 20; ++i)
        {
            driver.process (1584);
            editor->timerCallback();
        }

        juce::Image target (juce::Image::ARGB, 1000, 726, true);
        std::vector<double> ticks, repaints;
        double dirtyArea = 0.0;

        for (int i = 0; i < 300; ++i)
        {
            driver.process (1584);
            const int segmentsBefore = editor->shownMeterSegments;
            ticks.push_back (millisecondsOf ([&] { editor->timerCallback(); }));

            const auto dirty = dirtyRegions (*editor, editor->shownMeterSegments != segmentsBefore);
            for (const auto& r : dirty)
                dirtyArea += (double) r.getWidth() * (double) r.getHeight();

            repaints.push_back (millisecondsOf ([&]
            {
                juce::Graphics g (target);
                g.reduceClipRegion (dirty);
                editor->paintEntireComponent (g, true);
            }));
        }

        std::printf ("steady playing tick:           %8.3f ms (mean of %d)\n", mean (ticks), (int) ticks.size());
        std::printf ("  its repaint (%.0f px^2 mean): %8.3f ms (mean)\n", dirtyArea / (double) ticks.size(), mean (repaints));
        std::printf ("  tick + repaint:              %8.3f ms\n", mean (ticks) + mean (repaints));

        editor.reset();
    }

    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    return 0;
}
