// The painted panel behind the controls: metal, wordmark, title and status, the section
// plates, the glows under lit keys and sounding cards, the control labels and the meter.
// Every position comes from the bounds that resized set.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../ui/BrushedMetal.h"
#include "../ui/Colours.h"
#include "../ui/Fonts.h"
#include "../ui/HardwarePrimitives.h"
#include "../ui/Wordmark.h"

#include <cmath>
#include <functional>

namespace
{
// The panel's own text and meter colours, beside the palette.
const juce::Colour textShadow { 0xcc000000u };
const juce::Colour titleColour { 0xff9297a8u };
const juce::Colour playingWord { 0xff9fe6b6u };
const juce::Colour stoppedWord { 0xff7f8496u };
const juce::Colour labelColour { 0xff868ba0u };
const juce::Colour clickGlow { 0xffc8ccd8u };
const juce::Colour meterWell { 0xff0a0b0du };
const juce::Colour meterRim { 0x99000000u };
const juce::Colour segmentOff { 0xff1e2733u };

// Panel text is set twice: a dark copy one pixel right and down, then the text itself.
void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour shadow, juce::Colour colour)
{
    g.setColour (shadow);
    g.drawText (text, area.translated (1.0f, 1.0f), justification, true);
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}

juce::Colour segmentColour (int i)
{
    return i < 9 ? ui::colors::playing : (i < 11 ? ui::colors::amber : ui::colors::red);
}
} // namespace

ChordsEditor::PlateView::PlateView (ChordsEditor& owner) : editor (owner) {}
ChordsEditor::PlateView::~PlateView() = default;

void ChordsEditor::PlateView::paint (juce::Graphics& g)
{
    editor.paintPlate (g);
}

