// What the panel's controls and keys do to the processor.
#include "EditorFixture.h"

#include "tests/support/Chord.h"

#include <algorithm>

namespace
{
using editortest::click;
using editortest::clickSegment;
using editortest::PanelTest;

// Copies the visible text of the first n cards, in order, so a test can compare the panel with a
// series; n must not exceed the number of cards the editor holds.
std::vector<juce::String> cardTexts (ChordsEditor& e, int n)
{
    std::vector<juce::String> texts;
    for (int i = 0; i < n; ++i)
        texts.push_back (e.cards[i]->text);
    return texts;
}

// The texts a series would show on its cards, in the same order as cardTexts, so the two vectors
// compare element by element.
std::vector<juce::String> textsOf (const std::vector<chords::Chord>& series)
{
    std::vector<juce::String> texts;
    for (const auto& c : series)
        texts.push_back (c.text());
    return texts;
}

// Fixture helpers that bring the processor and panel into a known state before a row's action
// runs; each helper starts from whatever processor the fixture currently holds.
class Actions : public PanelTest
{
protected:
    // A fresh panel whose processor's audio thread has taken the loop and stopped, so any
    // new voicing or restart request made afterwards shows.
    ChordsEditor& freshStoppedPanel()
    {
        // Stopping and then running one 512-sample block lets the audio thread consume any loop or
        // restart request left from start-up, so pendingReady and resetOnSwap read false until a
        // control sets them again.
        freshProcessor();
        startPlaying();
        processor->playing = false;
        driver->process (512);
        // The panel opens last, on the stopped processor, so what it shows is built from the
        // series the fresh processor already has.
        return openHandTickedEditor();
    }

