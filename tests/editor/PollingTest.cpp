// The 33 ms tick and refresh: how the panel follows the processor.
#include "EditorFixture.h"

#include "editor/MidiOutputList.h"
#include "engine/OutputRouting.h"
#include "tests/support/Chord.h"
#include "tests/support/State.h"

#include <cmath>
#include <stdexcept>

namespace
{
using editortest::PanelTest;
using Polling = PanelTest;

double litAmt (ChordsEditor& e)
{
    return (double) e.rollButton.getProperties().getWithDefault ("litAmt", -1.0);
}

TEST_F (Polling, RollGlowFadesByAThirdEachTickToZeroOnTheFifteenth)
{
    auto& e = openHandTickedEditor();
    tick (3);
    EXPECT_DOUBLE_EQ (litAmt (e), 0.0);

    // A roll from outside the panel (as an automatic roll) lights it through rollCount.
    for (const bool fromPanel : { true, false })
    {
        SCOPED_TRACE (fromPanel ? "Roll button" : "roll counted elsewhere");
        if (fromPanel)
            editortest::click (e.rollButton);
        else
            processor->rollSeries();

        double expected = 1.0;
        for (int t = 1; t <= 15; ++t)
        {
            expected *= 0.68;
            tick();
            if (t < 15)
            {
                EXPECT_NEAR (litAmt (e), expected, 1e-5) << "tick " << t;
            }
            else
            {
                EXPECT_EQ (litAmt (e), 0.0) << "tick 15";
            }
        }
        EXPECT_NEAR (0.68 * 0.68, 0.4624, 1e-12);
        tick (3);
        EXPECT_EQ (litAmt (e), 0.0);
        EXPECT_EQ (e.rollGlow, 0.0f);
    }
}

// Rolling while playing with a pin: the card under the playhead goes on showing the
// chord being heard, the other unpinned cards show the new chords in the pending look,
// the pinned card never does; all of that ends within a tick of the chord change, and
// the Roll button glows again then.
TEST_F (Polling, PendingLookLastsUntilTheChordChange)
{
    auto& e = openHandTickedEditor();
    auto& p = *processor;
    p.bpm = 300.0f;
    e.togglePin (2);
    startPlaying();
    driver->runFor (4096);
    tick();
    ASSERT_EQ (p.displayChordIndex.load(), 0);

    const auto heard = p.series;
    editortest::click (e.rollButton);
    ASSERT_TRUE (p.swapPending.load());
    tick (20);  // the roll's glow dies away

    EXPECT_EQ (e.cards[0]->text, heard[0].text());
    EXPECT_FALSE (e.cards[0]->pending);
    EXPECT_EQ (e.cards[1]->text, p.series[1].text());
    EXPECT_TRUE (e.cards[1]->pending);
    EXPECT_EQ (e.cards[2]->text, heard[2].text()) << "a pinned chord stays";
    EXPECT_FALSE (e.cards[2]->pending);
    EXPECT_TRUE (e.cards[2]->pinned);
    EXPECT_TRUE (e.cards[3]->pending);
    EXPECT_TRUE (e.shownPending);
    EXPECT_EQ (litAmt (e), 0.0);

    ASSERT_TRUE (runUntil ([&] { return ! p.swapPending.load(); }));
    EXPECT_EQ (p.displayChordIndex.load(), 0) << "the new roll starts at its first chord";
    tick();
    EXPECT_FALSE (e.shownPending);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (e.cards[i]->pending) << i;
        EXPECT_EQ (e.cards[i]->text, p.series[(size_t) i].text()) << i;
    }
    EXPECT_NEAR (litAmt (e), 0.68, 1e-6) << "the Roll button glows when the roll is heard";
}

