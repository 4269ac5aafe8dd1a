// Writes, into the folder given as the argument, everything the program makes that a
// change meant to leave behaviour alone must leave alone, so that two builds' dumps can
// be compared file for file (tools/compare-renders.sh):
//
// - engine-<flavour>-<stereo|mono>.f32: the built-in sound alone, every flavour, a
//   scripted passage of chords, a high and a soft note, a retrigger, a note-on with
//   velocity 0, releases, a chord that steals every voice and an all-notes-off, then
//   the echo and reverb tails; engine-<flavour>-stereo-portable.f32 the same through
//   the oscillators' build for processors without the wide vector unit;
// - processor-<start>.f32: the whole processor at 48 kHz in 512-sample blocks, for a
//   fresh one and for every start-up preset, each with the metronome on, an automatic
//   roll, jumps, a Panic and a stop; processor-<start>.midi.txt: the note events of its
//   blocks; state-<start>-begin.bin and -end.bin: its saved state before and after;
// - piano-zones.txt: the decoded piano table, a line per zone in table order: its note,
//   layer, sample rate, length and a hash of every sample's bits.
//
// Audio is raw little-endian float32, channels interleaved. The dice are seeded, the
// message-thread timer is called by hand at the pace it runs at, and nothing depends on
// the clock, so two runs write the same bytes.
#include "engine/ChordsProcessor.h"
#include "engine/PianoZones.h"
#include "engine/SoundEngine.h"
#include "tests/support/ProcessorDriver.h"
#include "tests/support/State.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int blockAt (double seconds)
{
    return (int) (seconds * sampleRate / blockSize);
}

// Appends a block's samples, frame by frame.
void appendInterleaved (juce::MemoryOutputStream& out, const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out.writeFloat (buffer.getSample (c, i));  // little-endian on every platform
}

bool write (const juce::File& file, const void* data, size_t size)
{
    if (! file.replaceWithData (data, size))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    return true;
}

bool write (const juce::File& file, const juce::MemoryOutputStream& out)
{
    return write (file, out.getData(), out.getDataSize());
}

//==============================================================================
// The engine's passage: block number, sample in the block, message.
struct Event
{
    int block, offset;
    juce::MidiMessage message;
};

std::vector<Event> enginePassage()
{
    using M = juce::MidiMessage;
    std::vector<Event> events;
    for (int note : { 48, 55, 60, 64 })
        events.push_back ({ 0, 0, M::noteOn (1, note, (juce::uint8) 100) });
    events.push_back ({ 8, 137, M::noteOn (1, 72, (juce::uint8) 40) });
    events.push_back ({ 8, 300, M::noteOn (1, 67, (juce::uint8) 127) });
    events.push_back ({ 30, 301, M::noteOff (1, 60) });
    events.push_back ({ 30, 301, M::noteOff (1, 64) });
    events.push_back ({ 45, 11, M::noteOn (1, 48, (juce::uint8) 64) });  // a note already sounding
    events.push_back ({ 50, 500, M::noteOn (1, 55, (juce::uint8) 0) });  // velocity 0 releases
    for (int note = 40; note < 76; ++note)  // more notes than voices
        events.push_back ({ 70, 3 + (note % 4), M::noteOn (1, note, (juce::uint8) (50 + note)) });
    for (int note = 40; note < 60; ++note)
        events.push_back ({ 110, 255, M::noteOff (1, note) });
    events.push_back ({ 130, 0, M::allNotesOff (1) });
    return events;
}

// `portable`: the oscillators' build for processors without the wide vector unit,
// whichever this one has.
bool dumpEngine (const juce::File& folder, int flavour, int channels, bool portable)
{
    auto engine = std::make_unique<ruzel::SoundEngine>();
    engine->prepare (sampleRate);
    if (portable)
        engine->wideVectors = false;

    const auto passage = enginePassage();
    const float gain = channels == 2 ? 1.0f : 0.7f;
    const int blocks = blockAt (5.0);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MemoryOutputStream out;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer events;
        for (const auto& e : passage)
            if (e.block == b)
                events.addEvent (e.message, e.offset);

        // As on the audio thread.
        juce::ScopedNoDenormals noDenormals;
        buffer.clear();
        engine->render (buffer, events, static_cast<ruzel::Flavour> (flavour), gain);
        appendInterleaved (out, buffer);
    }

    const auto name = juce::String ("engine-") + juce::String (flavour) + (channels == 2 ? "-stereo" : "-mono")
                    + (portable ? "-portable" : "") + ".f32";
    return write (folder.getChildFile (name), out);
}

