// The painted panel behind the controls: metal, wordmark, title and status, the section
// plates, the glows under lit keys and sounding cards, the control labels and the meter.
// Every position comes from the bounds that resized set.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../ui/BrushedMetal.h"
#include "../ui/Colours.h"
#include "../ui/Fonts.h"
#include "../ui/HardwarePrimitives.h"
#include "../ui/KeptBlurs.h"
#include "../ui/Wordmark.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
juce::Colour segmentColour (int i)
{
    return i < 9 ? ui::colors::playing : (i < 11 ? ui::colors::amber : ui::colors::red);
}

// Labels sit just above their control, from its left edge, and may be wider than it.
void controlLabel (juce::Graphics& g, const juce::Component& control, const juce::String& text, float alpha)
{
    const auto b = control.getBounds();
    const juce::Rectangle<float> box ((float) b.getX(), (float) b.getY() - 17.0f,
                                      (float) juce::jmax (b.getWidth(), 150), 14.0f);
    ui::hw::shadowedText (g, text, box, juce::Justification::centredLeft, ui::hw::labelText.withAlpha (alpha),
                          juce::Colours::black.withAlpha (0.8f * alpha));
}

// A knob's name, centred under it.
void knobLabel (juce::Graphics& g, const juce::Component& knob, const juce::String& text)
{
    const auto b = knob.getBounds();
    ui::hw::shadowedText (g, text, { (float) b.getX() - 12.0f, (float) b.getBottom(), (float) b.getWidth() + 24.0f, 13.0f },
                          juce::Justification::centred, ui::hw::labelText);
}

// The output meter: twelve segments from the bottom, green, then amber, red at the top;
// `level` is 0..1.
void paintMeter (juce::Graphics& g, juce::Rectangle<float> area, float level)
{
    g.setColour (ui::hw::meterWell);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (ui::hw::rimShadow);
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

    const float x = area.getX() + 3.0f, y = area.getY() + 3.0f;
    const float w = juce::jmax (area.getWidth() - 6.0f, 0.0f), h = juce::jmax (area.getHeight() - 6.0f, 0.0f);
    const float bottom = y + h;
    const float s = (h - 22.0f) / 12.0f;
    const int lit = ChordsEditor::litMeterSegments (level);

    for (int i = 0; i < 12; ++i)
    {
        g.setColour (i < lit ? segmentColour (i) : ui::hw::segmentOff);
        g.fillRoundedRectangle ({ x, bottom - (float) (i + 1) * s - 2.0f * (float) i, w, s }, 1.0f);
    }
}

constexpr float panelCorner = 16.0f;
// Nothing of the wordmark, title or status reaches this far down.
constexpr int topBarInk = 50;

// The metal and the section plates change only with the geometry, yet cost more than the
// rest of the panel together; they are kept in an image and blitted. Every pixel taken
// from it is opaque, so the image has no alpha: a quarter less memory, a plain copy into the
// window's own RGB picture, and the same colours painted. The blit must give exactly the
// pixels that painting them would, so it is used only where that holds:
// - the software renderer at one device pixel per unit, where blitting an opaque pixel
//   copies it and every fill over an opaque pixel depends on nothing beneath it;
// - outside the panel's four rounded corners, the one place the metal is not opaque
//   (those are painted directly, clipped to the corners);
// - while no plate reaches the top bar, a corner or another plate, so that drawing the
//   plates before the wordmark, title and status (and the note names before the HISTORY
//   plate) changes nothing.
// The cache is built on the second paint of the whole panel at the same geometry: a window
// being dragged through sizes paints each size once and never pays for a cache it would
// not reuse.
struct Backdrop
{
    int width = 0, height = 0;
    juce::Rectangle<int> sections[4];  // CHORDS, LOOP, MONITOR (empty when not shown), HISTORY

    bool operator== (const Backdrop& o) const
    {
        return width == o.width && height == o.height && std::equal (std::begin (sections), std::end (sections),
                                                                     std::begin (o.sections));
    }
};

const char* const sectionNames[4] = { "CHORDS", "LOOP", "MONITOR", "HISTORY" };

juce::RectangleList<int> panelCorners (int w, int h)
{
    const int c = (int) panelCorner;
    juce::RectangleList<int> corners;
    corners.add ({ 0, 0, c, c });
    corners.add ({ w - c, 0, c, c });
    corners.add ({ 0, h - c, c, c });
    corners.add ({ w - c, h - c, c, c });
    return corners;
}

void paintMetal (juce::Graphics& g, int w, int h)
{
    ui::hw::brushedMetal (g, { 0.0f, 0.0f, (float) w, (float) h }, panelCorner, false);
}