TEST_F (Polling, CardsFollowTheSoundingChordAndItsProgress)
{
    auto& e = openHandTickedEditor();
    auto& p = *processor;
    tick();
    for (auto* card : e.cards)
    {
        EXPECT_FALSE (card->active);
        EXPECT_FALSE (card->clickable);
        EXPECT_EQ (card->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    }

    p.bpm = 300.0f;
    startPlaying();
    ASSERT_TRUE (runUntil ([&] { return p.displayChordIndex.load() == 2; }));
    driver->runFor (4096);
    tick();
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (e.cards[i]->active, i == 2);
        EXPECT_EQ (e.cards[i]->progress, i == 2 ? p.chordProgress.load() : 0.0f);
        EXPECT_TRUE (e.cards[i]->clickable) << "every card, shown or not";
        EXPECT_EQ (e.cards[i]->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    // Progress moves of 0.005 or less are not taken; larger ones are.
    const float shown = e.cards[2]->progress;
    p.chordProgress = shown + 0.004f;
    tick();
    EXPECT_EQ (e.cards[2]->progress, shown);
    p.chordProgress = shown + 0.006f;
    tick();
    EXPECT_EQ (e.cards[2]->progress, shown + 0.006f);

    // The card that stops sounding drops its progress; the next starts from the current one.
    p.displayChordIndex = 3;
    p.chordProgress = 0.25f;
    tick();
    EXPECT_FALSE (e.cards[2]->active);
    EXPECT_EQ (e.cards[2]->progress, 0.0f);
    EXPECT_TRUE (e.cards[3]->active);
    EXPECT_EQ (e.cards[3]->progress, 0.25f);

    p.playing = false;
    driver->process (512);
    tick();
    for (auto* card : e.cards)
    {
        EXPECT_FALSE (card->active);
        EXPECT_FALSE (card->clickable);
        EXPECT_EQ (card->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    }
}

// Puts back the real MIDI lister when a test ends.
struct ListerGuard
{
    ListerGuard() : saved (ruzel::midiOutputLister()) {}
    ~ListerGuard() { ruzel::midiOutputLister() = saved; }
    ruzel::MidiOutputLister saved;
};

TEST_F (Polling, MidiOutputsAreListedEvery90Ticks)
{
    ListerGuard guard;
    juce::Array<juce::MidiDeviceInfo> devices { juce::MidiDeviceInfo ("Synth A", "id-a"), juce::MidiDeviceInfo ("Synth B", "id-b") };
    int calls = 0;
    bool fail = false;
    ruzel::midiOutputLister() = [&]
    {
        ++calls;
        if (fail)
            throw std::runtime_error ("no MIDI");
        return devices;
    };

    auto& e = openHandTickedEditor();
    e.midiOutputs = devices;  // as the OUT box last listed them
    const int atStart = calls;

    tick (89);
    EXPECT_EQ (calls, atStart);
    tick();
    EXPECT_EQ (calls, atStart + 1) << "tick 90; the same devices, so no rebuild";
    EXPECT_EQ (e.midiListCountdown, 90);
    tick (89);
    EXPECT_EQ (calls, atStart + 1);

    // A new name on the same identifiers is the same list.
    devices.getReference (0).name = "Synth A (renamed)";
    tick();
    EXPECT_EQ (calls, atStart + 2) << "tick 180";

    // A failing listing is ignored: the tick goes on and the next listing comes 90 later.
    fail = true;
    tick (89);
    processor->freeze = true;
    tick();
    EXPECT_EQ (calls, atStart + 3);
    EXPECT_EQ (e.midiListCountdown, 90);
    EXPECT_TRUE (e.freezeButton.getToggleState()) << "the rest of the failing tick ran";
    EXPECT_EQ (e.midiOutputs.size(), 2);
    fail = false;
}

// A changed identifier rebuilds the OUT box, which lists again and keeps that list.
TEST_F (Polling, ADeviceArrivingRebuildsTheOutBoxWithin90Ticks)
{
    ListerGuard guard;
    juce::Array<juce::MidiDeviceInfo> devices { juce::MidiDeviceInfo ("Synth A", "id-a") };
    int calls = 0;
    ruzel::midiOutputLister() = [&]
    {
        ++calls;
        return devices;
    };

    auto& e = openHandTickedEditor();
    ASSERT_GT (e.outputBox.getNumItems(), 0);
    ASSERT_EQ (e.midiOutputs.size(), 1);

    devices.add (juce::MidiDeviceInfo ("Synth C", "id-c"));
    const int before = calls;
    tick (90);
    EXPECT_EQ (calls, before + 2) << "the tick's listing, then the OUT box's own";
    ASSERT_EQ (e.midiOutputs.size(), 2);
    EXPECT_EQ (e.midiOutputs[1].identifier, "id-c");
}

TEST_F (Polling, SynthVolumeKnobAndMeterFollowTheBuiltInSound)
{
    auto& e = openHandTickedEditor();
    auto& p = *processor;
    ASSERT_TRUE (e.synthVolumeKnob.isVisible());

    p.outputPeak = 0.5f;
    tick();
    EXPECT_FLOAT_EQ (e.peakLevel, 0.5f);
    p.outputPeak = 0.0f;
    tick();
    EXPECT_FLOAT_EQ (e.peakLevel, 0.43f);
    tick();
    EXPECT_FLOAT_EQ (e.peakLevel, 0.43f * 0.86f);
    p.outputPeak = 0.9f;
    tick();
    EXPECT_FLOAT_EQ (e.peakLevel, 0.9f);

    // A MIDI output: the knob goes and the meter stays where it was.
    p.builtInSound = false;
    p.outputPeak = 0.1f;
    tick();
    EXPECT_FALSE (e.synthVolumeKnob.isVisible());
    EXPECT_FALSE (e.shownBuiltInSound);
    tick (5);
    EXPECT_FLOAT_EQ (e.peakLevel, 0.9f);
    e.refresh();
    EXPECT_FALSE (e.synthVolumeKnob.isVisible()) << "the layout keeps it hidden";

    p.builtInSound = true;
    tick();
    EXPECT_TRUE (e.synthVolumeKnob.isVisible());
    EXPECT_FLOAT_EQ (e.peakLevel, 0.9f * 0.86f);
}

TEST_F (Polling, TransportFreezeAndAutoFollowTheProcessor)
{
    auto& e = openHandTickedEditor();
    auto& p = *processor;
    ASSERT_FALSE (e.transportButton.getToggleState());

    p.playing = true;
    tick();
    EXPECT_TRUE (e.transportButton.getToggleState());
    EXPECT_TRUE (e.shownPlaying);
    p.playing = false;
    tick();
    EXPECT_FALSE (e.transportButton.getToggleState());

    p.freeze = true;
    tick();
    EXPECT_TRUE (e.freezeButton.getToggleState());
    p.freeze = false;
    tick();
    EXPECT_FALSE (e.freezeButton.getToggleState());

    p.autoRoll = false;
    tick();
    EXPECT_FALSE (e.autoButton.getToggleState());
    EXPECT_FALSE (e.autoLoopsSelector.isEnabled());
    EXPECT_NEAR (e.autoLoopsSelector.getAlpha(), 0.35f, 1.0f / 255);
    p.autoRoll = true;
    tick();
    EXPECT_TRUE (e.autoButton.getToggleState());
    EXPECT_TRUE (e.autoLoopsSelector.isEnabled());
    EXPECT_NEAR (e.autoLoopsSelector.getAlpha(), 1.0f, 1.0f / 255);

    // None of it ran an action.
    EXPECT_FALSE (p.playing.load());
    EXPECT_FALSE (p.freeze.load());
}

// Shortening from 4 to 2 while chord 4 sounds: four cards stay, the first two show the
// new series as pending, card 3 keeps its text, card 4 the sounding chord; the cards are
// sized for two.
TEST_F (Polling, ShorteningWhilePlayingKeepsTheSoundingCard)
{
    auto& e = openHandTickedEditor();
    auto& p = *processor;
    p.bpm = 300.0f;
    startPlaying();
    ASSERT_TRUE (runUntil ([&] { return p.displayChordIndex.load() == 3; }));
    tick();
    const auto heard = p.series;

    editortest::clickSegment (e.lengthSelector, 1);
    ASSERT_EQ (p.series.size(), 2u);
    tick();

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (e.cards[i]->isVisible(), i < 4) << i;
    }
    EXPECT_EQ (e.cards[0]->text, p.series[0].text());
    EXPECT_EQ (e.cards[1]->text, p.series[1].text());
    EXPECT_TRUE (e.cards[0]->pending);
    EXPECT_TRUE (e.cards[1]->pending);
    EXPECT_EQ (e.cards[2]->text, heard[2].text());
    EXPECT_EQ (e.cards[3]->text, heard[3].text());
    EXPECT_FALSE (e.cards[3]->pending);
    EXPECT_TRUE (e.cards[3]->active);
    EXPECT_EQ (e.cards[0]->getWidth(), 476);
    EXPECT_EQ (e.cards[3]->getX(), 18 + 3 * 488) << "further right at the same pitch";

    // Heard at the chord change: back to two cards.
    ASSERT_TRUE (runUntil ([&] { return ! p.swapPending.load(); }));
    tick();
    EXPECT_TRUE (e.cards[1]->isVisible());
    EXPECT_FALSE (e.cards[2]->isVisible());
    EXPECT_FALSE (e.cards[0]->pending);
}

TEST_F (Polling, RevealLastsWhileTheSameNameStaysOnTheCard)
{
    auto& e = openHandTickedEditor();
    auto& p = *processor;
    p.series = { chord ("C"), chord ("D", 1), chord ("E", 1), chord ("F") };
    p.updateLoop (true);
    ++p.seriesGeneration;
    e.toggleEarMode();
    for (auto* card : e.cards)
        if (card->isVisible())
        {
            EXPECT_TRUE (card->hidden);
        }

    e.revealCard (0);
    e.revealCard (1);
    EXPECT_FALSE (e.cards[0]->hidden);
    EXPECT_EQ (e.revealedNames[0], "C");

    // Stopped, the sounding index is -1: the monitor stays veiled although cards are revealed.
    tick();
    EXPECT_TRUE (e.monitor.hidden);

    // Card 1 changes its chord, card 0 gets the same name again.
    p.series[0] = chord ("C");
    p.series[1] = chord ("G", 1);
    ++p.seriesGeneration;
    tick();
    EXPECT_TRUE (e.revealed[0]);
    EXPECT_FALSE (e.cards[0]->hidden);
    EXPECT_FALSE (e.revealed[1]);
    EXPECT_TRUE (e.revealedNames[1].isEmpty());
    EXPECT_TRUE (e.cards[1]->hidden);

    // Playing: the monitor shows exactly while the sounding card is revealed.
    startPlaying();
    tick();
    ASSERT_EQ (p.displayChordIndex.load(), 0);
    EXPECT_FALSE (e.monitor.hidden);
    p.displayChordIndex = 1;
    tick();
    EXPECT_TRUE (e.monitor.hidden);

    // The ear workout off shows every card and the monitor.
    e.toggleEarMode();
    tick();
    EXPECT_FALSE (e.monitor.hidden);
    EXPECT_FALSE (e.cards[1]->hidden);
}

TEST_F (Polling, MonitorTracksTheSoundingNotes)
{
    auto& e = openHandTickedEditor();
    startPlaying();
    tick();
    EXPECT_EQ (e.shownSoundingLo, processor->soundingLo.load());
    EXPECT_EQ (e.shownSoundingHi, processor->soundingHi.load());
    EXPECT_NE (e.shownSoundingLo | e.shownSoundingHi, 0u);

    e.panicButton.onClick();
    driver->process (512);
    tick();
    EXPECT_EQ (e.shownSoundingLo | e.shownSoundingHi, 0u);
}

// A change made elsewhere (a state loaded while the window is open, as Options > Load
// does) reaches every control through the generation counter, the OUT box and the
// velocity knob included, and silently: no action runs, nothing is written back.
TEST_F (Polling, AStateLoadedWhileOpenReachesTheControls)
{
    auto& e = openHandTickedEditor();
    ASSERT_EQ (e.outputBox.getText(), "Piano") << "the start-up output";
    ASSERT_DOUBLE_EQ (e.velocityKnob.getValue(), 91.0);

    ChordsProcessor other;
    other.bpm = 144.4f;  // values no control shows exactly, so a write-back would show
    other.clickVol = -3.33f;
    other.synthVol = -7.77f;
    other.setSeriesLength (7);
    other.barsPerChord = 4;
    other.noteVelocity = 33;
    other.useSevenths = true;
    ruzel::applyOutputChoice ("synth", other.builtInSound, other.flavour, other.midiTarget, true);
    const auto state = stateOf (other);

    // An action run by the refresh would reapply the output (and with it the flavour).
    int outputActions = 0;
    const auto outputAction = e.outputBox.onChange;
    e.outputBox.onChange = [&] { ++outputActions; outputAction(); };
    int velocityActions = 0;
    const auto velocityAction = e.velocityKnob.onValueChange;
    e.velocityKnob.onValueChange = [&] { ++velocityActions; velocityAction(); };

    load (*processor, state);
    const auto loaded = stateOf (*processor);
    tick();
    editortest::pump();

    const auto afterTick = stateOf (*processor);
    EXPECT_TRUE (loaded == afterTick) << "the refresh fed a value back into the processor";
    EXPECT_DOUBLE_EQ (e.tempoSlider.getValue(), 144.0);
    EXPECT_EQ (e.lengthSelector.getSelected(), 6);
    EXPECT_EQ (e.barsSelector.getSelected(), 2);
    EXPECT_EQ (e.typeSelector.getSelected(), 1);
    EXPECT_TRUE (e.cards[6]->isVisible());
    EXPECT_EQ (e.cards[6]->text, processor->series[6].text());
    EXPECT_DOUBLE_EQ (e.velocityKnob.getValue(), 33.0);
    EXPECT_EQ (e.outputBox.getSelectedId(), 1);
    EXPECT_EQ (e.outputBox.getText(), "Warm Pad");
    EXPECT_EQ (outputActions, 0);
    EXPECT_EQ (velocityActions, 0);

    // And back: the state the panel started from brings Piano and 91 back.
    ChordsProcessor fresh;
    load (*processor, stateOf (fresh));
    tick();
    EXPECT_EQ (e.outputBox.getText(), "Piano");
    EXPECT_DOUBLE_EQ (e.velocityKnob.getValue(), 91.0);
    EXPECT_EQ (outputActions, 0);
    EXPECT_EQ (velocityActions, 0);
}

// The audio thread can take a waiting roll before the tick after the refresh that showed
// it: a fresh editor on a start-up preset (the wrapper's reset) or a roll clicked just
// before the chord change. The tick compares with what that refresh showed, so the cards
// follow the heard chords at the first tick, not at the next chord change.
TEST_F (Polling, ARollTakenBeforeTheFirstTickStillReachesTheCards)
{
    for (const bool fromPreset : { true, false })
    {
        SCOPED_TRACE (fromPreset ? "a start-up preset's waiting roll" : "a roll clicked on the panel");
        freshProcessor();
        auto& p = *processor;

        if (fromPreset)
        {
            p.startWithPose ("chords-03");
            openHandTickedEditor();
        }
        else
        {
            auto& e = openHandTickedEditor();
            startPlaying();
            tick();
            e.roll();
        }

        auto& e = *editor;
        ASSERT_TRUE (p.swapPending.load());
        ASSERT_TRUE (e.cards[3]->pending) << "the refresh showed the waiting roll";

        ASSERT_TRUE (runUntil ([&] { return ! p.swapPending.load(); }));
        tick();

        for (int i = 0; i < (int) p.series.size(); ++i)
        {
            EXPECT_FALSE (e.cards[i]->pending) << i;
            EXPECT_EQ (e.cards[i]->text, p.series[(size_t) i].text()) << i;
        }
        EXPECT_FALSE (e.refreshedPending);
    }
}
} // namespace
