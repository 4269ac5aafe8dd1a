// The panel learns of every change by polling the processor every 33 ms; refresh pushes
// the processor's settings and series into the controls and cards. Every write here is
// silent (no notification, setSelected/setMask), so polling never runs an action.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../engine/OutputRouting.h"
#include "../ui/HardwarePrimitives.h"
#include "MidiOutputList.h"

#include <cmath>

namespace
{
// The top band holding the status LED and word.
juce::Rectangle<int> statusBand (const juce::Component& plate)
{
    return { 0, 0, plate.getWidth(), juce::jmin (plate.getHeight(), 56) };
}

bool sameDevices (const juce::Array<juce::MidiDeviceInfo>& a, const juce::Array<juce::MidiDeviceInfo>& b)
{
    if (a.size() != b.size())
        return false;

    // Identifiers only: a device that only changed its name is the same device.
    for (int i = 0; i < a.size(); ++i)
        if (a.getReference (i).identifier != b.getReference (i).identifier)
            return false;

    return true;
}
} // namespace

void ChordsEditor::timerCallback()
{
    auto& p = processor;

    if (lastGeneration != p.seriesGeneration)
        refresh();

    const bool playing = p.playing.load();
    const bool pending = playing && p.swapPending.load();
    const int index = p.displayChordIndex.load();
    const float progress = p.chordProgress.load();
    const bool ear = p.earMode.load();

    pollMonitorAndCards (playing, index, progress, ear);

    pollMidiOutputs();

    if (freezeButton.getToggleState() != p.freeze.load())
        freezeButton.setToggleState (p.freeze.load(), juce::dontSendNotification);

    if (autoButton.getToggleState() != p.autoRoll.load())
    {
        autoButton.setToggleState (p.autoRoll.load(), juce::dontSendNotification);
        showAutoLoopsState();
    }

    pollRollGlow (pending);

    const bool builtIn = p.builtInSound.load();
    if (builtIn != shownBuiltInSound)
    {
        shownBuiltInSound = builtIn;
        synthVolumeKnob.setVisible (builtIn);
        repaint();
    }

    // The meter falls back smoothly; with a MIDI output it keeps its last level.
    if (builtIn)
    {
        peakLevel = juce::jmax (p.outputPeak.load(), peakLevel * 0.86f);

        // The meter shows only how many segments are lit: repaint it when that changes.
        const int lit = litMeterSegments (peakLevel);
        if (lit != shownMeterSegments)
        {
            shownMeterSegments = lit;
            plate.repaint (peakLedArea.expanded (2).getIntersection (plate.getLocalBounds()));
        }
    }

    if (playing != shownPlaying)
    {
        shownPlaying = playing;
        transportButton.setToggleState (playing, juce::dontSendNotification);
        plate.repaint (statusBand (plate));  // the key lies in it too
    }
}

void ChordsEditor::refresh()
{
    auto& p = processor;

    lastGeneration = p.seriesGeneration;

    lengthSelector.setSelected (p.seriesLength - 1);
    barsSelector.setSelected (juce::jmin (p.barsPerChord.load(), 3) - 1);
    octaveSelector.setMask (juce::jlimit (1, 7, p.octaves.load()));
    voicingSelector.setSelected (p.openVoicing.load() ? 1 : 0);
    smoothToggle.setToggleState (p.smoothVoicing.load(), juce::dontSendNotification);
    bassToggle.setToggleState (p.bassNote.load(), juce::dontSendNotification);
    autoButton.setToggleState (p.autoRoll.load(), juce::dontSendNotification);

    const int loops = p.autoRollLoops.load();
    autoLoopsSelector.setSelected (loops > 3 ? 2 : loops > 1 ? 1 : 0);
    showAutoLoopsState();

    tempoSlider.setValue (p.bpm.load(), juce::dontSendNotification);
    clickButton.setToggleState (p.metronome.load(), juce::dontSendNotification);
    clickVolumeKnob.setValue (p.clickVol.load(), juce::dontSendNotification);
    synthVolumeKnob.setValue (p.synthVol.load(), juce::dontSendNotification);
    velocityKnob.setValue (p.noteVelocity.load(), juce::dontSendNotification);

    // Only an output that changed since the box last showed one moves its selection: a
    // picked device that did not open stays shown as picked.
    if (ruzel::currentOutputChoice (p.builtInSound, p.flavour, p.midiTarget) != shownOutput)
        selectCurrentOutput();

    typeSelector.setSelected (p.ninths ? 2 : p.useSevenths ? 1 : 0);
    simplifyToggle.setToggleState (p.simplify, juce::dontSendNotification);
    susToggle.setToggleState (p.sus, juce::dontSendNotification);

    // While a roll waits, the card under the playhead goes on showing the chord being heard.
    // The tick compares what it reads with what was read here, so a roll taken before the
    // next tick still brings the cards into line.
    refreshedPending = p.playing.load() && p.swapPending.load();
    const bool swapShown = refreshedPending && ! p.seriesBeforeRoll.empty();
    int playhead = -1, minVisible = 0;
    if (swapShown)
    {
        playhead = juce::jlimit (0, (int) p.seriesBeforeRoll.size() - 1, p.displayChordIndex.load());
        minVisible = playhead + 1;
    }
    const int seriesSize = (int) p.series.size();
    const int visible = juce::jmax (seriesSize, minVisible);
    const bool ear = p.earMode.load();

    for (int i = 0; i < cards.size(); ++i)
    {
        auto& card = *cards[i];
        card.setVisible (i < visible);
        if (i >= visible)
            continue;  // a hidden card keeps its text, flags and reveal until it shows again

        if (swapShown && i == playhead)
        {
            card.text = p.seriesBeforeRoll[(size_t) i].text();
            card.pending = false;
        }
        else if (i < seriesSize)
        {
            card.text = p.series[(size_t) i].text();
            card.pending = swapShown && ! p.pins[i];
        }
        // else: a card between the new series' end and the playhead keeps what it showed.

        card.pinned = p.pins[i];

        // A reveal lasts only while the same name stays on the card.
        auto& name = revealedNames[(size_t) i];
        if (name.isNotEmpty() && name == card.text)
        {
            revealed[i] = true;
        }
        else
        {
            revealed[i] = false;
            name = {};
        }

        card.hidden = ear && ! revealed[i];
    }

    resized();
    repaint();  // the whole panel, the cards and the history with it
}