// The four plates in order; `afterMonitor` runs right after the MONITOR plate, when it is shown.
void paintPlates (juce::Graphics& g, const Backdrop& b, const std::function<void()>& afterMonitor = {})
{
    for (int i = 0; i < 4; ++i)
    {
        if (i == 2 && b.sections[i].isEmpty())
            continue;
        ui::hw::plate (g, b.sections[i], sectionNames[i], ui::hw::clear, 0.0f);
        if (i == 2 && afterMonitor)
            afterMonitor();
    }
}

bool cacheable (juce::Graphics& g, const Backdrop& b)
{
    if (! ui::kept::copiesExactly (g))
        return false;

    if (b.width < 2 * (int) panelCorner || b.height < 2 * (int) panelCorner)
        return false;

    const auto corners = panelCorners (b.width, b.height);
    for (int i = 0; i < 4; ++i)
    {
        const auto& section = b.sections[i];
        if (section.isEmpty())
            continue;
        if (section.getY() < topBarInk || corners.intersects (section))
            return false;
        for (int j = i + 1; j < 4; ++j)
            if (section.intersects (b.sections[j]))
                return false;
    }

    return true;
}

// Paints the metal, and the plates with it when they come from the cache; returns whether
// the plates were painted.
bool paintBackdrop (juce::Graphics& g, const Backdrop& b)
{
    static Backdrop cachedFor, seenLast;
    static juce::Image cache;

    if (! cacheable (g, b))
    {
        paintMetal (g, b.width, b.height);
        return false;
    }

    if (! (cache.isValid() && cachedFor == b))
    {
        // Only a second paint of the whole panel at this geometry builds the cache: the
        // small repaints of the timer (the meter, a card) while a window is being dragged
        // through sizes must not build one at every size.
        const bool wholePanel = g.getClipBounds().contains (juce::Rectangle<int> (b.width, b.height));
        if (! (seenLast == b) || ! wholePanel)
        {
            if (wholePanel)
                seenLast = b;
            paintMetal (g, b.width, b.height);
            return false;
        }

        cache = juce::Image (juce::Image::RGB, b.width, b.height, true);
        juce::Graphics cg (cache);
        paintMetal (cg, b.width, b.height);
        paintPlates (cg, b);
        cachedFor = b;
    }

    const auto corners = panelCorners (b.width, b.height);
    {
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (corners))
            paintMetal (g, b.width, b.height);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        for (const auto& corner : corners)
            g.excludeClipRegion (corner);
        g.drawImageAt (cache, 0, 0);
    }
    return true;
}

// The note names of the chord being heard, after the MONITOR plate's label.
void paintNoteNames (juce::Graphics& g, ChordsProcessor& p, juce::Rectangle<int> monitorArea)
{
    const int index = p.displayChordIndex.load();
    if (! p.playing.load() || index < 0)
        return;

    const auto& list = (p.swapPending.load() && ! p.seriesBeforeRoll.empty()) ? p.seriesBeforeRoll : p.series;
    if (index >= (int) list.size())
        return;

    const auto names = chords::toneNames (list[(size_t) index]);
    const auto colour = ui::colors::purple.brighter (0.55f);

    const auto font = ui::makeFont (12.5f);
    g.setFont (font);
    const float m = ui::stringBounds (ui::makeFont (15.5f), "MONITOR").getWidth();
    const auto band = ChordsEditor::noteNamesBand (monitorArea);
    float x = (float) band.getX() + 22.0f + m + 22.0f;

    for (int i = 0; i < names.size(); ++i)
    {
        const float t = ui::stringBounds (font, names[i]).getWidth();
        const juce::Rectangle<int> box ((int) x, band.getY() + 7, (int) (t + 11.0f), 18);
        ui::hw::shadowedText (g, names[i], box.toFloat(), juce::Justification::centred, colour);
        x += t + 11.0f;
    }
}
} // namespace

juce::Rectangle<int> ChordsEditor::noteNamesBand (juce::Rectangle<int> monitorArea)
{
    // The names' boxes lie 7 px down, 18 px high; their shadow a pixel lower.
    return monitorArea.withHeight (28);
}

ChordsEditor::PlateView::PlateView (ChordsEditor& owner) : editor (owner) {}
ChordsEditor::PlateView::~PlateView() = default;

void ChordsEditor::PlateView::paint (juce::Graphics& g)
{
    editor.paintPlate (g);
}

