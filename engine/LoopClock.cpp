// The audio thread's loop clock: follows the transport, steps through the chords
// in whole samples, takes new loops at chord starts, strikes chords, raises the
// automatic-roll request, sends the notes out and adds the metronome click.
#include "ChordsProcessor.h"

#include <cmath>

namespace
{
// The status bytes have a zero low nibble, so every message goes out on MIDI channel 1.
constexpr juce::uint8 noteOffStatus = 0x80, noteOnStatus = 0x90, controllerStatus = 0xB0;
constexpr juce::uint8 allNotesOffController = 0x7B;

// Both data bytes are masked to seven bits so no value can set the status bit; a note of 130 goes
// out as 2.
void addMessage (juce::MidiBuffer& events, juce::uint8 status, int data1, int data2, int offset) noexcept
{
    const juce::uint8 bytes[] { status, (juce::uint8) (data1 & 0x7F), (juce::uint8) (data2 & 0x7F) };
    events.addEvent (bytes, 3, offset);
}

// Anything at or below -100 dB is treated as silence; -6 dB gives about 0.501.
float decibelsToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}
} // namespace

// Resets the clock and forgets sounding notes without sending note-offs; renderClicks uses the
// stored rate for its tone.
void ChordsProcessor::prepareToPlay (double sampleRate, int)
{
    soundingCount = 0;
    chordIndex = 0;
    samplesIntoChord = samplesIntoBeat = 0;
    loopCount = 0;
    wasPlaying = false;
    clickSampleRate = sampleRate;
    clickCount = 0;
    clickEnvelope = 0.0f;
    engine.prepare (sampleRate);
}

void ChordsProcessor::releaseResources() {}

// Per block: play start or stop, a pending all-notes-off, a pending jump, then the clock. The
// events go either to the MIDI device or to the built-in engine, and clicks are added on top in
// either case.
void ChordsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const int numSamples = buffer.getNumSamples();
    const double sampleRate = getSampleRate();
    if (numSamples < 1 || sampleRate <= 0.0)
        return;

    const bool isPlaying = playing.load();
    auto& events = blockEvents;
    events.clear();

    // Starting play always begins the first chord of the newest loop.
    if (isPlaying && ! wasPlaying)
    {
        chordIndex = 0;
        samplesIntoChord = samplesIntoBeat = 0;
        loopCount = 0;
        takePendingLoop(); // play start restarts anyway
    }

    // Stopping sends note-offs so nothing hangs.
    if (! isPlaying && wasPlaying)
        notesOff (events);

    wasPlaying = isPlaying;

    // The exchange clears the request, so it acts once; it also silences a click still ringing.
    if (allNotesOffRequest.exchange (false))
    {
        notesOff (events);
        clickEnvelope = 0.0f;
    }

    clickCount = 0;

    // -1 means no jump; a jump while stopped is discarded. The pending loop is taken first so the
    // index applies to the loop that will play. The index is clamped to the last chord, and
    // samplesIntoChord of 0 makes advanceClock strike it at offset 0.
    const int jump = jumpRequest.exchange (-1);
    if (jump >= 0 && isPlaying)
    {
        takePendingLoop(); // the jump decides the chord
        if (! activeLoop.empty())
        {
            chordIndex = std::min (jump, (int) activeLoop.size() - 1);
            samplesIntoChord = 0;
        }
    }

    if (! isPlaying)
    {
        displayChordIndex = -1;
        chordProgress = 0.0f;
    }
    else if (! freeze.load())
    {
        advanceClock (events, numSamples, sampleRate);
    }

    // The MIDI path times the block from about one millisecond ahead; outputPeak is left
    // unchanged.
    if (! builtInSound.load())
    {
        if (! events.isEmpty())
            midiTarget.sendBlock (events, juce::Time::getMillisecondCounter() + 1.0, sampleRate);
    }
    else
    {
        const auto soundFlavour = static_cast<ruzel::Flavour> (flavour.load());
        engine.render (buffer, events, soundFlavour, decibelsToGain (synthVol.load()));
        outputPeak = engine.peak;
    }

    renderClicks (buffer);
}