// The MONITOR strip's cover and notes, and each card's cursor, light and progress.
void ChordsEditor::pollMonitorAndCards (bool playing, int index, float progress, bool ear)
{
    auto& p = processor;

    // In the ear workout the monitor gives nothing away while the sounding chord is hidden.
    const bool hideMonitor = ear && (! juce::isPositiveAndBelow (index, 8) || ! revealed[index]);
    if (hideMonitor != monitor.hidden)
    {
        monitor.hidden = hideMonitor;
        monitor.repaint();
    }

    // The note names beside the MONITOR label lie on the plate, not in the strip: they follow
    // the chord being heard, and hide with the strip. (A new series repaints the whole panel.)
    const int names = monitor.isVisible() && ! monitor.hidden && playing ? index : -1;
    if (names != shownNoteNames)
    {
        shownNoteNames = names;
        plate.repaint (noteNamesBand (monitorArea).getIntersection (plate.getLocalBounds()));
    }

    for (int j = 0; j < cards.size(); ++j)
    {
        auto& card = *cards[j];

        if (playing != card.clickable)
        {
            card.clickable = playing;
            card.setMouseCursor (playing ? juce::MouseCursor::PointingHandCursor
                                         : juce::MouseCursor::NormalCursor);
        }

        const bool a = index == j;
        if (card.active != a)
        {
            card.active = a;
            card.progress = a ? progress : 0.0f;
            repaintAround (card, 24);  // the card and the glow painted under it
        }
        else if (a && std::abs (card.progress - progress) > 0.005f)
        {
            card.progress = progress;
            card.repaint (card.progressArea());
        }
    }

    const auto lo = p.soundingLo.load();
    const auto hi = p.soundingHi.load();
    if (lo != shownSoundingLo || hi != shownSoundingHi)
    {
        shownSoundingLo = lo;
        shownSoundingHi = hi;
        monitor.repaint();
    }
}

void ChordsEditor::pollMidiOutputs()
{
    // The device list, a system call, only every 90 ticks.
    if (--midiListCountdown <= 0)
    {
        midiListCountdown = 90;

        try
        {
            const auto devices = ruzel::listMidiOutputs();
            if (! sameDevices (devices, midiOutputs))
                outputRebuildWaiting = true;

            // Rebuilding under an open popup would let the framework re-select an old
            // item id in the new list, which may name another device: wait until it closes.
            if (outputRebuildWaiting && ! (outputPopupOpen && outputPopupOpen()))
            {
                outputRebuildWaiting = false;
                buildOutputBox();
            }
        }
        catch (...)
        {
            // A failing listing leaves the OUT box as it is until a later one succeeds.
        }
    }
}

// The Roll key glows when a roll is heard and fades over the following ticks.
void ChordsEditor::pollRollGlow (bool pending)
{
    auto& p = processor;

    if (p.rollCount.load() != lastRollCount)
    {
        lastRollCount = p.rollCount.load();
        rollGlow = 1.0f;
    }

    if (pending != shownPending)
    {
        if (! pending)
            rollGlow = 1.0f;  // the new chords are now heard
        shownPending = pending;
        refresh();  // repaints the whole panel, the status word with it
    }
    else if (pending != refreshedPending)
    {
        refresh();  // the cards show a waiting roll that has been taken since, or the reverse
    }

    const auto shownGlow = ui::hw::litAmount (rollButton);
    if (std::abs (rollGlow - shownGlow) > 0.004f || rollGlow > 0.004f)
    {
        rollGlow *= 0.68f;
        if (rollGlow < 0.004f)
            rollGlow = 0.0f;
        ui::hw::setLitAmount (rollButton, rollGlow);
        repaintAround (rollButton, 18);  // the key and its glow
    }
}