void ChordsEditor::paintPlate (juce::Graphics& g)
{
    auto& p = processor;
    const int W = plate.getWidth(), H = plate.getHeight();

    ui::hw::brushedMetal (g, { 0.0f, 0.0f, (float) W, (float) H }, 16.0f, false);
    ui::drawWordmark (g, logo, { 20, 11, 87, 34 });

    // Title and status share the top bar left of the transport key.
    const int titleRight = transportButton.getX();
    const bool showTitle = W >= 561 && titleRight >= 281;
    if (showTitle)
    {
        g.setFont (ui::makeFont (14.0f));
        shadowedText (g, "Tarvolin", { 118.0f, 14.0f, 150.0f, 28.0f }, juce::Justification::centredLeft,
                      textShadow, titleColour);
    }
    const int statusX = showTitle ? 254 : 118;

    const bool playing = p.playing.load();
    const bool switching = playing && p.swapPending.load();

    if (titleRight > statusX + 14)
        ui::hw::ledDot (g, { (float) statusX + 5.0f, 28.0f }, playing ? 1.0f : 0.0f,
                        switching ? ui::colors::cyan : ui::colors::playing, 10.0f);

    if (W >= 641 && titleRight > statusX + 112)
    {
        g.setFont (ui::makeFont (11.0f));
        shadowedText (g, switching ? "SWITCHING" : (playing ? "PLAYING" : "STOPPED"),
                      { (float) statusX + 16.0f, 14.0f, 90.0f, 28.0f }, juce::Justification::centredLeft,
                      textShadow, switching ? ui::colors::cyan : (playing ? playingWord : stoppedWord));
    }

    // The note names of the chord being heard, after the MONITOR plate's label.
    auto paintNoteNames = [&]
    {
        const int index = p.displayChordIndex.load();
        if (! p.playing.load() || index < 0)
            return;

        const auto& list = (p.swapPending.load() && ! p.seriesBeforeRoll.empty()) ? p.seriesBeforeRoll : p.series;
        if (index >= (int) list.size())
            return;

        const auto names = chords::toneNames (list[(size_t) index]);
        const std::function<juce::Colour (int)> colour = [] (int) { return ui::colors::purple.brighter (0.55f); };

        const auto font = ui::makeFont (12.5f);
        g.setFont (font);
        const float m = ui::stringBounds (ui::makeFont (15.5f), "MONITOR").getWidth();
        float x = (float) monitorArea.getX() + 22.0f + m + 22.0f;

        for (int i = 0; i < names.size(); ++i)
        {
            const float t = ui::stringBounds (font, names[i]).getWidth();
            const juce::Rectangle<int> box ((int) x, monitorArea.getY() + 7, (int) (t + 11.0f), 18);
            shadowedText (g, names[i], box.toFloat(), juce::Justification::centred, textShadow, colour (i));
            x += t + 11.0f;
        }
    };

    const auto noAccent = juce::Colours::transparentBlack;
    ui::hw::plate (g, chordsArea, "CHORDS", noAccent, 0.0f);
    ui::hw::plate (g, loopArea, "LOOP", noAccent, 0.0f);
    if (monitor.isVisible())
    {
        ui::hw::plate (g, monitorArea, "MONITOR", noAccent, 0.0f);
        if (! monitor.hidden)
            paintNoteNames();
    }
    ui::hw::plate (g, historyArea, "HISTORY", noAccent, 0.0f);

    // Glows under the lit keys and the sounding or waiting cards.
    ui::hw::keyBloom (g, rollButton, ui::colors::cyan, ui::hw::litAmount (rollButton), 4.0f);
    ui::hw::keyBloom (g, autoButton, ui::colors::cyan, ui::hw::litAmount (autoButton), 4.0f);
    ui::hw::keyBloom (g, freezeButton, ui::colors::ice, ui::hw::litAmount (freezeButton), 4.0f);
    ui::hw::keyBloom (g, clickButton, clickGlow, ui::hw::litAmount (clickButton), 4.0f);
    ui::hw::keyBloom (g, transportButton, ui::colors::playing, transportButton.getToggleState() ? 1.0f : 0.0f, 4.0f);

    for (auto* card : cards)
        if (card->isVisible() && (card->active || card->pending))
            ui::hw::keyBloom (g, *card, card->pending ? ui::colors::cyan : ui::colors::purple, 0.8f, 10.0f);

    // Labels sit just above their control, from its left edge, and may be wider than it.
    auto label = [&g] (const juce::Component& control, const juce::String& text, float alpha)
    {
        const auto b = control.getBounds();
        const juce::Rectangle<float> box ((float) b.getX(), (float) b.getY() - 17.0f,
                                          (float) juce::jmax (b.getWidth(), 150), 14.0f);
        shadowedText (g, text, box, juce::Justification::centredLeft,
                      juce::Colours::black.withAlpha (0.8f * alpha), labelColour.withAlpha (alpha));
    };

    g.setFont (ui::makeFont (11.0f));
    label (lengthSelector, "NUMBER OF CHORDS", 1.0f);
    label (typeSelector, "CHORD TYPE", 1.0f);
    label (autoLoopsSelector, juce::String::fromUTF8 ("EVERY \xc2\xb7 LOOPS"), p.autoRoll.load() ? 1.0f : 0.35f);
    label (barsSelector, "BARS", 1.0f);
    label (octaveSelector, "OCTAVE", 1.0f);
    label (outputBox, "OUT", 1.0f);
    label (voicingSelector, "VOICING", 1.0f);

    auto knobLabel = [&g] (const juce::Component& knob, const juce::String& text)
    {
        const auto b = knob.getBounds();
        shadowedText (g, text, { (float) b.getX() - 12.0f, (float) b.getBottom(), (float) b.getWidth() + 24.0f, 13.0f },
                      juce::Justification::centred, textShadow, labelColour);
    };

    knobLabel (velocityKnob, "VELOCITY");
    if (p.builtInSound.load())
        knobLabel (synthVolumeKnob, "LEVEL");

    // The output meter: twelve segments from the bottom, green, then amber, red at the top.
    if (peakLedArea.getWidth() >= 1 && peakLedArea.getHeight() >= 1)
    {
        // A NaN peak would light nothing and never decay: take it as silence.
        const float level = peakLevel >= 0.0f ? juce::jmin (peakLevel, 1.0f) : 0.0f;
        peakLevel = level;

        const auto area = peakLedArea.toFloat();
        g.setColour (meterWell);
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (meterRim);
        g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

        const float x = area.getX() + 3.0f, y = area.getY() + 3.0f;
        const float w = juce::jmax (area.getWidth() - 6.0f, 0.0f), h = juce::jmax (area.getHeight() - 6.0f, 0.0f);
        const float bottom = y + h;
        const float s = (h - 22.0f) / 12.0f;
        const int lit = (int) std::ceil (level * 12.0f);

        for (int i = 0; i < 12; ++i)
        {
            g.setColour (i < lit ? segmentColour (i) : segmentOff);
            g.fillRoundedRectangle ({ x, bottom - (float) (i + 1) * s - 2.0f * (float) i, w, s }, 1.0f);
        }
    }
}