    // Playing, with a roll waiting for the chord change: an automatic one (carried out by
    // the processor's own timer, as when the audio thread asked for it) or a manual one.
    void waitingRoll (bool automatic)
    {
        startPlaying();
        // Running 4096 samples first makes the roll happen during real playback rather than at the
        // very start of the loop.
        driver->runFor (4096);
        if (automatic)
        {
            // Raising the request and calling the timer by hand stands in for the audio thread
            // asking for an automatic roll, without waiting for loops to pass.
            processor->autoRollRequest = true;
            processor->timerCallback();
        }
        else
        {
            editor->roll();
        }
        // Both paths must leave a swap waiting and record which kind of roll it was; a test built
        // on this helper then undoes or keeps that waiting roll.
        ASSERT_TRUE (processor->swapPending.load());
        ASSERT_EQ (processor->lastRollWasAuto, automatic);
    }
};

// What a control may do to the playing loop: leave it alone, re-voice it in place, or restart it
// with a new series.
enum class Loop { untouched, revoiced, restarted };

// One row of the control table: the action done on the panel, the checks on processor and panel
// afterwards, and the loop effect the shared checks at the end of the test demand.
struct ActionRow
{
    const char* name;
    std::function<void (ChordsEditor&)> work;
    std::function<void (ChordsProcessor&, ChordsEditor&)> check;
    Loop loop = Loop::untouched;
};

// Each row runs on its own fresh stopped panel, so no row's state leaks into the next.
TEST_F (Actions, EveryControlWritesTheProcessorAsTheTableSays)
{
    // Builds an action that clicks the button reached through a pointer to member, so a row can
    // name its button without writing a lambda.
    auto toggle = [] (auto button) { return [button] (ChordsEditor& e) { click (e.*button); }; };
    auto segments = [] (ui::SegmentedSelector ChordsEditor::*s, std::vector<int> indices)
    {
        // Clicks the given segments in order; a row such as { 2, 1 } proves a later click
        // overrides an earlier one rather than merely setting a value once.
        return [s, indices] (ChordsEditor& e) { for (int i : indices) clickSegment (e.*s, i); };
    };
    auto value = [] (juce::Slider ChordsEditor::*s, double v)
    {
        // sendNotificationSync makes the slider's listeners run inside setValue, so the processor
        // is already written when the row's check runs.
        return [s, v] (ChordsEditor& e) { (e.*s).setValue (v, juce::sendNotificationSync); };
    };
    using P = ChordsProcessor;
    using E = ChordsEditor;

    // Rows marked Loop::restarted must bump seriesGeneration by one and ask for a reset on swap;
    // Loop::revoiced rows must ready a new loop without a restart; untouched rows must leave the
    // series equal and nothing pending.
    const std::vector<ActionRow> rows {
        { "Roll", [] (E& e) { e.historyTicker.scroll = 40.0f; click (e.rollButton); },
          [] (P& p, E& e)
          {
              // The count is absolute, not relative to the fresh state, so it depends on how many
              // rolls a fresh processor has already done.
              EXPECT_EQ (p.rollCount.load(), 2);
              EXPECT_EQ (p.history.size(), 1u);
              // A roll scrolls the history ticker back to zero from the 40 set just before the
              // click, and sets the roll glow to full.
              EXPECT_EQ (e.historyTicker.scroll, 0.0f);
              EXPECT_EQ (e.rollGlow, 1.0f);
              EXPECT_EQ (cardTexts (e, 4), textsOf (p.series));
          },
          Loop::restarted },
        { "Auto off", toggle (&E::autoButton),
          [] (P& p, E& e)
          {
              EXPECT_FALSE (p.autoRoll.load());
              EXPECT_FALSE (e.autoLoopsSelector.isEnabled());
              // A disabled loop selector is dimmed to 0.35 alpha; the tolerance of one 8-bit step
              // allows for alpha being stored as a byte.
              EXPECT_NEAR (e.autoLoopsSelector.getAlpha(), 0.35f, 1.0f / 255);
              EXPECT_FALSE (e.shownAuto);
          } },
        { "Auto off and on", [] (E& e) { click (e.autoButton); click (e.autoButton); },
          [] (P& p, E& e)
          {
              EXPECT_TRUE (p.autoRoll.load());
              EXPECT_TRUE (e.autoLoopsSelector.isEnabled());
              EXPECT_NEAR (e.autoLoopsSelector.getAlpha(), 1.0f, 1.0f / 255);
              EXPECT_TRUE (e.shownAuto);
          } },
        { "every 1 loop", segments (&E::autoLoopsSelector, { 0 }), [] (P& p, E&) { EXPECT_EQ (p.autoRollLoops.load(), 1); } },
        { "every 4 loops", segments (&E::autoLoopsSelector, { 2 }), [] (P& p, E&) { EXPECT_EQ (p.autoRollLoops.load(), 4); } },
        { "every 2 loops", segments (&E::autoLoopsSelector, { 2, 1 }), [] (P& p, E&) { EXPECT_EQ (p.autoRollLoops.load(), 2); } },
        { "transport start", toggle (&E::transportButton), [] (P& p, E&) { EXPECT_TRUE (p.playing.load()); } },
        { "transport start and stop", [] (E& e) { click (e.transportButton); click (e.transportButton); },
          [] (P& p, E&) { EXPECT_FALSE (p.playing.load()); } },
        { "tempo", [] (E& e) { e.tempoSlider.setValue (123.0, juce::sendNotificationSync); }, [] (P& p, E&) { EXPECT_FLOAT_EQ (p.bpm.load(), 123.0f); } },
        { "Freeze", toggle (&E::freezeButton), [] (P& p, E&) { EXPECT_TRUE (p.freeze.load()); } },
        { "Panic", toggle (&E::panicButton), [] (P& p, E&) { EXPECT_TRUE (p.allNotesOffRequest.load()); } },
        { "length 6", segments (&E::lengthSelector, { 5 }),
          [] (P& p, E& e)
          {
              // Changing the length rolls a new series of that length, and only the first six of
              // the eight cards stay visible.
              EXPECT_EQ (p.seriesLength, 6);
              EXPECT_EQ (p.series.size(), 6u);
              for (int i = 0; i < 8; ++i)
              {
                  EXPECT_EQ (e.cards[i]->isVisible(), i < 6) << i;
              }
              EXPECT_EQ (cardTexts (e, 6), textsOf (p.series));
          },
          Loop::restarted },
        { "bars 4", segments (&E::barsSelector, { 2 }), [] (P& p, E&) { EXPECT_EQ (p.barsPerChord.load(), 4); } },
        { "bars 2", segments (&E::barsSelector, { 2, 1 }), [] (P& p, E&) { EXPECT_EQ (p.barsPerChord.load(), 2); } },
        { "bars 1", segments (&E::barsSelector, { 2, 0 }), [] (P& p, E&) { EXPECT_EQ (p.barsPerChord.load(), 1); } },
        { "octaves", segments (&E::octaveSelector, { 0 }), [] (P& p, E&) { EXPECT_EQ (p.octaves.load(), 3); }, Loop::revoiced },
        { "open voicing", segments (&E::voicingSelector, { 1 }), [] (P& p, E&) { EXPECT_TRUE (p.openVoicing.load()); }, Loop::revoiced },
        { "Smooth", toggle (&E::smoothToggle), [] (P& p, E&) { EXPECT_TRUE (p.smoothVoicing.load()); }, Loop::revoiced },
        { "Add bass note", toggle (&E::bassToggle), [] (P& p, E&) { EXPECT_TRUE (p.bassNote.load()); }, Loop::revoiced },
        { "Click", toggle (&E::clickButton), [] (P& p, E&) { EXPECT_TRUE (p.metronome.load()); } },
        { "click volume", value (&E::clickVolumeKnob, -6.5), [] (P& p, E&) { EXPECT_FLOAT_EQ (p.clickVol.load(), -6.5f); } },
        { "synth volume", value (&E::synthVolumeKnob, -10.2), [] (P& p, E&) { EXPECT_FLOAT_EQ (p.synthVol.load(), -10.2f); } },
        { "velocity", value (&E::velocityKnob, 100.0), [] (P& p, E&) { EXPECT_EQ (p.noteVelocity.load(), 100); } },
        { "Simplify", toggle (&E::simplifyToggle), [] (P& p, E&) { EXPECT_FALSE (p.simplify); } },
        { "Add sus", toggle (&E::susToggle), [] (P& p, E&) { EXPECT_TRUE (p.sus); } },
        { "7ths", segments (&E::typeSelector, { 1 }), [] (P& p, E&) { EXPECT_TRUE (p.useSevenths && ! p.ninths); } },
        { "9ths", segments (&E::typeSelector, { 2 }), [] (P& p, E&) { EXPECT_TRUE (p.useSevenths && p.ninths); } },
        { "triads", segments (&E::typeSelector, { 2, 0 }), [] (P& p, E&) { EXPECT_TRUE (! p.useSevenths && ! p.ninths); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& e = freshStoppedPanel();
        // Generation and series are captured after the fresh panel is open, so only the row's own
        // action can move them.
        const int generation = processor->seriesGeneration;
        const auto series = processor->series;

        row.work (e);
        row.check (*processor, e);

        const bool changed = row.loop == Loop::restarted;
        EXPECT_EQ (processor->seriesGeneration, generation + (changed ? 1 : 0));
        // pendingReady is true for both re-voiced and restarted rows, since each hands the audio
        // thread a new voiced loop.
        EXPECT_EQ (processor->pendingReady.load(), row.loop != Loop::untouched) << "a loop was voiced";
        EXPECT_EQ (processor->resetOnSwap.load(), changed) << "a restart was asked for";
        if (! changed)
        {
            // Series is compared whole, not only the shown texts, so a silent change to chords
            // that look the same would also fail.
            EXPECT_TRUE (processor->series == series);
        }
    }
}

// The single visible outcome each key row expects; rows with Effect::none must change nothing.
enum class Effect { none, roll, transport, autoRoll, earMode };

TEST_F (Actions, KeysAsTheTableSays)
{
    using K = juce::KeyPress;
    // Modifier sets used to prove that Return and space are taken only bare, while letter keys are
    // taken with Shift or Alt as well.
    const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys command (juce::ModifierKeys::commandModifier), alt (juce::ModifierKeys::altModifier);

    struct KeyRow
    {
        const char* name;
        K key;
        bool handled;
        Effect effect;
    };
    // The handled column is what keyPressed returns; keys it does not handle are passed on and
    // must have no effect at all.
    const std::vector<KeyRow> rows {
        { "Return", K (K::returnKey, none, '\r'), true, Effect::roll },
        { "Shift+Return", K (K::returnKey, shift, '\r'), false, Effect::none },
        { "Cmd+Return", K (K::returnKey, command, '\r'), false, Effect::none },
        { "Alt+Return", K (K::returnKey, alt, '\r'), false, Effect::none },
        { "space", K (K::spaceKey, none, ' '), true, Effect::transport },
        { "Shift+space", K (K::spaceKey, shift, ' '), false, Effect::none },
        { "r", K ('r', none, 'r'), true, Effect::roll },
        { "Shift+R", K ('R', shift, 'R'), true, Effect::roll },
        { "a", K ('a', none, 'a'), true, Effect::autoRoll },
        { "Shift+A", K ('A', shift, 'A'), true, Effect::autoRoll },
        { "e", K ('e', none, 'e'), true, Effect::earMode },
        { "Alt+E", K ('E', alt, 'E'), true, Effect::earMode },
        { "x", K ('x', none, 'x'), false, Effect::none },
        { "F1", K (K::F1Key, none, 0), false, Effect::none },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        freshProcessor();
        auto& e = openHandTickedEditor();
        auto& p = *processor;
        // A scroll of 40 and a revealed first card give the roll and ear-mode checks something to
        // reset, so a key that does nothing leaves them visibly as they were.
        e.historyTicker.scroll = 40.0f;
        e.revealed[0] = true;
        e.revealedNames[0] = e.cards[0]->text;
        const int rolls = p.rollCount.load();

        // Each row gets a fresh processor and panel, so the toggling keys start from the same
        // state every time.
        EXPECT_EQ (e.keyPressed (row.key), row.handled);
        EXPECT_FALSE (p.playing.load()) << "space clicks through the message loop, not at once";
        // Pumping the message loop lets the space key's deferred transport click run before the
        // playing state is checked.
        editortest::pump (20);

        const bool rolled = row.effect == Effect::roll;
        EXPECT_EQ (p.rollCount.load(), rolls + (rolled ? 1 : 0));
        EXPECT_EQ (e.historyTicker.scroll, rolled ? 0.0f : 40.0f);
        EXPECT_EQ (e.rollGlow, rolled ? 1.0f : 0.0f);
        if (rolled)
        {
            EXPECT_EQ (cardTexts (e, 4), textsOf (p.series));
        }

        EXPECT_EQ (p.playing.load(), row.effect == Effect::transport);
        EXPECT_EQ (e.transportButton.getToggleState(), row.effect == Effect::transport);

        const bool autoOff = row.effect == Effect::autoRoll;
        // A fresh processor has auto-roll on, so the A key turns it off and with it the auto
        // button and the loops selector.
        EXPECT_EQ (p.autoRoll.load(), ! autoOff);
        EXPECT_EQ (e.autoButton.getToggleState(), ! autoOff);
        EXPECT_EQ (e.autoLoopsSelector.isEnabled(), ! autoOff);

        // E also hides the revealed card again; other keys leave the reveal alone (a roll
        // may change the card's chord, which is the reveal's own business).
        const bool ear = row.effect == Effect::earMode;
        EXPECT_EQ (p.earMode.load(), ear);
        EXPECT_EQ (e.cards[0]->hidden, ear);
        // After a roll the reveal state is left out of the check, since a new chord on the card
        // may reset it on its own terms.
        if (! rolled)
        {
            EXPECT_EQ (e.revealed[0], ! ear);
        }
    }
}

TEST_F (Actions, PressingETwiceKeepsTheWorkoutButHidesEveryCard)
{
    // Ear mode starts on from the first press; revealing all four cards then puts every card in
    // the shown state the later presses must undo.
    auto& e = openHandTickedEditor();
    e.keyPressed (juce::KeyPress ('e', {}, 'e'));
    for (int i = 0; i < 4; ++i)
        e.revealCard (i);
    ASSERT_FALSE (e.cards[2]->hidden);

    // Two more presses, three in all, end with ear mode still on; every card is hidden again and
    // its remembered name cleared.
    e.keyPressed (juce::KeyPress ('e', {}, 'e'));
    e.keyPressed (juce::KeyPress ('e', {}, 'e'));
    EXPECT_TRUE (processor->earMode.load());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (e.revealed[i]);
        EXPECT_TRUE (e.revealedNames[(size_t) i].isEmpty());
        EXPECT_TRUE (e.cards[i]->hidden);
    }
}

TEST_F (Actions, AutoOffUndoesOnlyAWaitingAutomaticRoll)
{
    // Crosses the two ways to switch auto-roll off (the A key and the Auto button) with the two
    // kinds of waiting roll.
    struct Row
    {
        const char* name;
        bool byKey;
        bool automaticRoll;
    };
    for (const Row row : { Row { "A, automatic roll", true, true }, Row { "A, manual roll", true, false },
                           Row { "Auto click, automatic roll", false, true }, Row { "Auto click, manual roll", false, false } })
    {
        SCOPED_TRACE (row.name);
        freshProcessor();
        auto& e = openHandTickedEditor();
        // The series still being heard, kept so the test can tell whether the waiting roll was
        // undone or kept.
        const auto heard = processor->series;
        waitingRoll (row.automaticRoll);
        const auto rolled = processor->series;
        // The rolled series must differ from the heard one, or undoing the roll could not be told
        // apart from keeping it.
        ASSERT_FALSE (rolled == heard);
        processor->autoRollRequest = true;  // raised again, not yet carried out

        if (row.byKey)
        {
            EXPECT_TRUE (e.keyPressed (juce::KeyPress ('a', {}, 'a')));
        }
        else
            click (e.autoButton);
        // One tick lets the editor redraw its cards from the processor's series after the switch.
        tick();

        EXPECT_FALSE (processor->autoRoll.load());
        EXPECT_FALSE (processor->autoRollRequest.load());
        // Only an automatic roll is taken back; a manual one stays waiting for the chord change,
        // and in both cases the raised request is dropped.
        EXPECT_TRUE (processor->series == (row.automaticRoll ? heard : rolled));
        EXPECT_EQ (processor->swapPending.load(), ! row.automaticRoll);
        // Only the second card is compared, as a sample of whether the cards follow the series
        // that remains.
        EXPECT_EQ (cardTexts (e, 4)[1], (row.automaticRoll ? heard : rolled)[1].text());
        EXPECT_FALSE (e.autoLoopsSelector.isEnabled());
    }
}

TEST_F (Actions, StoppingUndoesAnyWaitingRollAndDropsARaisedRequest)
{
    struct Row
    {
        const char* name;
        bool bySpace;
        bool automaticRoll;
    };
    // Same cross as above, for stopping by the space key or by the transport button.
    for (const Row row : { Row { "space, automatic roll", true, true }, Row { "space, manual roll", true, false },
                           Row { "transport, automatic roll", false, true }, Row { "transport, manual roll", false, false } })
    {
        SCOPED_TRACE (row.name);
        freshProcessor();
        auto& e = openHandTickedEditor();
        const auto heard = processor->series;
        waitingRoll (row.automaticRoll);
        // The tick brings the transport button's toggle state up to date with the already playing
        // processor, checked before it is clicked.
        tick();
        ASSERT_TRUE (e.transportButton.getToggleState());
        processor->autoRollRequest = true;

        if (row.bySpace)
        {
            EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
            // Space stops through the message loop, so pumping is needed before the stopped state
            // can be checked.
            editortest::pump (20);
        }
        else
        {
            click (e.transportButton);
        }

        EXPECT_FALSE (processor->playing.load());
        EXPECT_FALSE (processor->swapPending.load());
        EXPECT_FALSE (processor->autoRollRequest.load());
        // Stopping takes back both kinds of waiting roll, unlike switching auto-roll off, and also
        // drops the raised request.
        EXPECT_TRUE (processor->series == heard);
        tick();
        EXPECT_EQ (cardTexts (e, 4), textsOf (heard)) << "the cards show the heard series again";
        EXPECT_FALSE (e.cards[1]->pending);

        // Started again, the processor's timer finds no request left to carry out.
        const int rolls = processor->rollCount.load();
        // The transport is started again, then the timer is run at once, to show the dropped
        // request cannot come back as a roll.
        click (e.transportButton);
        processor->timerCallback();
        EXPECT_EQ (processor->rollCount.load(), rolls);
    }
}

// Counts control-change messages on channel 1 with controller 123 and value 0, the MIDI All Notes
// Off message, in one block.
int allNotesOffIn (const juce::MidiBuffer& block)
{
    const auto events = eventsOf (block);
    return (int) std::count_if (events.begin(), events.end(),
                                [] (const MidiEvent& m) { return m.status == 0xB0 && m.data1 == 123 && m.data2 == 0; });
}

TEST_F (Actions, TwoPanicClicksBeforeABlockMakeOneAllNotesOff)
{
    auto& e = openHandTickedEditor();
    startPlaying();
    // Treats any set bit in either word as a sounding note; some note must sound or the ordering
    // check below would be empty.
    ASSERT_NE (processor->soundingLo.load() | processor->soundingHi.load(), 0u);

    click (e.panicButton);
    click (e.panicButton);
    const auto block = driver->run (512);
    // Two clicks before the audio thread runs merge into one request, so the block carries a
    // single All Notes Off.
    EXPECT_EQ (allNotesOffIn (block), 1);

    // The sounding notes end first, then the controller.
    const auto events = eventsOf (block);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back().status, 0xB0);
    // Every event before the last is a note-off (status 0x80), so each sounding note is ended
    // explicitly before the controller message.
    EXPECT_TRUE (std::all_of (events.begin(), events.end() - 1, [] (const MidiEvent& m) { return m.status == 0x80; }));
    EXPECT_EQ (processor->soundingLo.load() | processor->soundingHi.load(), 0u);

    // The request is used up by the first block, so the next block carries none.
    EXPECT_EQ (allNotesOffIn (driver->run (512)), 0);
}

// The next chord already sounds in the new voicing and the loop goes on from its place.
TEST_F (Actions, VoicingControlsReVoiceWithoutRestartOrNewSeries)
{
    // Each row names one voicing control; the rest of the loop checks it re-voices the coming
    // chord in place.
    struct Row
    {
        const char* name;
        std::function<void (ChordsEditor&)> work;
    };
    const std::vector<Row> rows {
        { "octaves", [] (ChordsEditor& e) { clickSegment (e.octaveSelector, 2); } },
        { "open voicing", [] (ChordsEditor& e) { clickSegment (e.voicingSelector, 1); } },
        { "Smooth", [] (ChordsEditor& e) { click (e.smoothToggle); } },
        { "Add bass note", [] (ChordsEditor& e) { click (e.bassToggle); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        freshProcessor();
        auto& e = openHandTickedEditor();
        auto& p = *processor;
        // A high tempo shortens each chord, so the loops below reach the next chord change in
        // fewer blocks.
        p.bpm = 300.0f;
        // A series on which each of these settings voices the third chord differently
        // (smooth leading takes A major from root position to an inversion).
        p.series = { chord ("C"), chord ("F"), chord ("A"), chord ("G") };
        // The series is set by hand, so the loop is rebuilt and the generation bumped, and the
        // tick lets the cards show the new series before the test reads them.
        p.updateLoop (true);
        ++p.seriesGeneration;
        tick();
        startPlaying();
        // Waits until the second chord has played past 30 percent, so the control changes
        // mid-chord and the third chord is the first to be struck in the new voicing.
        ASSERT_TRUE (runUntil ([&] { return p.displayChordIndex.load() == 1 && p.chordProgress.load() > 0.3f; }));

        const int generation = p.seriesGeneration;
        const auto texts = cardTexts (e, 4);
        // Voices the series with the settings in force before the change, to compare with the
        // voicing after it.
        const auto before = ChordsProcessor::voiceSeries (p.series, { p.octaves, p.smoothVoicing, p.openVoicing, p.bassNote });

        row.work (e);
        EXPECT_EQ (p.seriesGeneration, generation);
        EXPECT_TRUE (p.pendingReady.load());
        EXPECT_FALSE (p.resetOnSwap.load());
        const auto after = ChordsProcessor::voiceSeries (p.series, { p.octaves, p.smoothVoicing, p.openVoicing, p.bassNote });
        // If a control happened not to change the third chord, the strike check below could not
        // tell old voicing from new, so the row fails here instead.
        ASSERT_NE (std::vector<int> (after[2].notes, after[2].notes + after[2].count),
                   std::vector<int> (before[2].notes, before[2].notes + before[2].count))
            << "pick a series on which this setting changes the third chord ";

        // The sounding chord plays on; the next strike is chord 3 in the new voicing.
        // The strike lands in the block where the chord changes or, when the change falls
        // on a block's end, in the next one.
        std::vector<int> struck;
        // Gathers the pitch of each note-on (status 0x90) in a block; the loop below stops it at
        // the first chord change, which keeps other chords' strikes out.
        auto collect = [&struck] (const juce::MidiBuffer& block)
        {
            for (const auto& m : eventsOf (block))
                if (m.status == 0x90)
                    struck.push_back (m.data1);
        };
        // Runs at most 400 blocks of 512 samples until the display leaves chord 1; reaching any
        // index but 2 would mean the loop started over.
        for (int i = 0; i < 400 && p.displayChordIndex.load() == 1; ++i)
            collect (driver->run (512));
        ASSERT_EQ (p.displayChordIndex.load(), 2) << "the loop restarted";
        // When the change fell exactly on a block's end, the strike comes in the following block,
        // so one more block is run.
        if (struck.empty())
            collect (driver->run (512));
        const auto& expected = after[2];
        EXPECT_EQ (struck, std::vector<int> (expected.notes, expected.notes + expected.count));

        tick();
        // Re-voicing changes no chord name, so the cards still show the texts from before the
        // change.
        EXPECT_EQ (cardTexts (e, 4), texts);
    }
}

TEST_F (Actions, KnobDoubleClicksWriteTheirReturnValues)
{
    // Each row names a knob, a start value away from its default, a reader for the matching
    // processor value, and the value a reset must write.
    struct Row
    {
        const char* name;
        juce::Slider ChordsEditor::*knob;
        double start;
        std::function<double (ChordsProcessor&)> read;
        double expected;
    };
    const std::vector<Row> rows {
        { "velocity", &ChordsEditor::velocityKnob, 40.0, [] (ChordsProcessor& p) { return (double) p.noteVelocity.load(); }, 91.0 },
        { "click volume", &ChordsEditor::clickVolumeKnob, -5.0, [] (ChordsProcessor& p) { return (double) p.clickVol.load(); }, 0.0 },
        { "synth volume", &ChordsEditor::synthVolumeKnob, -9.0, [] (ChordsProcessor& p) { return (double) p.synthVol.load(); }, 0.0 },
    };

    auto& e = openHandTickedEditor();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The knob is reached through the row's pointer to member, so one loop body serves all
        // three knobs.
        auto& knob = e.*(row.knob);
        const auto centre = knob.getLocalBounds().getCentre();

        knob.setValue (row.start, juce::sendNotificationSync);
        ASSERT_DOUBLE_EQ (row.read (*processor), row.start);
        // A double click at the knob's centre must write the return value through to the
        // processor, not only move the knob.
        knob.mouseDoubleClick (editortest::mouseEvent (knob, centre, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_DOUBLE_EQ (row.read (*processor), row.expected);

        // The framework's single-click reset (Alt and a click) is kept.
        knob.setValue (row.start, juce::sendNotificationSync);
        // Alt with a left press and release is the slider's own reset path, and it must land on
        // the same return value as the double click.
        knob.mouseDown (editortest::mouseEvent (knob, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                                  | juce::ModifierKeys::altModifier)));
        knob.mouseUp (editortest::mouseEvent (knob, centre));
        EXPECT_DOUBLE_EQ (row.read (*processor), row.expected);
    }
}

// A pointer event on the tempo read-out at `at`, for a press that began at `down`.
juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> down, juce::Point<float> at, int clicks = 1)
{
    // Event time and mouse-down time are the same instant; the last argument marks the event as
    // dragged whenever the pointer has left the press point.
    const auto when = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, when, down, when, clicks, down != at);
}

// A wheel event over `c` at `at`, no button held.
juce::MouseEvent wheelAt (juce::Component& c, juce::Point<float> at, juce::Time when)
{
    // No modifiers and zero clicks make it a plain wheel event; the time stamp is a parameter so
    // callers can repeat or advance it.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, when, at, when, 0, false);
}

// The tempo read-out moves only when dragged or scrolled, from where it was: a click in
// the middle of the bar (where the framework's bar slider would jump to about 165) leaves
// it, a drag moves one BPM per 3.5 px (right or up faster), a wheel notch one BPM.
TEST_F (Actions, TempoReadoutMovesOnlyByDragsAndNotches)
{
    // The checks below depend on the read-out being a bar slider wide enough to drag across.
    auto& e = openHandTickedEditor();
    auto& tempo = e.tempoSlider;
    ASSERT_EQ (tempo.getSliderStyle(), juce::Slider::LinearBar);
    ASSERT_GT (tempo.getWidth(), 40);
    const auto centre = tempo.getLocalBounds().getCentre().toFloat();

    // Sets the start value with notification and asserts the processor followed, so every later
    // check starts from a known tempo.
    auto startAt = [&] (double bpm)
    {
        tempo.setValue (bpm, juce::sendNotificationSync);
        ASSERT_FLOAT_EQ (processor->bpm.load(), (float) bpm);
    };

    // A press at the centre, moved by (dx, dy) in ten steps, and let go.
    auto drag = [&] (float dx, float dy)
    {
        // Every event shares the press point at the centre, and the drag is sent in ten steps, as
        // a real drag would arrive.
        tempo.mouseDown (pointerAt (tempo, centre, centre));
        for (int i = 1; i <= 10; ++i)
            tempo.mouseDrag (pointerAt (tempo, centre, centre + juce::Point<float> (dx, dy) * ((float) i / 10.0f)));
        tempo.mouseUp (pointerAt (tempo, centre, centre + juce::Point<float> (dx, dy)));
    };

    struct Drag
    {
        const char* what;
        double start;
        float dx, dy;
        double expected;
    };

    // Worked with 3.5 px per BPM, truncated toward zero: 3 px gives 0, 4 px gives 1, 40 px gives
    // 11 (60 to 71), -40 gives 49; up counts as right, so 20 right and 20 up make 40 and right
    // with down cancel; ends clamp at 300 and 30.
    const Drag drags[] {
        { "a click", 60, 0, 0, 60 },
        { "1 px right", 60, 1, 0, 60 },
        { "3 px right", 60, 3, 0, 60 },
        { "4 px right", 60, 4, 0, 61 },
        { "40 px right", 60, 40, 0, 71 },
        { "4 px left", 60, -4, 0, 59 },
        { "40 px left", 60, -40, 0, 49 },
        { "40 px up", 60, 0, -40, 71 },
        { "40 px down", 60, 0, 40, 49 },
        { "20 px right and 20 up", 60, 20, -20, 71 },
        { "right and down cancel out", 60, 40, 40, 60 },
        { "60 to 120", 60, 210, 0, 120 },
        { "past the top", 290, 400, 0, 300 },
        { "past the bottom", 40, -400, 0, 30 },
    };

    for (const auto& d : drags)
    {
        SCOPED_TRACE (d.what);
        startAt (d.start);
        drag (d.dx, d.dy);
        EXPECT_DOUBLE_EQ (tempo.getValue(), d.expected);
        EXPECT_FLOAT_EQ (processor->bpm.load(), (float) d.expected) << "the action ran";
    }

    // Every whole tempo can be reached: from 30, the value after every 3.5 px of one drag.
    startAt (30);
    tempo.mouseDown (pointerAt (tempo, centre, centre));
    // Offset 3.5k + 0.5 px truncates to exactly k steps, so k from 0 to 270 walks 30 to 300 one
    // whole BPM at a time with no value skipped.
    for (int k = 0; k <= 270; ++k)
    {
        tempo.mouseDrag (pointerAt (tempo, centre, centre + juce::Point<float> (3.5f * (float) k + 0.5f, 0.0f)));
        ASSERT_DOUBLE_EQ (tempo.getValue(), 30.0 + k);
    }
    tempo.mouseUp (pointerAt (tempo, centre, centre));

    // A double click: two presses, the framework's double-click call, nothing moves.
    startAt (100);
    // Presses with click counts 1 and 2 and then the double-click call are the sequence a real
    // double click sends; none of it may move the value.
    for (int clicks : { 1, 2 })
    {
        tempo.mouseDown (pointerAt (tempo, centre, centre, clicks));
        tempo.mouseUp (pointerAt (tempo, centre, centre, clicks));
    }
    tempo.mouseDoubleClick (pointerAt (tempo, centre, centre, 2));
    EXPECT_DOUBLE_EQ (tempo.getValue(), 100.0);

    // The wheel: one notch (the framework's 50/256 on this system) is one BPM either way,
    // sideways too; a notch delivered twice with one time stamp counts once.
    struct Notch
    {
        const char* what;
        float deltaX, deltaY;
        bool reversed;
        double expected;
    };

    // One notch of wheel delta as this test counts it; any nonzero delta moves a single BPM, as
    // the 0.01 row shows.
    const float notch = 50.0f / 256.0f;
    const Notch notches[] {
        { "up", 0, notch, false, 101 },
        { "down", 0, -notch, false, 99 },
        { "a small smooth step up", 0, 0.01f, false, 101 },
        { "reversed", 0, notch, true, 99 },
        { "sideways to the right", -notch, 0, false, 101 },
    };

    // Each notch gets a later time stamp, so none of them is mistaken for a repeat of the previous
    // one.
    auto when = juce::Time::getCurrentTime();
    for (const auto& n : notches)
    {
        SCOPED_TRACE (n.what);
        startAt (100);
        when = when + juce::RelativeTime::milliseconds (10);
        // A reversed wheel flips the direction, and a negative horizontal delta counts as one BPM
        // up.
        tempo.mouseWheelMove (wheelAt (tempo, centre, when), { n.deltaX, n.deltaY, n.reversed, false, false });
        EXPECT_DOUBLE_EQ (tempo.getValue(), n.expected);
        EXPECT_FLOAT_EQ (processor->bpm.load(), (float) n.expected);
    }

    startAt (100);
    when = when + juce::RelativeTime::milliseconds (10);
    // The same event, with one time stamp, delivered twice must move the tempo only once, from 100
    // to 101.
    const auto twice = wheelAt (tempo, centre, when);
    tempo.mouseWheelMove (twice, { 0, notch, false, false, false });
    tempo.mouseWheelMove (twice, { 0, notch, false, false, false });
    EXPECT_DOUBLE_EQ (tempo.getValue(), 101.0);
}

TEST_F (Actions, DiceOptionsChangeNoCardButTheNextRoll)
{
    auto& e = openHandTickedEditor();
    const auto series = processor->series;
    const auto texts = cardTexts (e, 4);
    const int generation = processor->seriesGeneration;

    // Simplify, sus and sevenths are settings for the next roll, so none of them may touch the
    // current series, its generation or the cards.
    click (e.simplifyToggle);
    click (e.susToggle);
    clickSegment (e.typeSelector, 1);
    tick();

    EXPECT_TRUE (processor->series == series);
    EXPECT_EQ (processor->seriesGeneration, generation);
    EXPECT_EQ (cardTexts (e, 4), texts);

    // Sevenths now on: every chord of the next roll has one.
    click (e.rollButton);
    for (const auto& c : processor->series)
    {
        EXPECT_NE (c.seventh, chords::Seventh::none) << c.text();
    }
}
} // namespace