// Moves in steps that end at the next chord end, the next beat or the block end. At 48000 Hz and
// 120 bpm a beat is 24000 samples and one bar per chord is 96000, so a 512-sample block usually
// takes one step.
void ChordsProcessor::advanceClock (juce::MidiBuffer& events, int numSamples, double sampleRate) noexcept
{
    const double tempo = ruzel::settings::bpm.clamp ((double) bpm.load());
    // At least one sample per beat, so steps never become zero.
    const auto samplesPerBeat = std::max ((juce::int64) 1, (juce::int64) (sampleRate * 60.0 / tempo));
    const auto samplesPerChord = samplesPerBeat * 4 * ruzel::settings::barsPerChord.clamp (barsPerChord.load());

    int pos = 0;
    while (pos < numSamples)
    {
        // With nothing to play the rest of the block stays silent.
        if (activeLoop.empty() && ! pendingReady.load())
            break;

        // New loops are taken only at a chord start, so a change never cuts a chord short; a new
        // loop restarts at its first chord.
        if (samplesIntoChord == 0)
        {
            if (takePendingLoop())
            {
                chordIndex = 0;
                loopCount = 0;
            }
            if (activeLoop.empty())
                break;
            // A loop shorter than the last one may leave chordIndex past its end.
            if (chordIndex >= (int) activeLoop.size())
                chordIndex = 0;

            strikeChord (events, pos);
            samplesIntoBeat = 0;
        }
        else if (samplesIntoBeat >= samplesPerBeat)
        {
            samplesIntoBeat = 0;
        }

        // Clicks are made at beat starts, accented on a chord's first beat; clicks beyond the
        // array's size are dropped.
        if (samplesIntoBeat == 0 && metronome.load() && clickCount < (int) std::size (clicks))
            clicks[clickCount++] = { pos, samplesIntoChord == 0 };

        // The step is at least one, so the loop always makes progress.
        const auto step = std::max ((juce::int64) 1,
                                    std::min ({ samplesPerChord - samplesIntoChord,
                                                samplesPerBeat - samplesIntoBeat,
                                                (juce::int64) (numSamples - pos) }));
        samplesIntoChord += step;
        samplesIntoBeat += step;

        // Raised as the last chord of the last pass begins, so the roll made on the
        // message thread is ready for the next pass.
        if (autoRoll.load() && ! autoRollRequest.load() && ! pendingReady.load()
            && samplesIntoChord == step && samplesIntoBeat == step
            && chordIndex == (int) activeLoop.size() - 1
            && loopCount >= autoRollLoops.load() - 1)
            autoRollRequest = true;

        // At chord end the next chord starts on the next pass; wrapping counts a finished loop,
        // which the automatic roll waits for.
        if (samplesIntoChord >= samplesPerChord)
        {
            samplesIntoChord = 0;
            if (++chordIndex >= (int) activeLoop.size())
            {
                chordIndex = 0;
                ++loopCount;
            }
        }

        pos += (int) step;
    }

    displayChordIndex = activeLoop.empty() ? -1 : chordIndex;
    chordProgress = (float) ((double) samplesIntoChord / (double) samplesPerChord);
}

// The previous chord's note-offs go at the same offset, before the new note-ons.
void ChordsProcessor::strikeChord (juce::MidiBuffer& events, int offset) noexcept
{
    for (int i = 0; i < soundingCount; ++i)
        addMessage (events, noteOffStatus, soundingNotes[i], 0, offset);
    soundingCount = 0;
    soundingLo = 0;
    soundingHi = 0;

    if (activeLoop.empty())
        return;
    if (chordIndex >= (int) activeLoop.size())
        chordIndex = 0;

    std::uint64_t lo = 0, hi = 0;
    const auto& chord = activeLoop[(size_t) chordIndex];
    for (int i = 0; i < chord.count; ++i)
    {
        // The mask keeps the note below 128, so each shift is under 64; note 67 sets bit 3 of hi.
        const int note = chord.notes[i] & 0x7F;
        addMessage (events, noteOnStatus, note, ruzel::settings::noteVelocity.clamp (noteVelocity.load()), offset);
        soundingNotes[soundingCount++] = note;
        if (note < 64)
            lo |= std::uint64_t (1) << note;
        else
            hi |= std::uint64_t (1) << (note - 64);
    }

    soundingLo = lo;
    soundingHi = hi;
}

// Sends the tracked note-offs and then controller 123, both at offset 0.
void ChordsProcessor::notesOff (juce::MidiBuffer& events) noexcept
{
    for (int i = 0; i < soundingCount; ++i)
        addMessage (events, noteOffStatus, soundingNotes[i], 0, 0);
    soundingCount = 0;
    soundingLo = 0;
    soundingHi = 0;
    addMessage (events, controllerStatus, allNotesOffController, 0, 0);
}

// Each click restarts a sine at 2093 Hz (accent) or 1397 Hz, decaying by 0.9975 per sample, so it
// falls below 0.001 after about 2760 samples. Clicks arrive in ascending offset order with at most
// one per offset, because advanceClock's position only grows.
void ChordsProcessor::renderClicks (juce::AudioBuffer<float>& buffer) noexcept
{
    if (clickCount == 0 && clickEnvelope <= 0.001f)
        return;

    const float gain = decibelsToGain (clickVol.load());
    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    // A mono buffer gets the click on its one channel only.
    auto* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;

    int next = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        if (next < clickCount && clicks[next].offset == i)
        {
            const bool accent = clicks[next].accent;
            clickPhase = 0.0;
            clickIncrement = juce::MathConstants<double>::twoPi * (accent ? 2093.0 : 1397.0) / clickSampleRate;
            clickEnvelope = 1.0f;
            clickAmplitude = (accent ? 0.3f : 0.2f) * gain;
            ++next;
        }
        else if (clickEnvelope <= 0.001f)
        {
            continue;
        }

        const auto sample = clickEnvelope * clickAmplitude * (float) std::sin (clickPhase);
        left[i] += sample;
        if (right != nullptr)
            right[i] += sample;
        clickPhase += clickIncrement;
        clickEnvelope *= 0.9975f;
    }

    clickCount = 0;
}