//==============================================================================
void appendEvents (juce::MemoryOutputStream& text, int block, const juce::MidiBuffer& events)
{
    for (const auto meta : events)
    {
        text << juce::String (block) << " " << juce::String (meta.samplePosition);
        for (int i = 0; i < meta.numBytes; ++i)
            text << " " << juce::String::toHexString ((int) meta.data[i]);
        text << "\n";
    }
}

bool writeState (const juce::File& file, ChordsProcessor& processor)
{
    const auto state = stateOf (processor);
    return write (file, state.getData(), state.getSize());
}

// `start` is a start-up preset's name, or "fresh" for a processor as it starts
// without one (dice seeded, then one roll so the progression follows the seed).
bool dumpProcessor (const juce::File& folder, const juce::String& start, int channels, juce::int64 seed)
{
    auto processor = std::make_unique<ChordsProcessor>();
    auto& p = *processor;
    p.random.setSeed (seed);
    if (start.startsWith ("fresh"))
    {
        p.rollSeries();
        p.playing.store (true);
    }
    else
    {
        p.startWithPose (start);
    }

    if (! writeState (folder.getChildFile ("state-" + start + "-begin.bin"), p))
        return false;

    // The automatic roll waits for the last chord of the last pass: a jump there raises
    // it at once, and a jump back takes the rolled loop.
    p.metronome.store (true);
    p.autoRoll.store (true);
    p.autoRollLoops.store (1);

    ProcessorDriver driver (p, sampleRate, channels);
    juce::MemoryOutputStream audio, midi;
    const int rollsBefore = p.rollCount.load();

    for (int b = 0; b < blockAt (6.0); ++b)
    {
        if (b == blockAt (1.0))
            p.jumpRequest.store ((int) p.series.size() - 1);
        if (b == blockAt (2.0))
            p.jumpRequest.store (p.series.size() > 1 ? 1 : 0);
        if (b == blockAt (3.0))
            p.allNotesOffRequest.store (true);
        if (b == blockAt (3.5))
            p.jumpRequest.store (0);
        if (b == blockAt (4.5))
            p.playing.store (false);

        appendEvents (midi, b, driver.run (blockSize));
        appendInterleaved (audio, driver.buffer);

        // The processor's 50 ms timer, on the message thread between blocks.
        if (b % 5 == 4)
            p.timerCallback();
    }

    std::printf ("%-16s %d channel(s), %d automatic roll(s)\n", start.toRawUTF8(), channels,
                 p.rollCount.load() - rollsBefore);

    return write (folder.getChildFile ("processor-" + start + ".f32"), audio)
        && write (folder.getChildFile ("processor-" + start + ".midi.txt"), midi)
        && writeState (folder.getChildFile ("state-" + start + "-end.bin"), p);
}

// The zone table as text: the samples' bits through 64-bit FNV-1a, so that one changed
// sample anywhere changes the line.
bool dumpPianoZones (const juce::File& folder)
{
    juce::MemoryOutputStream out;
    const auto& table = ruzel::pianoZones();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& zone = table[i];
        juce::uint64 hash = 14695981039346656037ull;
        for (int c = 0; c < zone.samples.getNumChannels(); ++c)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*> (zone.samples.getReadPointer (c));
            for (size_t b = 0; b < (size_t) zone.samples.getNumSamples() * sizeof (float); ++b)
                hash = (hash ^ bytes[b]) * 1099511628211ull;
        }
        out << juce::String ((int) i) << " note " << zone.note << (zone.hard ? " hard " : " soft ")
            << juce::String (zone.sampleRate) << " Hz, " << zone.samples.getNumChannels() << " x "
            << zone.samples.getNumSamples() << " samples, " << juce::String::toHexString ((juce::int64) hash) << "\n";
    }
    return write (folder.getChildFile ("piano-zones.txt"), out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    // The processor is a timer, which needs the message manager; no message loop runs,
    // so the timer only fires where it is called above.
    juce::ScopedJuceInitialiser_GUI framework;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    ruzel::pianoZones();  // decoded before any block, as the processor does

    bool ok = dumpPianoZones (folder);
    for (int flavour = 0; flavour < 10; ++flavour)
        ok = ok && dumpEngine (folder, flavour, 2, false) && dumpEngine (folder, flavour, 1, false)
                && dumpEngine (folder, flavour, 2, true);

    ok = ok && dumpProcessor (folder, "fresh", 2, 20240611);
    ok = ok && dumpProcessor (folder, "fresh-mono", 1, 20240611);
    for (const char* preset : { "chords-01", "chords-03", "chords-04", "chords-05", "chords-06" })
        ok = ok && dumpProcessor (folder, preset, 2, 21);

    return ok ? 0 : 1;
}