void ChordsEditor::paintPlate (juce::Graphics& g)
{
    const int W = plate.getWidth(), H = plate.getHeight();

    Backdrop backdrop { W, H, { chordsArea, loopArea, monitor.isVisible() ? monitorArea : juce::Rectangle<int>(), historyArea } };
    const bool platesDone = paintBackdrop (g, backdrop);

    if (g.clipRegionIntersects ({ 0, 0, W, topBarInk }))
    {
        ui::drawWordmark (g, logo, { 20, 11, 87, 34 });
        paintTitleAndStatus (g);
    }

    const auto noteNames = [this, &g]
    {
        if (monitor.isVisible() && ! monitor.hidden)
            paintNoteNames (g, processor, monitorArea);
    };

    if (platesDone)
        noteNames();
    else
        paintPlates (g, backdrop, noteNames);

    paintGlows (g);
    paintLabels (g);

    // The output meter, when it has room.
    if (peakLedArea.getWidth() >= 1 && peakLedArea.getHeight() >= 1)
    {
        // A NaN peak would light nothing and never decay: take it as silence.
        peakLevel = peakLevel >= 0.0f ? juce::jmin (peakLevel, 1.0f) : 0.0f;
        if (g.clipRegionIntersects (peakLedArea))
            paintMeter (g, peakLedArea.toFloat(), peakLevel);
    }
}

int ChordsEditor::litMeterSegments (float level)
{
    return (int) std::ceil ((level >= 0.0f ? juce::jmin (level, 1.0f) : 0.0f) * 12.0f);
}

void ChordsEditor::paintTitleAndStatus (juce::Graphics& g)
{
    // Title and status share the top bar left of the transport key.
    const int W = plate.getWidth();
    const int titleRight = transportButton.getX();
    const bool showTitle = W >= 561 && titleRight >= 281;
    if (showTitle)
    {
        g.setFont (ui::makeFont (14.0f));
        ui::hw::shadowedText (g, "Tarvolin", { 118.0f, 14.0f, 150.0f, 28.0f }, juce::Justification::centredLeft,
                              ui::hw::titleText);
    }
    const int statusX = showTitle ? 254 : 118;

    const bool playing = processor.playing.load();
    const bool switching = playing && processor.swapPending.load();

    if (titleRight > statusX + 14)
        ui::hw::ledDot (g, { (float) statusX + 5.0f, 28.0f }, playing ? 1.0f : 0.0f,
                        switching ? ui::colors::cyan : ui::colors::playing, 10.0f);

    if (W >= 641 && titleRight > statusX + 112)
    {
        g.setFont (ui::makeFont (11.0f));
        ui::hw::shadowedText (g, switching ? "SWITCHING" : (playing ? "PLAYING" : "STOPPED"),
                              { (float) statusX + 16.0f, 14.0f, 90.0f, 28.0f }, juce::Justification::centredLeft,
                              switching ? ui::colors::cyan : (playing ? ui::hw::playingWord : ui::hw::stoppedWord));
    }
}

void ChordsEditor::paintGlows (juce::Graphics& g)
{
    // Glows under the lit keys and the sounding or waiting cards.
    ui::hw::keyBloom (g, rollButton, ui::colors::cyan, ui::hw::litAmount (rollButton), 4.0f);
    ui::hw::keyBloom (g, autoButton, ui::colors::cyan, ui::hw::litAmount (autoButton), 4.0f);
    ui::hw::keyBloom (g, freezeButton, ui::colors::ice, ui::hw::litAmount (freezeButton), 4.0f);
    ui::hw::keyBloom (g, clickButton, ui::hw::clickAccent, ui::hw::litAmount (clickButton), 4.0f);
    ui::hw::keyBloom (g, transportButton, ui::colors::playing, transportButton.getToggleState() ? 1.0f : 0.0f, 4.0f);

    for (auto* card : cards)
        if (card->isVisible() && (card->active || card->pending))
            ui::hw::keyBloom (g, *card, card->pending ? ui::colors::cyan : ui::colors::purple, 0.8f, 10.0f);
}

void ChordsEditor::paintLabels (juce::Graphics& g)
{
    g.setFont (ui::makeFont (11.0f));
    controlLabel (g, lengthSelector, "NUMBER OF CHORDS", 1.0f);
    controlLabel (g, typeSelector, "CHORD TYPE", 1.0f);
    controlLabel (g, autoLoopsSelector, juce::String::fromUTF8 ("EVERY \xc2\xb7 LOOPS"),
                  processor.autoRoll.load() ? 1.0f : 0.35f);
    controlLabel (g, barsSelector, "BARS", 1.0f);
    controlLabel (g, octaveSelector, "OCTAVE", 1.0f);
    controlLabel (g, outputBox, "OUT", 1.0f);
    controlLabel (g, voicingSelector, "VOICING", 1.0f);

    knobLabel (g, velocityKnob, "VELOCITY");
    if (processor.builtInSound.load())
        knobLabel (g, synthVolumeKnob, "LEVEL");
}
